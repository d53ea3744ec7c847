// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commandline.h"

#include "services.h"
#include "terminal.h"
#include "timbrechoice.h"
#include "utf8.h"

#include <array>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <optional>

namespace diapason {

namespace {

// Turns the program's arguments into one CommandLine and answers it in the terminal.
// parseCommandLine records the options in slots, checks them, and returns an action with its
// settings or an Error holding its message. runInTerminal takes that result, prints ready text or
// asks the conversion functions, and maps the outcome to an exit status. The option table serves
// both the parser and the help text, so the two agree. Output passes through the TerminalStreams
// writers given by the caller, and the report functions use the same writers when the window
// cannot open.
constexpr std::string_view kProgram = "diapason";

// The values before Toolkit index the slots in parseCommandLine, one for each entry of kOptions.
// Toolkit comes last because it has no slot: a new option goes before it, with its own entry in
// the table.
enum class OptionId { Help, Version, Note, Flat, Freq, Play, Timbre, A4, Toolkit };

struct Option
{
    OptionId id;
    // The long name, and the one-letter one if any. Either is written with
    // one dash or two.
    std::string_view name;
    std::string_view letter;
    // Empty for an option that takes no value.
    std::string_view valueName;
    std::string_view description;
};

// In the order --help lists them.
constexpr std::array<Option, 8> kOptions = {{
    {OptionId::Help, "help", "h", "", "Afficher cette aide et quitter."},
    {OptionId::Version, "version", "v", "", "Afficher la version et quitter."},
    {OptionId::Note, "note", "", "note",
     "Afficher la fréquence de la note en hertz : une lettre de A à G, b pour un bémol, un "
     "chiffre d'octave (A4, Bb3)."},
    {OptionId::Flat, "flat", "", "", "Baisser d'un demi-ton la note de --note."},
    {OptionId::Freq, "freq", "", "hz",
     "Afficher la note la plus proche de la fréquence, en hertz entiers (1 à 99999) ; les "
     "bémols s'écrivent b (Bb4)."},
    {OptionId::Play, "play", "", "", "Jouer aussi la fréquence obtenue (200 ms)."},
    {OptionId::Timbre, "timbre", "", "timbre",
     "Choisir le timbre du son pour cette fois, pour --play comme pour la fenêtre : pur (ou "
     "sine), par défaut ; riche (ou rich), riche en harmoniques, mieux entendu sur un petit "
     "haut-parleur."},
    {OptionId::A4, "a4", "", "hz",
     "Accorder le la 4 à cette fréquence, de 380 à 480 Hz (440 par défaut), pour la fenêtre "
     "comme pour --note et --freq."},
}};

// The window toolkit's own options (-platform, -style...): the window reads
// them; here they are only let through, with their values.
constexpr std::array<std::string_view, 11> kToolkitOptionsWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "display",
    "style",           "stylesheet",         "session"};
constexpr std::array<std::string_view, 2> kToolkitOptionsAlone = {"reverse", "widgetcount"};

// Names match whole and case counts: no abbreviation is accepted. A toolkit option comes back as
// an Option made on the spot, whose non-empty valueName only tells the parser that a value
// follows.
std::optional<Option> findOption(std::string_view name)
{
    for (const Option& option : kOptions) {
        if (name == option.name || (!option.letter.empty() && name == option.letter)) {
            return option;
        }
    }
    for (const std::string_view toolkit : kToolkitOptionsWithValue) {
        if (name == toolkit) {
            return Option{OptionId::Toolkit, toolkit, "", "value", ""};
        }
    }
    for (const std::string_view toolkit : kToolkitOptionsAlone) {
        if (name == toolkit) {
            return Option{OptionId::Toolkit, toolkit, "", "", ""};
        }
    }
    return std::nullopt;
}

// Counts code points, not bytes, so a single accented letter, two bytes in UTF-8, still gets one
// dash.
std::string dashed(std::string_view name)
{
    return (fromUtf8(name).size() == 1 ? "-" : "--") + std::string(name);
}

std::size_t codePoints(std::string_view text) { return fromUtf8(text).size(); }

constexpr std::size_t kHelpIndent = 22;
constexpr std::size_t kHelpWidth = 79;

// The description after head, its words wrapped under kHelpIndent.
std::string wrapped(const std::string& head, std::string_view description)
{
    const std::string indent = "\n" + std::string(kHelpIndent, ' ');
    std::string text = head;
    std::size_t column = codePoints(head);
    // A head that already runs past the description column keeps its line to itself, and the
    // description starts on the next one.
    if (column > kHelpIndent) {
        text += indent;
        column = kHelpIndent;
    }
    // True at the start of a line's description, where no space goes before the word. It also
    // stops a word wider than the line from wrapping again and again: such a word is written whole
    // and overflows.
    bool first = true;
    while (!description.empty()) {
        const std::size_t end = description.find(' ');
        const std::string_view word = description.substr(0, end);
        description =
            end == std::string_view::npos ? std::string_view() : description.substr(end + 1);
        if (word.empty()) {
            continue;
        }
        const std::size_t width = codePoints(word);
        // The 1 is the space before the word: at column 70, a word of 8 ends at 79 and stays,
        // while one of 9 moves to the next line.
        if (!first && column + 1 + width > kHelpWidth) {
            text += indent;
            column = kHelpIndent;
            first = true;
        }
        if (!first) {
            text += ' ';
            ++column;
        }
        text += word;
        column += width;
        first = false;
    }
    return text + "\n";
}

std::string helpText()
{
    std::string text = "Utilisation : diapason [options]\n"
                       "Calcul de fréquence : la fréquence d'une note, la note d'une fréquence.\n"
                       "Sans --note ni --freq, ouvre la fenêtre.\n\nOptions :\n";
    for (const Option& option : kOptions) {
        std::string head = "  ";
        if (!option.letter.empty()) {
            head += dashed(option.letter) + ", ";
        }
        head += dashed(option.name);
        if (!option.valueName.empty()) {
            head += " <" + std::string(option.valueName) + ">";
        }
        const std::size_t width = codePoints(head);
        // Pads to two less than the indent, as two spaces always follow: "  -h, --help" is 12
        // wide, gets 8 spaces, then the 2, and the description starts at 22.
        if (width < kHelpIndent - 2) {
            head.append(kHelpIndent - 2 - width, ' ');
        }
        text += wrapped(head + "  ", option.description);
    }
    return text;
}

std::string versionText()
{
    // DIAPASON_VERSION is joined to its neighbours by the preprocessor's literal concatenation, so
    // it must be defined as a string literal.
    return std::string(kProgram) + " " DIAPASON_VERSION "\n"
                                   "Licence GPL-3.0-or-later : GNU GPL version 3 ou ultérieure "
                                   "<https://www.gnu.org/licenses/gpl.html>.\n";
}

// A refusal travels as an ordinary CommandLine, so callers have one result type to handle;
// runInTerminal adds the program's name and the line end.
CommandLine usageError(const std::string& what)
{
    CommandLine command;
    command.action = CommandLine::Action::Error;
    command.error = what + " ; voir « diapason --help »";
    return command;
}

// The terminal's conversions read back only texts that they have checked or
// written themselves, digits all: the C locale's numbers are the user's.
class CLocaleNumbers final : public NumberConversion
{
public:
    std::optional<std::int32_t> toInt32(const Text& text) const override
    {
        const std::string bytes = toUtf8(text);
        double value = 0.0;
        const char* const end = bytes.data() + bytes.size();
        // from_chars ignores the locale and stops at the first character it cannot use. Requiring
        // stop to be the end refuses text with anything left over, such as "44x".
        const auto [stop, error] = std::from_chars(bytes.data(), end, value);
        if (bytes.empty() || error != std::errc() || stop != end) {
            return std::nullopt;
        }
        return roundedToInt32(value);
    }
};

bool writeTo(std::FILE* stream, std::string_view text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // The flush comes first in the condition so that it runs even after a short write, and since
    // buffered text may fail only when it is flushed.
    return std::fflush(stream) == 0 && written && !std::ferror(stream);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitsAt(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return end - from;
}

} // namespace

// Copies the strings, so the list does not depend on argv afterwards.
std::vector<std::string> argumentList(int argc, char* argv[])
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

// Checks the shape by hand, then rebuilds the number with a point for from_chars, which knows no
// other separator. With "," as the user's separator, "442,5" has 3 whole digits and 1 decimal,
// becomes "442.5" and gives 442.5.
std::optional<double> parseReference(std::string_view text, std::string_view userDecimalSeparator)
{
    const std::size_t whole = digitsAt(text, 0);
    if (whole == 0) {
        return std::nullopt;
    }
    std::string number(text.substr(0, whole));
    std::string_view rest = text.substr(whole);
    if (!rest.empty()) {
        std::size_t separator = 0;
        if (rest.front() == '.') {
            separator = 1;
        } else if (!userDecimalSeparator.empty() && rest.starts_with(userDecimalSeparator)) {
            separator = userDecimalSeparator.size();
        }
        // Two decimals at most: what the window's title can say exactly.
        const std::size_t decimals = digitsAt(rest, separator);
        // A separator still at 0 means that something else follows the digits. The last test wants
        // the decimals to reach the end: "440.5x" has 1 + 1 characters accounted for out of 3 and
        // is refused, as are "440." and "440.125".
        if (separator == 0 || decimals == 0 || decimals > 2 ||
            separator + decimals != rest.size()) {
            return std::nullopt;
        }
        number += '.';
        number += rest.substr(separator);
    }
    double hz = 0.0;
    const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), hz);
    // Both bounds are accepted. The range is checked after conversion, so "480.01" is refused
    // though its shape is right.
    if (error != std::errc() || stop != number.data() + number.size() ||
        hz < ReferencePitch::kLowestA4 || hz > ReferencePitch::kHighestA4) {
        return std::nullopt;
    }
    return hz;
}

namespace {

// Each option once: of two values, or a flag said twice (a double flat?),
// the program would have to guess which was meant.
struct Given
{
    bool set = false;
    // The option as it was typed, "-note" or "--note", for the refusals.
    std::string typed;
    std::string value;
};

// The line read into its options and other arguments, with the first
// refusal of each kind of its shape.
struct ReadLine
{
    std::array<Given, kOptions.size()> given;
    std::vector<std::string> positional;
    std::optional<std::string> unknown;
    std::optional<std::string> malformed;
    std::optional<std::string> repeated;
};

// Takes in the option in arguments[i], and its value when that is the next
// argument: returns the index of the last argument taken.
std::size_t readOption(const std::vector<std::string>& arguments, std::size_t i, ReadLine& line)
{
    const std::string& argument = arguments[i];
    // One dash or two, the toolkit's way: -style and --style alike, and -h is
    // the option h, not letters to take apart.
    const std::string_view body = std::string_view(argument).substr(argument[1] == '-' ? 2 : 1);
    const std::size_t assign = body.find('=');
    const std::string_view name = body.substr(0, assign);
    // Every refusal names an argument as it was typed, dashes and all.
    const std::string typed = argument.substr(0, argument.find('='));
    const auto option = findOption(name);
    if (!option) {
        line.unknown = line.unknown.value_or(argument);
        return i;
    }
    std::string value;
    if (option->valueName.empty()) {
        if (assign != std::string_view::npos) {
            line.malformed = line.malformed.value_or(typed + " ne prend pas de valeur");
            return i;
        }
    } else if (assign != std::string_view::npos) {
        value = body.substr(assign + 1);
    } else if (i + 1 < arguments.size()) {
        // Whatever follows, a dash or not: "--note --flat" asks for the note
        // "--flat".
        value = arguments[++i];
    } else {
        line.malformed = line.malformed.value_or("valeur manquante après " + typed);
        return i;
    }
    if (option->id != OptionId::Toolkit) {
        Given& slot = line.given[static_cast<std::size_t>(option->id)];
        if (slot.set && !line.repeated) {
            line.repeated = slot.typed == typed ? typed : slot.typed + " puis " + typed;
        }
        slot.set = true;
        slot.typed = typed;
        slot.value = std::move(value);
    }
    return i;
}

ReadLine readLine(const std::vector<std::string>& givenArguments)
{
    // Well-formed UTF-8 from here on, whatever the terminal sent: every text
    // below may be quoted back to it.
    std::vector<std::string> arguments;
    arguments.reserve(givenArguments.size());
    for (const std::string& argument : givenArguments) {
        arguments.push_back(toUtf8(fromUtf8(argument)));
    }
    ReadLine line;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            line.positional.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else {
            i = readOption(arguments, i, line);
        }
    }
    return line;
}

// The refusals of the line's shape come first: an unknown option, then a
// value missing or one too many, then an option given twice.
std::optional<std::string> shapeRefusal(const ReadLine& line)
{
    if (line.unknown) {
        return "option inconnue : « " + *line.unknown + " »";
    }
    if (line.malformed) {
        return line.malformed;
    }
    if (line.repeated) {
        return "option donnée deux fois : " + *line.repeated;
    }
    return std::nullopt;
}

// The conversion and the settings that a line of the right shape asks for.
CommandLine conversionCommand(const ReadLine& line, std::string_view userDecimalSeparator)
{
    const auto& given = line.given;
    const auto has = [&given](OptionId id) { return given[static_cast<std::size_t>(id)].set; };
    const auto valueOf = [&given](OptionId id) -> const std::string& {
        return given[static_cast<std::size_t>(id)].value;
    };
    const auto typedOf = [&given](OptionId id) -> const std::string& {
        return given[static_cast<std::size_t>(id)].typed;
    };

    CommandLine command;
    if (has(OptionId::A4)) {
        const auto hz = parseReference(valueOf(OptionId::A4), userDecimalSeparator);
        if (!hz) {
            return usageError("valeur de " + typedOf(OptionId::A4) + " refusée : « " +
                              valueOf(OptionId::A4) +
                              " » (de 380 à 480 Hz, deux décimales au plus)");
        }
        command.reference = ReferencePitch(*hz);
    }
    if (has(OptionId::Timbre)) {
        const std::string& timbre = valueOf(OptionId::Timbre);
        command.timbre = timbreFromWord(timbre);
        if (!command.timbre) {
            return usageError("valeur de " + typedOf(OptionId::Timbre) + " refusée : « " + timbre +
                              " »");
        }
    }
    const bool note = has(OptionId::Note);
    const bool freq = has(OptionId::Freq);
    if (note && freq) {
        return usageError(typedOf(OptionId::Note) + " et " + typedOf(OptionId::Freq) +
                          " ne vont pas ensemble");
    }
    if (has(OptionId::Flat) && !note) {
        return usageError(typedOf(OptionId::Flat) + " ne va qu'avec --note");
    }
    if (has(OptionId::Play) && !note && !freq) {
        return usageError(typedOf(OptionId::Play) + " ne va qu'avec --note ou --freq");
    }
    if (note || freq) {
        command.action = note ? CommandLine::Action::Note : CommandLine::Action::Frequency;
        command.value = valueOf(note ? OptionId::Note : OptionId::Freq);
        command.flat = has(OptionId::Flat);
        command.play = has(OptionId::Play);
    }
    return command;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& givenArguments,
                             std::string_view userDecimalSeparator)
{
    const ReadLine line = readLine(givenArguments);
    if (const std::optional<std::string> refusal = shapeRefusal(line)) {
        return usageError(*refusal);
    }
    const auto has = [&line](OptionId id) { return line.given[static_cast<std::size_t>(id)].set; };
    CommandLine command;
    if (has(OptionId::Help)) {
        command.action = CommandLine::Action::Help;
        command.value = helpText();
        return command;
    }
    if (has(OptionId::Version)) {
        command.action = CommandLine::Action::Version;
        command.value = versionText();
        return command;
    }
    if (!line.positional.empty()) {
        return usageError("argument en trop : « " + line.positional.front() + " »");
    }
    return conversionCommand(line, userDecimalSeparator);
}

bool writeStandardOutput(std::string_view text) { return writeTo(stdout, text); }

bool writeStandardError(std::string_view text) { return writeTo(stderr, text); }

TerminalStreams standardStreams()
{
#ifdef SIGPIPE
    // A reader that has gone (a closed pipe) makes the write fail, which is
    // said on standard error with its own status, rather than end the
    // program before it can say anything.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Ignoring the signal holds for the whole process. As this function is the default argument of
    // the terminal functions, it runs at each call that gives no streams.
    return {writeStandardOutput, writeStandardError};
}

int runInTerminal(const CommandLine& command, ToneOutput& tone, const TimbreStore& stored,
                  const TerminalStreams& streams)
{
    // --play's tone in the timbre asked for on the same command line, else
    // in the window's: the settings are read only when a tone needs them.
    if (command.play) {
        tone.setTimbre(
            timbreInForce(command.timbre, command.timbre ? std::nullopt : stored.read()));
    }
    const std::string prefix = std::string(kProgram) + " : ";
    const auto answer = [&](const std::string& text) {
        if (streams.out(text)) {
            return kExitOk;
        }
        streams.err(prefix + "erreur d'écriture sur la sortie standard\n");
        return kExitWriteError;
    };
    switch (command.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        return answer(command.value);
    case CommandLine::Action::Error:
        streams.err(prefix + command.error + "\n");
        return kExitUsage;
    case CommandLine::Action::Note:
    case CommandLine::Action::Frequency: {
        const CLocaleNumbers numbers;
        const Text value = fromUtf8(command.value);
        const TerminalAnswer result =
            command.action == CommandLine::Action::Note
                ? noteToFrequencyInTerminal(value, command.flat, command.reference, command.play,
                                            tone, numbers)
                : frequencyToNoteInTerminal(value, command.reference, command.play, tone, numbers);
        if (!result.ok) {
            streams.err(prefix + toUtf8(result.text) + "\n");
            return kExitRefused;
        }
        return answer(toUtf8(result.text) + "\n");
    }
    case CommandLine::Action::Window:
        break;
    }
    return kExitUsage;
}

namespace {

// Each reason shares the hint about the conversions and the same exit status. The writer's result
// is not used, as there is no other stream to report on.
int reportWindowless(std::string_view why, const TerminalStreams& streams)
{
    streams.err(std::string(kProgram) + " : " + std::string(why) +
                " ; --note et --freq répondent sans fenêtre\n");
    return kExitNoDisplay;
}

} // namespace

int reportNoDisplay(const TerminalStreams& streams)
{
    return reportWindowless("aucun affichage (ni X11 ni Wayland) pour ouvrir la fenêtre", streams);
}

int reportNoWindow(const TerminalStreams& streams)
{
    return reportWindowless("la fenêtre n'a pas pu être créée", streams);
}

int reportWindowProgramNotStarted(const TerminalStreams& streams)
{
    return reportWindowless("diapason.exe, la fenêtre, n'a pas pu démarrer", streams);
}

void reportSettingNotStored(std::string_view where, std::string_view why,
                            const TerminalStreams& streams)
{
    streams.err(std::string(kProgram) + " : réglage non enregistré dans « " + std::string(where) +
                " » (" + std::string(why) + ") ; il vaut jusqu'à la fin de cette session\n");
}

} // namespace diapason

// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commandline.h"

#include "qtservices.h"
#include "qttext.h"
#include "terminal.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <array>
#include <cmath>
#include <cstdio>

namespace diapason {

namespace {

const QString kProgram = QStringLiteral("diapason");

QCommandLineOption option(const QStringList& names, const QString& description,
                          const QString& valueName = QString())
{
    return QCommandLineOption(names, description, valueName);
}

struct Options
{
    QCommandLineOption help = option({QStringLiteral("h"), QStringLiteral("help")},
                                     QStringLiteral("Afficher cette aide et quitter."));
    QCommandLineOption version = option({QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Afficher la version et quitter."));
    QCommandLineOption note =
        option({QStringLiteral("note")},
               QStringLiteral("Afficher la fréquence de la note en hertz : une lettre de A à G, "
                              "b pour un bémol, un chiffre d'octave (A4, Bb3)."),
               QStringLiteral("note"));
    QCommandLineOption flat = option({QStringLiteral("flat")},
                                     QStringLiteral("Baisser d'un demi-ton la note de --note."));
    QCommandLineOption freq = option(
        {QStringLiteral("freq")},
        QStringLiteral("Afficher la note la plus proche de la fréquence, en hertz entiers (1 à "
                       "99999) ; les bémols s'écrivent b (Bb4)."),
        QStringLiteral("hz"));
    QCommandLineOption play = option({QStringLiteral("play")},
                                     QStringLiteral("Jouer aussi la fréquence obtenue (200 ms)."));
    QCommandLineOption a4 = option(
        {QStringLiteral("a4")},
        QStringLiteral("Accorder le la 4 à cette fréquence, de 400 à 480 Hz (440 par défaut), "
                       "pour la fenêtre comme pour --note et --freq."),
        QStringLiteral("hz"));

    std::array<const QCommandLineOption*, 7> listed() const
    {
        return {&help, &version, &note, &flat, &freq, &play, &a4};
    }
};

// Qt's own options for the window (-platform, -style...): QApplication reads
// them; here they are only let through.
QList<QCommandLineOption> toolkitOptions()
{
    QList<QCommandLineOption> options;
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "display", "style", "stylesheet", "session"}) {
        options.append(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    }
    for (const char* name : {"reverse", "widgetcount"}) {
        options.append(QCommandLineOption(QString::fromLatin1(name)));
    }
    for (auto& option : options) {
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    }
    return options;
}

constexpr qsizetype kHelpIndent = 22;
constexpr qsizetype kHelpWidth = 79;

// The description after head, its words wrapped under kHelpIndent.
QString wrapped(const QString& head, const QString& description)
{
    QString text = head;
    qsizetype column = head.size();
    if (column > kHelpIndent) {
        text += QLatin1Char('\n') + QString(kHelpIndent, QLatin1Char(' '));
        column = kHelpIndent;
    }
    bool first = true;
    for (const QString& word : description.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!first && column + 1 + word.size() > kHelpWidth) {
            text += QLatin1Char('\n') + QString(kHelpIndent, QLatin1Char(' '));
            column = kHelpIndent;
            first = true;
        }
        if (!first) {
            text += QLatin1Char(' ');
            ++column;
        }
        text += word;
        column += word.size();
        first = false;
    }
    return text + QLatin1Char('\n');
}

QString helpText(const Options& options)
{
    QString text = QStringLiteral("Utilisation : diapason [options]\n"
                                  "Calcul de fréquence : la fréquence d'une note, la note d'une "
                                  "fréquence.\n"
                                  "Sans --note ni --freq, ouvre la fenêtre.\n\nOptions :\n");
    for (const QCommandLineOption* option : options.listed()) {
        QStringList names;
        for (const QString& name : option->names()) {
            names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        }
        QString head = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!option->valueName().isEmpty()) {
            head += QStringLiteral(" <") + option->valueName() + QStringLiteral(">");
        }
        text += wrapped(head.leftJustified(kHelpIndent - 2) + QStringLiteral("  "),
                        option->description());
    }
    return text;
}

QString versionText()
{
    return kProgram + QStringLiteral(" " DIAPASON_VERSION "\n"
                                     "Licence GPL-3.0-or-later : GNU GPL version 3 ou ultérieure "
                                     "<https://www.gnu.org/licenses/gpl.html>.\n");
}

CommandLine usageError(const QString& what)
{
    CommandLine command;
    command.action = CommandLine::Action::Error;
    command.error = what + QStringLiteral(" ; voir « diapason --help »");
    return command;
}

QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Why QCommandLineParser refused the arguments, in French: its own text is
// the toolkit's, and English without a translation.
QString parseFailure(const QCommandLineParser& parser, const QStringList& arguments,
                     const Options& options)
{
    if (!parser.unknownOptionNames().isEmpty()) {
        return QStringLiteral("option inconnue : ") + dashed(parser.unknownOptionNames().first());
    }
    // The other refusals: a value missing after the last argument, or one
    // given to an option that takes none (--flat=1).
    const QString last = arguments.last();
    for (const QCommandLineOption* option : options.listed()) {
        if (option->valueName().isEmpty()) {
            continue;
        }
        for (const QString& name : option->names()) {
            if (last == QStringLiteral("-") + name || last == QStringLiteral("--") + name) {
                return QStringLiteral("valeur manquante après ") + dashed(name);
            }
        }
    }
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1Char('-')) && argument.contains(QLatin1Char('='))) {
            return argument.section(QLatin1Char('='), 0, 0) +
                   QStringLiteral(" ne prend pas de valeur");
        }
    }
    return QStringLiteral("ligne de commande incomprise");
}

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
}

} // namespace

QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

std::optional<double> parseReference(const QString& text, const QLocale& user)
{
    for (QLocale locale : {QLocale::c(), user}) {
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double hz = locale.toDouble(text, &ok);
        // Two decimals at most: what the window's title can say exactly.
        if (ok && hz >= ReferencePitch::kLowestA4 && hz <= ReferencePitch::kHighestA4 &&
            std::fabs(hz * 100.0 - std::nearbyint(hz * 100.0)) < 1e-6) {
            return hz;
        }
    }
    return std::nullopt;
}

CommandLine parseCommandLine(const QStringList& arguments, const QLocale& user)
{
    const Options options;
    QCommandLineParser parser;
    // -platform and the like are Qt's; -h and -v stay what they are.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption* option : options.listed()) {
        parser.addOption(*option);
    }
    parser.addOptions(toolkitOptions());

    if (!parser.parse(arguments)) {
        return usageError(parseFailure(parser, arguments, options));
    }

    CommandLine command;
    if (parser.isSet(options.help)) {
        command.action = CommandLine::Action::Help;
        command.value = helpText(options);
        return command;
    }
    if (parser.isSet(options.version)) {
        command.action = CommandLine::Action::Version;
        command.value = versionText();
        return command;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(QStringLiteral("argument en trop : « ") +
                          parser.positionalArguments().first() + QStringLiteral(" »"));
    }
    if (parser.isSet(options.a4)) {
        const auto hz = parseReference(parser.value(options.a4), user);
        if (!hz) {
            return usageError(QStringLiteral("valeur de --a4 refusée : « ") +
                              parser.value(options.a4) +
                              QStringLiteral(" » (de 400 à 480 Hz, deux décimales au plus)"));
        }
        command.reference = ReferencePitch(*hz);
    }
    const bool note = parser.isSet(options.note);
    const bool freq = parser.isSet(options.freq);
    if (note && freq) {
        return usageError(QStringLiteral("--note et --freq ne vont pas ensemble"));
    }
    if (parser.isSet(options.flat) && !note) {
        return usageError(QStringLiteral("--flat ne va qu'avec --note"));
    }
    if (parser.isSet(options.play) && !note && !freq) {
        return usageError(QStringLiteral("--play ne va qu'avec --note ou --freq"));
    }
    if (note || freq) {
        command.action = note ? CommandLine::Action::Note : CommandLine::Action::Frequency;
        command.value = parser.value(note ? options.note : options.freq);
        command.flat = parser.isSet(options.flat);
        command.play = parser.isSet(options.play);
    }
    return command;
}

int runInTerminal(const CommandLine& command, ToneOutput& tone)
{
    switch (command.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        print(stdout, command.value);
        return kExitOk;
    case CommandLine::Action::Error:
        print(stderr, kProgram + QStringLiteral(" : ") + command.error + QLatin1Char('\n'));
        return kExitUsage;
    case CommandLine::Action::Note:
    case CommandLine::Action::Frequency: {
        const LocaleNumbers numbers;
        const TerminalAnswer answer =
            command.action == CommandLine::Action::Note
                ? NoteToFrequencyInTerminal(toText(command.value), command.flat, command.reference,
                                            command.play, tone, numbers)
                : FrequencyToNoteInTerminal(toText(command.value), command.reference, command.play,
                                            tone, numbers);
        if (!answer.ok) {
            print(stderr,
                  kProgram + QStringLiteral(" : ") + toQString(answer.text) + QLatin1Char('\n'));
            return kExitRefused;
        }
        print(stdout, toQString(answer.text) + QLatin1Char('\n'));
        return kExitOk;
    }
    case CommandLine::Action::Window:
        break;
    }
    return kExitUsage;
}

} // namespace diapason

// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The design table against the window's design, value by value: every front
// end and every test of a real window reads the table, so this is the one
// place where the design's values are written out to be checked.

#include "windowdesign.h"

#include "windowdesignjson.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace diapason::design {
namespace {

// One row holds everything the design says of one control, in the form that
// HoldsEachControlOfTheDesignInTabOrder compares with the Control at the same index of kControls.
// The row carries no tab number: its position in kDesign is the tab position, so a new control has
// to be inserted at its place in the order and not just appended.
struct DesignRow
{
    const char* name;
    Kind kind;
    Rect place;
    const char* text;
    const char* tooltip;
    const char* accessibleName;
    // An empty string here means that the control shows no picture; a name is written without its
    // extension, as in "loop".
    const char* picture;
    Align align;
    std::uint32_t textColour;
    std::uint32_t groundColour;
};

// Both marks have a non-zero byte above the 24 bits of a colour, so neither can be mistaken for
// one: black is 0x000000, while the scheme's mark is 0xFF000000. They are written out here instead
// of being taken from kSystemColour and kTransparent, so a change to either of those makes the
// table comparison fail.
constexpr std::uint32_t kSystem = 0xFF000000u;
constexpr std::uint32_t kNone = 0xFE000000u;

// In the order of the Tab key.
const std::vector<DesignRow> kDesign = {
    {"txtNote",
     Kind::TextBox,
     {8, 16, 49, 21},
     "A4",
     "A = la ;  B = si ... G = sol ; 4 ; 5 ; 6... pour l'octave",
     "Note A0 à G9",
     "",
     Align::Centre,
     kSystem,
     0xFFFFFF},
    {"cmdNoteToFreq",
     Kind::PictureButton,
     {64, 40, 25, 21},
     "",
     "Convertir la note en fréquence",
     "Convertir la note en fréquence",
     "arrow-right",
     Align::Centre,
     kSystem,
     0xE0E0E0},
    {"labelNote",
     Kind::Label,
     {0, 0, 73, 17},
     "Note A0 à G9",
     "",
     "Note A0 à G9",
     "",
     Align::Centre,
     0xFFFFC0,
     kNone},
    {"labelFreq",
     Kind::Label,
     {73, 0, 103, 13},
     "Fréquence",
     "",
     "Fréquence",
     "",
     Align::Centre,
     0xFFFFC0,
     kNone},
    {"Label2", Kind::Label, {168, 16, 17, 20}, "Hz", "", "Hz", "", Align::Left, 0xFFFFC0, kNone},
    {"chkBemol",
     Kind::CheckBox,
     {8, 40, 53, 25},
     "bémol",
     "baisser d'un demi ton",
     "bémol",
     "",
     Align::Left,
     0xFFFFC0,
     0x4A4F9D},
    {"txtFreq",
     Kind::TextBox,
     {96, 16, 65, 19},
     "440",
     "fréquence en hertz",
     "Fréquence",
     "",
     Align::Centre,
     kSystem,
     kSystem},
    {"cmdFreqToNote",
     Kind::PictureButton,
     {64, 16, 25, 21},
     "",
     "convertir la fréquence en note",
     "convertir la fréquence en note",
     "arrow-left",
     Align::Centre,
     kSystem,
     0xE0E0E0},
    {"cmdBeep",
     Kind::PictureButton,
     {96, 48, 25, 17},
     "",
     "écouter la note obtenue (HP système de l'ordinateur)",
     "écouter la note obtenue (HP système de l'ordinateur)",
     "loudspeaker",
     Align::Centre,
     kSystem,
     kSystem},
    {"chkboucle",
     Kind::ToggleButton,
     {136, 48, 25, 17},
     "",
     "lecture en boucle",
     "lecture en boucle",
     "loop",
     Align::Centre,
     kSystem,
     kSystem},
    {"optNote0",
     Kind::PresetButton,
     {192, 7, 17, 17},
     "E",
     "mi grave (guitare)",
     "E",
     "",
     Align::Centre,
     kSystem,
     kSystem},
    {"optNote1",
     Kind::PresetButton,
     {192, 27, 17, 17},
     "A",
     "la (guitare)",
     "A",
     "",
     Align::Centre,
     kSystem,
     kSystem},
    {"optNote2",
     Kind::PresetButton,
     {192, 47, 17, 17},
     "D",
     "ré (guitare)",
     "D",
     "",
     Align::Centre,
     kSystem,
     kSystem},
    {"optNote3",
     Kind::PresetButton,
     {216, 7, 17, 17},
     "G",
     "sol (guitare)",
     "G",
     "",
     Align::Centre,
     kSystem,
     kSystem},
    {"optNote4",
     Kind::PresetButton,
     {216, 27, 17, 17},
     "B",
     "si (guitare)",
     "B",
     "",
     Align::Centre,
     kSystem,
     kSystem},
    {"optNote5",
     Kind::PresetButton,
     {216, 47, 17, 17},
     "E",
     "mi aigu (guitare)",
     "E",
     "",
     Align::Centre,
     kSystem,
     kSystem},
};

// The table is walked by index, and the index is the tab position. Two controls that change places
// therefore fail on both rows, even if all their own values are still right.
TEST(WindowDesign, HoldsEachControlOfTheDesignInTabOrder)
{
    // This has to be an ASSERT: with fewer controls than rows, the loop below would index past the
    // end of kControls. It also catches a control too many, which the loop, bounded by kDesign,
    // would not reach.
    ASSERT_EQ(kControls.size(), kDesign.size());
    for (std::size_t tab = 0; tab < kDesign.size(); ++tab) {
        const DesignRow& row = kDesign[tab];
        const Control& control = kControls[tab];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(control.name, row.name) << "tab " << tab;
        EXPECT_EQ(control.kind, row.kind);
        // The four sides are compared one at a time so that a failure says which of them is off.
        EXPECT_EQ(control.place.left, row.place.left);
        EXPECT_EQ(control.place.top, row.place.top);
        EXPECT_EQ(control.place.width, row.place.width);
        EXPECT_EQ(control.place.height, row.place.height);
        EXPECT_EQ(control.text, row.text);
        EXPECT_EQ(control.tooltip, row.tooltip);
        EXPECT_EQ(control.accessibleName, row.accessibleName);
        EXPECT_EQ(control.picture, row.picture);
        EXPECT_EQ(control.align, row.align);
        EXPECT_EQ(control.textColour, row.textColour);
        EXPECT_EQ(control.groundColour, row.groundColour);
    }
}

TEST(WindowDesign, HoldsTheWindowsOwnValues)
{
    // The two sizes are also the limits that ControlsLieInsideTheWindowWithOnlyTheDesignedOverlaps
    // holds the controls to. With them written out here, a misplaced control cannot be made to fit
    // by widening the window unnoticed.
    EXPECT_EQ(kClientWidth, 242);
    EXPECT_EQ(kClientHeight, 69);
    EXPECT_EQ(kTimerIntervalMs, 10);
}

// Each front end finds its pictures by these names among the drawings.
TEST(WindowDesign, EveryPictureNamedIsADrawingOfTheProgram)
{
    // The background and the icon belong to the window and not to a control, so the loop over
    // kControls would not bring them in.
    std::vector<std::string> pictures = {std::string(kBackgroundPicture),
                                         std::string(kIconPicture)};
    for (const Control& control : kControls) {
        // Without this test a control that has no picture would add an empty name, and the check
        // at the end would look for a file called ".svg".
        if (!control.picture.empty()) {
            pictures.emplace_back(control.picture);
        }
        // A control without a pressed picture gives an empty string, which is left out for the
        // same reason as above.
        if (const std::string pressed = pressedPictureOf(control); !pressed.empty()) {
            pictures.push_back(pressed);
        }
    }
    // The loop toggle alone is pressed in with a picture of its own.
    EXPECT_EQ(pressedPictureOf(*findControl("chkboucle")), "loop-pressed");
    // The names looked up here must stay in the table: findControl answers null for an unknown
    // name, and its result is dereferenced directly.
    EXPECT_EQ(pressedPictureOf(*findControl("cmdBeep")), "");
    EXPECT_EQ(pressedPictureOf(*findControl("optNote0")), "");
    for (const std::string& picture : pictures) {
        // DIAPASON_PICTURES_DIR has to be defined as a path when this is compiled. The extension
        // is added here because the table's names carry none: "loop-pressed" is looked for as
        // "loop-pressed.svg" in that directory.
        const std::filesystem::path drawing =
            std::filesystem::path(DIAPASON_PICTURES_DIR) / (picture + ".svg");
        // A directory of the same name does not pass, since is_regular_file accepts files alone;
        // on a failure the full path is printed.
        EXPECT_TRUE(std::filesystem::is_regular_file(drawing)) << drawing;
    }
}

struct LookupRow
{
    const char* tag;
    // This is a std::string and not a const char* so that a row can hold a name with a NUL inside
    // it.
    std::string name;
    int tab; // -1: not in the table
};

// The rows that must not be found are near misses: another case, a prefix, the number after the
// last preset. The last row gives the length 8, seven letters and the NUL, because a string built
// from the bare literal would end at the NUL and become plain "txtNote", which is found at tab 0.
const std::vector<LookupRow> kLookups = {
    {"first", "txtNote", 0},
    {"a label", "Label2", 4},
    {"last", "optNote5", 15},
    {"the timer has no place", "Timer1", -1},
    {"the preset group is no control", "optNote", -1},
    {"past the presets", "optNote6", -1},
    {"names are case-sensitive", "txtnote", -1},
    {"a prefix", "txt", -1},
    {"empty", "", -1},
    {"with a NUL after the name", std::string("txtNote\0", 8), -1},
};

TEST(WindowDesign, FindsAControlByItsExactName)
{
    for (const auto& row : kLookups) {
        SCOPED_TRACE(row.tag);
        const Control* found = findControl(row.name);
        if (row.tab < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            // The addresses are compared, so findControl has to point into kControls itself; a
            // pointer to an equal copy would fail. The cast is sound because the branch above has
            // taken the negative tabs.
            EXPECT_EQ(found, &kControls[static_cast<std::size_t>(row.tab)]);
        }
    }
}

struct MenuRow
{
    const char* name;
    // False covers two cases alike: a control that has no timbre menu, such as "txtNote", and a
    // name that is no control at all, such as "cmdbeep" in the wrong case.
    bool carries;
};

// The loudspeaker and the loop toggle sound, so they choose how; nothing
// else in the window does, the string buttons that also sound included.
constexpr std::array<MenuRow, 6> kMenuRows = {{
    {"cmdBeep", true},
    {"chkboucle", true},
    {"optNote0", false},
    {"cmdNoteToFreq", false},
    {"txtNote", false},
    {"cmdbeep", false},
}};

// The rows ask carriesTimbreMenu about chosen names, and the second loop goes the other way, from
// kTimbreMenuControls back to the control table. A name in that list that matches no control would
// give its menu to nothing, and the rows alone need not show it.
TEST(WindowDesign, GivesTheTimbreMenuToTheLoudspeakerAndTheLoopAlone)
{
    for (const MenuRow& row : kMenuRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(carriesTimbreMenu(row.name), row.carries);
    }
    for (const std::string_view name : kTimbreMenuControls) {
        EXPECT_NE(findControl(name), nullptr) << name;
    }
}

// A rectangle covers its left and top edges but not left + width or top + height, so the strict
// comparisons let neighbours touch. labelNote ends at x = 0 + 73 and labelFreq starts at 73: 73 <
// 73 is false, and they do not overlap. txtNote starts at y = 16 while labelNote ends at 0 + 17:
// 16 < 17 holds, and one shared pixel row is enough.
bool overlap(const Rect& a, const Rect& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// A place mistyped in the table shows as a control on top of another or
// beyond the window's edge.
TEST(WindowDesign, ControlsLieInsideTheWindowWithOnlyTheDesignedOverlaps)
{
    // The overlaps are collected and compared as a whole list at the end, so a designed overlap
    // that disappears fails just as a new one does.
    std::vector<std::string> overlaps;
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const Control& a = kControls[i];
        SCOPED_TRACE(std::string(a.name));
        EXPECT_GE(a.place.left, 0);
        EXPECT_GE(a.place.top, 0);
        // Equality is allowed because left + width is one past the last pixel: a control that ends
        // at 242 still lies inside a window 242 wide.
        EXPECT_LE(a.place.left + a.place.width, kClientWidth);
        EXPECT_LE(a.place.top + a.place.height, kClientHeight);
        // Starting at i + 1 meets each pair once and never sets a control against itself. It also
        // fixes the order of the names, the lower tab first, on which the expected
        // "txtNote/labelNote" (tabs 0 and 2) depends.
        for (std::size_t j = i + 1; j < kControls.size(); ++j) {
            const Control& b = kControls[j];
            if (overlap(a.place, b.place)) {
                overlaps.push_back(std::string(a.name) + "/" + std::string(b.name));
            }
        }
    }
    // The lowest pixel row of labelNote lies under the note box and the left arrow.
    EXPECT_EQ(overlaps, (std::vector<std::string>{"txtNote/labelNote", "labelNote/cmdFreqToNote"}));
}

// The two colours have no roles here: which is the text and which the ground makes no difference
// to the ratio, as the first two rows of the table show.
struct ContrastRow
{
    const char* tag;
    std::uint32_t one;
    std::uint32_t other;
    double ratio; // to two decimals
};

// The ratios run from 1, a colour against itself, to 21, black against white: (1 + 0.05) / (0 +
// 0.05). The two greys stand on either side of 4.5, the limit for text that reads: 0x767676 has
// 4.54 on white and 0x777777 has 4.48. The same greys come back in kTextColours, where the first
// is kept and the second replaced.
const std::vector<ContrastRow> kContrasts = {
    {"black on white", 0x000000, 0xFFFFFF, 21.00},
    {"either way round", 0xFFFFFF, 0x000000, 21.00},
    {"the same colour", 0x123456, 0x123456, 1.00},
    {"the lightest grey that reads on white", 0x767676, 0xFFFFFF, 4.54},
    {"one step lighter, too faint", 0x777777, 0xFFFFFF, 4.48},
    {"a dark scheme's text on white", 0xF0F0F0, 0xFFFFFF, 1.14},
    {"the flat box's caption on its ground", 0xFFFFC0, 0x4A4F9D, 7.01},
    {"a label at the gradient's lightest", 0xFFFFC0, 0x4C51A2, 6.76},
    {"a label at the gradient's darkest", 0xFFFFC0, 0x373B73, 9.98},
};

// Black and white are the design's own colours like any other; only the
// two marks above the colours' range are not.
TEST(WindowDesign, TellsItsOwnColoursFromTheSchemesAndNone)
{
    EXPECT_TRUE(isColour(0x000000u));
    EXPECT_TRUE(isColour(0xFFFFFFu));
    EXPECT_TRUE(isColour(0x4A4F9Du));
    EXPECT_FALSE(isColour(kSystemColour));
    EXPECT_FALSE(isColour(kTransparent));
}

TEST(WindowDesign, MeasuresTheContrastOfTwoColours)
{
    for (const ContrastRow& row : kContrasts) {
        SCOPED_TRACE(row.tag);
        // The tolerance is half of the last decimal written in the table. For 4.54 it admits 4.535
        // to 4.545, so a result that passes cannot have crossed 4.5.
        EXPECT_NEAR(contrastRatio(row.one, row.other), row.ratio, 0.005);
    }
}

// The first two colours are put into a control, the third is handed to textColourOf beside it, and
// the last is what must come back.
struct TextColourRow
{
    const char* tag;
    std::uint32_t designText;
    std::uint32_t designGround;
    std::uint32_t schemeText;
    std::uint32_t drawn;
};

// The scheme's text is put to the test only on a ground that the design chose. Where it reads
// there it is kept; where it does not, black or white takes its place: 0xF0F0F0 on white has a
// ratio of 1.14 and becomes black, 0x101010 on 0x202020 becomes white. On the scheme's own ground
// the scheme's text stays, and a text colour set by the design is drawn as it is.
const std::vector<TextColourRow> kTextColours = {
    {"a light scheme's text on white stays", kSystemColour, 0xFFFFFF, 0x000000, 0x000000},
    {"a dark scheme's text on white turns black", kSystemColour, 0xFFFFFF, 0xF0F0F0, 0x000000},
    {"a grey that reads on white stays", kSystemColour, 0xFFFFFF, 0x767676, 0x767676},
    {"a grey just too faint turns black", kSystemColour, 0xFFFFFF, 0x777777, 0x000000},
    {"a dark scheme's text on the arrows' face", kSystemColour, 0xE0E0E0, 0xF0F0F0, 0x000000},
    {"a dark text on a dark ground turns white", kSystemColour, 0x202020, 0x101010, 0xFFFFFF},
    {"the scheme's ground keeps the scheme's text", kSystemColour, kSystemColour, 0xF0F0F0,
     0xF0F0F0},
    {"the design's own text on its own ground", 0xFFFFC0, 0x4A4F9D, 0x000000, 0xFFFFC0},
    {"the design's own text on the picture", 0xFFFFC0, kTransparent, 0xF0F0F0, 0xFFFFC0},
};

TEST(WindowDesign, GivesEveryDesignedGroundATextThatReadsOnIt)
{
    for (const TextColourRow& row : kTextColours) {
        SCOPED_TRACE(row.tag);
        // A copy of a real control supplies the fields that do not matter here; only its two
        // colours are replaced, and kControls itself is not touched.
        Control control = kControls[0];
        control.textColour = row.designText;
        control.groundColour = row.designGround;
        EXPECT_EQ(textColourOf(control, row.schemeText), row.drawn);
    }
}

// The first four colours are handed to chosenStringColours in the order in which they stand here.
// In drawn, the text comes first and the ground second.
struct ChosenStringRow
{
    const char* tag;
    std::uint32_t face;
    std::uint32_t faceText;
    std::uint32_t highlight;
    std::uint32_t highlightText;
    Colours drawn;
};

// Two things are decided in turn. First the ground: the highlight is kept if it stands out from
// the face, as 0x0078D7 does on 0xF0F0F0 at about 3.9 : 1; at 2.80 : 1 it is dropped, and the
// face's text colour becomes the ground with the face as its text. Then the text: if it is too
// faint on that ground, black or white replaces it. The last row goes through both steps: the swap
// gives 0x808080 on 0x909090, which is faint, so the text turns black.
const std::vector<ChosenStringRow> kChosenStrings = {
    {"a classic pair that reads stays",
     0xD4D0C8,
     0x000000,
     0x0A246A,
     0xFFFFFF,
     {0xFFFFFF, 0x0A246A}},
    {"Wine's light pair on a dark face, too faint, turns black",
     0x202020,
     0xFFFFFF,
     0x3096FA,
     0xFFFFFF,
     {0x000000, 0x3096FA}},
    {"white on 0x0078D7, at 4.499 : 1, turns black",
     0xF0F0F0,
     0x000000,
     0x0078D7,
     0xFFFFFF,
     {0x000000, 0x0078D7}},
    {"white on a darker blue stays", 0xF0F0F0, 0x000000, 0x0063B1, 0xFFFFFF, {0xFFFFFF, 0x0063B1}},
    {"a blue highlight on a light face stays",
     0xF0F0F0,
     0x000000,
     0x0000FF,
     0xFFFFFF,
     {0xFFFFFF, 0x0000FF}},
    {"a pale highlight with white text turns black",
     0x202020,
     0xFFFFFF,
     0xC0E0FF,
     0xFFFFFF,
     {0x000000, 0xC0E0FF}},
    {"a dark highlight with a dark text turns white",
     0xF0F0F0,
     0x000000,
     0x202060,
     0x000000,
     {0xFFFFFF, 0x202060}},
    // The highlight too near the face to show the state: the face's pair swapped.
    {"Wine's light highlight on its face, at 2.80 : 1",
     0xF5F5F5,
     0x000000,
     0x3096FA,
     0xFFFFFF,
     {0xF5F5F5, 0x000000}},
    {"a high-contrast blue on black, at 2.44 : 1",
     0x000000,
     0xFFFF00,
     0x0000FF,
     0xFFFFFF,
     {0x000000, 0xFFFF00}},
    {"a face whose text is faint swapped, the text black",
     0x808080,
     0x909090,
     0x8A8A8A,
     0xFFFFFF,
     {0x000000, 0x909090}},
};

TEST(WindowDesign, ShowsThePressedStringOnTheHighlightInATextThatReadsOnIt)
{
    for (const ChosenStringRow& row : kChosenStrings) {
        SCOPED_TRACE(row.tag);
        const Colours drawn =
            chosenStringColours(row.face, row.faceText, row.highlight, row.highlightText);
        EXPECT_EQ(drawn.text, row.drawn.text);
        EXPECT_EQ(drawn.ground, row.drawn.ground);
    }
}

struct QuotingRow
{
    const char* tag;
    // Both columns are std::string, with their own length, so that the NUL row keeps the byte
    // after its NUL.
    std::string text;
    std::string quoted;
};

const std::vector<QuotingRow> kQuotings = {
    {"empty", "", R"("")"},
    {"apostrophe and two blanks", "l'octave ;  B", R"("l'octave ;  B")"},
    {"UTF-8 as it is", "é à", "\"é à\""},
    {"quote", "a\"b", R"("a\"b")"},
    {"backslash", "a\\b", R"("a\\b")"},
    {"line feed and tab", "a\n\tb", R"("a\u000A\u0009b")"},
    {"NUL", std::string("a\0b", 3), R"("a\u0000b")"},
    {"DEL needs no escape", "\x7F", "\"\x7F\""},
};

TEST(WindowDesignJson, QuotesTextAsAJsonString)
{
    for (const auto& row : kQuotings) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(jsonString(row.text), row.quoted);
    }
}

// std::getline takes the line feed off and adds no empty line after a final one, so the count is
// the same whether or not the text ends in a line feed. A carriage return would stay on its line
// and make the comparison fail.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What the end-to-end tests and the benchmarks read: the window's own values,
// then one control a line in Tab order, the colours by name or in hex.
TEST(WindowDesignJson, WritesTheWindowThenOneControlALine)
{
    const std::vector<std::string> lines = linesOf(designJson());
    // Nine lines up to the opening of the list, one for each of the 16 controls and two closing
    // ones make 27. It is an ASSERT because the lines are indexed up to 26 below.
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[0], "{");
    EXPECT_EQ(lines[1], R"(  "clientWidth": 242,)");
    EXPECT_EQ(lines[2], R"(  "clientHeight": 69,)");
    EXPECT_EQ(lines[3], R"(  "backgroundPicture": "background",)");
    EXPECT_EQ(lines[4], R"(  "iconPicture": "icon",)");
    EXPECT_EQ(lines[5], R"(  "timerIntervalMs": 10,)");
    EXPECT_EQ(lines[6], R"(  "conversionToneMs": 200,)");
    EXPECT_EQ(lines[7], R"(  "loopPieceMs": 1000,)");
    EXPECT_EQ(lines[8], R"(  "controls": [)");
    EXPECT_EQ(lines[9],
              R"(    {"name": "txtNote", "kind": "TextBox", "place": [8, 16, 49, 21], )"
              R"("text": "A4", "tooltip": "A = la ;  B = si ... G = sol ; 4 ; 5 ; 6... pour )"
              R"(l'octave", "accessibleName": "Note A0 à G9", "picture": "", "align": "Centre", )"
              R"("textColour": "system", "groundColour": "#FFFFFF"},)");
    EXPECT_EQ(lines[14],
              R"(    {"name": "chkBemol", "kind": "CheckBox", "place": [8, 40, 53, 25], )"
              R"("text": "bémol", "tooltip": "baisser d'un demi ton", "accessibleName": "bémol", )"
              R"("picture": "", "align": "Left", "textColour": "#FFFFC0", )"
              R"("groundColour": "#4A4F9D"},)");
    EXPECT_EQ(lines[18],
              R"(    {"name": "chkboucle", "kind": "ToggleButton", "place": [136, 48, 25, 17], )"
              R"("text": "", "tooltip": "lecture en boucle", "accessibleName": "lecture en )"
              R"(boucle", "picture": "loop", "align": "Centre", "textColour": "system", )"
              R"("groundColour": "system"},)");
    // Tab 4, Label2, is the one checked for a ground that is neither a colour nor the scheme's.
    EXPECT_TRUE(lines[13].ends_with(R"("groundColour": "transparent"},)")) << lines[13];
    EXPECT_TRUE(lines[24].starts_with(R"(    {"name": "optNote5", )")) << lines[24];
    // JSON allows no comma after the last element of a list, so the control at tab 15 has to end
    // differently from the others.
    EXPECT_TRUE(lines[24].ends_with("}")) << "the last has no comma";
    EXPECT_EQ(lines[25], "  ]");
    EXPECT_EQ(lines[26], "}");
}

} // namespace
} // namespace diapason::design

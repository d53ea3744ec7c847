// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window as it is designed: every control's name, kind, place and size,
// texts, colours and picture, in the order of the Tab key. Each front end
// builds its window from this table, and the tests of each compare the real
// window against it, so a place or a text is written here and nowhere else.
// No toolkit here: the table is plain data.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace diapason::design {

enum class Kind { TextBox, Label, PictureButton, ToggleButton, CheckBox, PresetButton };
enum class Align { Left, Centre };

// A colour as 0xRRGGBB, or one of these.
inline constexpr std::uint32_t kSystemColour = 0xFF000000u; // the user's colour scheme's
inline constexpr std::uint32_t kTransparent = 0xFE000000u;  // the window's picture shows through

// Whether the design sets the colour itself, rather than leave it to the
// scheme or to the picture behind.
constexpr bool isColour(std::uint32_t colour)
{
    return colour != kSystemColour && colour != kTransparent;
}

struct Rect
{
    int left;
    int top;
    int width;
    int height;
}; // pixels at 96 dpi, client area

struct Control
{
    std::string_view name; // object name: "txtNote", …, "optNote0" … "optNote5"
    Kind kind;
    Rect place;
    std::string_view text;           // UTF-8: caption or text at start ("" for none)
    std::string_view tooltip;        // UTF-8 ("" for none)
    std::string_view accessibleName; // UTF-8
    std::string_view picture;        // base name of its SVG in src/ui/pictures ("" for none)
    Align align;
    std::uint32_t textColour;
    std::uint32_t groundColour;
};

inline constexpr int kClientWidth = 242;
inline constexpr int kClientHeight = 69;
inline constexpr std::string_view kBackgroundPicture = "background";
inline constexpr std::string_view kIconPicture = "icon";

// How the arrow keys move among the six string buttons. Here the windows
// differ on purpose, each keeping its platform's convention, which a user
// meets in every other window there: on Windows the dialog keys move through
// a group of option buttons in its order (Right and Down to the next, Left
// and Up to the one before, round at the ends), pressing each as the focus
// reaches it; on Linux an arrow moves to the button that lies that way (the
// strings stand in two columns of three), Qt's buttons and GTK's radio
// buttons alike, pressing it once one of the group is pushed in. Each front
// end checks at build time that it is the one it gets from its toolkit.
enum class PresetArrows { GroupOrder, ByPlace };
#ifdef _WIN32
inline constexpr PresetArrows kPresetArrows = PresetArrows::GroupOrder;
#else
inline constexpr PresetArrows kPresetArrows = PresetArrows::ByPlace;
#endif

// The most a text box holds, in UTF-16 units as both toolkits count them
// (the default of Qt's line edit and of Win32's edit control): past it, a
// paste or a write keeps its beginning. A megabyte pasted would otherwise
// stay laid out in the idle window, and cost as much at every repaint.
inline constexpr int kBoxMaxLength = 32767;

// Timer1 has no place on screen; it paces the loop.
inline constexpr int kTimerIntervalMs = 10;

namespace detail {
inline constexpr std::uint32_t kLabelText = 0xFFFFC0u;
inline constexpr std::uint32_t kFlatGround = 0x4A4F9Du;
inline constexpr std::uint32_t kArrowFace = 0xE0E0E0u;
inline constexpr std::uint32_t kWhite = 0xFFFFFFu;
} // namespace detail

// The sixteen visible controls in the order of the Tab key (the labels stand at
// their place in it, though they never take the focus).
//
// A box has no caption of its own, so a screen reader names it by the caption
// that stands over it at start (which the results later replace); a picture
// button by what its tooltip says it does. The preset buttons, read column by
// column, are the six guitar strings from the lowest to the highest.
// clang-format off
inline constexpr std::array<Control, 16> kControls = {{
    {"txtNote", Kind::TextBox, {8, 16, 49, 21}, "A4",
     "A = la ;  B = si ... G = sol ; 4 ; 5 ; 6... pour l'octave", "Note A0 à G9", "",
     Align::Centre, kSystemColour, detail::kWhite},
    {"cmdNoteToFreq", Kind::PictureButton, {64, 40, 25, 21}, "",
     "Convertir la note en fréquence", "Convertir la note en fréquence", "arrow-right",
     Align::Centre, kSystemColour, detail::kArrowFace},
    {"labelNote", Kind::Label, {0, 0, 73, 17}, "Note A0 à G9", "", "Note A0 à G9", "",
     Align::Centre, detail::kLabelText, kTransparent},
    {"labelFreq", Kind::Label, {73, 0, 103, 13}, "Fréquence", "", "Fréquence", "",
     Align::Centre, detail::kLabelText, kTransparent},
    {"Label2", Kind::Label, {168, 16, 17, 20}, "Hz", "", "Hz", "",
     Align::Left, detail::kLabelText, kTransparent},
    {"chkBemol", Kind::CheckBox, {8, 40, 53, 25}, "bémol", "baisser d'un demi ton", "bémol", "",
     Align::Left, detail::kLabelText, detail::kFlatGround},
    {"txtFreq", Kind::TextBox, {96, 16, 65, 19}, "440", "fréquence en hertz", "Fréquence", "",
     Align::Centre, kSystemColour, kSystemColour},
    {"cmdFreqToNote", Kind::PictureButton, {64, 16, 25, 21}, "",
     "convertir la fréquence en note", "convertir la fréquence en note", "arrow-left",
     Align::Centre, kSystemColour, detail::kArrowFace},
    {"cmdBeep", Kind::PictureButton, {96, 48, 25, 17}, "",
     "écouter la note obtenue (HP système de l'ordinateur)",
     "écouter la note obtenue (HP système de l'ordinateur)", "loudspeaker",
     Align::Centre, kSystemColour, kSystemColour},
    {"chkboucle", Kind::ToggleButton, {136, 48, 25, 17}, "", "lecture en boucle",
     "lecture en boucle", "loop", Align::Centre, kSystemColour, kSystemColour},
    {"optNote0", Kind::PresetButton, {192, 7, 17, 17}, "E", "mi grave (guitare)", "E", "",
     Align::Centre, kSystemColour, kSystemColour},
    {"optNote1", Kind::PresetButton, {192, 27, 17, 17}, "A", "la (guitare)", "A", "",
     Align::Centre, kSystemColour, kSystemColour},
    {"optNote2", Kind::PresetButton, {192, 47, 17, 17}, "D", "ré (guitare)", "D", "",
     Align::Centre, kSystemColour, kSystemColour},
    {"optNote3", Kind::PresetButton, {216, 7, 17, 17}, "G", "sol (guitare)", "G", "",
     Align::Centre, kSystemColour, kSystemColour},
    {"optNote4", Kind::PresetButton, {216, 27, 17, 17}, "B", "si (guitare)", "B", "",
     Align::Centre, kSystemColour, kSystemColour},
    {"optNote5", Kind::PresetButton, {216, 47, 17, 17}, "E", "mi aigu (guitare)", "E", "",
     Align::Centre, kSystemColour, kSystemColour},
}};
// clang-format on

// nullptr for a name that is not in the table.
const Control* findControl(std::string_view name);

// The controls that sound carry the timbre menu (the right button, the Menu
// key or Shift+F10 on them), in both windows: what it chooses is how they
// sound.
inline constexpr std::array<std::string_view, 2> kTimbreMenuControls = {"cmdBeep", "chkboucle"};

bool carriesTimbreMenu(std::string_view name);

// Where the design gives a control a ground of its own but leaves its text
// to the colour scheme, a dark scheme's light text would vanish on it (the
// note box's white). Text must stand out from its ground by this contrast
// ratio at least (relative luminance, as accessibility guidelines measure it).
inline constexpr double kLeastContrast = 4.5;

// The contrast ratio of two colours 0xRRGGBB, from 1 (the same) to 21
// (black and white).
double contrastRatio(std::uint32_t one, std::uint32_t other);

// The colour the control's text is drawn in, given the colour scheme's text
// colour for it: the design's own where it sets one; on a ground the design
// sets, the scheme's where it reads there, else black or white, whichever
// reads better; on the scheme's ground, the scheme's, which goes with it.
std::uint32_t textColourOf(const Control& control, std::uint32_t schemeText);

// A text on a ground the window chooses: the colour offered where it reads
// there, else black or white, whichever reads better.
std::uint32_t readableOn(std::uint32_t ground, std::uint32_t offered);

struct Colours
{
    std::uint32_t text;
    std::uint32_t ground;
};

// The least contrast of a control's pressed look against its released one,
// what the accessibility guidelines ask of a state indicator.
inline constexpr double kLeastStateContrast = 3.0;

// The string button pressed in, the user's choice among the six, stands on
// the scheme's highlight as a chosen item does, in the scheme's highlight
// text where that reads on it. A face shaded in a pattern of two of the
// scheme's colours, as a pressed toggle is drawn classic, leaves the letter
// unreadable on half its pixels in a high-contrast scheme (yellow on white);
// and not every scheme's highlight pair reads (Wine's own light one, white
// on 0x3096FA, stands at 3.06 : 1). Where the highlight stands out from the
// released face (face, in faceText) by less than kLeastStateContrast (Wine's
// light 0x3096FA on 0xF5F5F5 at 2.8 : 1, a high-contrast blue on black at
// 2.4 : 1), the string shows the face's pair swapped instead, which differs
// from it as much as the letter does from the face.
Colours chosenStringColours(std::uint32_t face, std::uint32_t faceText, std::uint32_t highlight,
                            std::uint32_t highlightText);

// The picture a toggle button shows pressed in: its own picture's with
// "-pressed" after the base name (loop-pressed), its ground changed, since
// the picture covers nearly all the face and the bevel alone shows no
// state; none for the other kinds.
std::string pressedPictureOf(const Control& control);

} // namespace diapason::design

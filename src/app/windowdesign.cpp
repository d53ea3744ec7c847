// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowdesign.h"

#include <algorithm>
#include <cmath>

namespace diapason::design {

// Looks controls up in the design's tables and settles which colours they are drawn in. Colour
// channels are made linear, weighed into a luminance and compared as a ratio; readableOn() holds
// that ratio against kLeastContrast, and textColourOf() and chosenStringColours() both rely on it
// where the text must suit its ground.
const Control* findControl(std::string_view name)
{
    const auto found =
        std::find_if(kControls.begin(), kControls.end(),
                     [name](const Control& control) { return control.name == name; });
    return found == kControls.end() ? nullptr : &*found;
}

bool carriesTimbreMenu(std::string_view name)
{
    return std::find(kTimbreMenuControls.begin(), kTimbreMenuControls.end(), name) !=
           kTimbreMenuControls.end();
}

namespace {

double linear(std::uint32_t channel)
{
    const double value = static_cast<double>(channel & 0xFFu) / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(std::uint32_t colour)
{
    // The shifts leave the higher channels in place; linear() keeps the low byte only.
    return 0.2126 * linear(colour >> 16) + 0.7152 * linear(colour >> 8) + 0.0722 * linear(colour);
}

} // namespace

double contrastRatio(std::uint32_t one, std::uint32_t other)
{
    const double a = luminance(one);
    const double b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::uint32_t textColourOf(const Control& control, std::uint32_t schemeText)
{
    // The two markers are caught before a contrast is taken: linear() drops their top byte, so
    // either would count as black.
    if (isColour(control.textColour)) {
        return control.textColour;
    }
    return isColour(control.groundColour) ? readableOn(control.groundColour, schemeText)
                                          : schemeText;
}

std::uint32_t readableOn(std::uint32_t ground, std::uint32_t offered)
{
    if (contrastRatio(offered, ground) >= kLeastContrast) {
        return offered;
    }
    constexpr std::uint32_t kBlack = 0x000000u;
    constexpr std::uint32_t kWhite = 0xFFFFFFu;
    // One of the two always reaches kLeastContrast: on the worst ground, at a luminance of about
    // 0.18, both give about 4.58.
    return contrastRatio(kBlack, ground) >= contrastRatio(kWhite, ground) ? kBlack : kWhite;
}

Colours chosenStringColours(std::uint32_t face, std::uint32_t faceText, std::uint32_t highlight,
                            std::uint32_t highlightText)
{
    if (contrastRatio(highlight, face) >= kLeastStateContrast) {
        return {readableOn(highlight, highlightText), highlight};
    }
    // The face's text colour is the ground here, and the face's own colour the text offered on it.
    return {readableOn(faceText, face), faceText};
}

std::string pressedPictureOf(const Control& control)
{
    if (control.kind != Kind::ToggleButton || control.picture.empty()) {
        return {};
    }
    return std::string(control.picture) + "-pressed";
}

} // namespace diapason::design

// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowdesignjson.h"

#include "converter.h"
#include "handlers.h"
#include "windowdesign.h"

#include <array>
#include <cstdio>

namespace diapason::design {

namespace {

std::string_view kindName(Kind kind)
{
    // There is no default case, so a compiler that checks enum switches can point out a Kind added
    // without a name here; at run time such a value falls through to the empty string.
    switch (kind) {
    case Kind::TextBox:
        return "TextBox";
    case Kind::Label:
        return "Label";
    case Kind::PictureButton:
        return "PictureButton";
    case Kind::ToggleButton:
        return "ToggleButton";
    case Kind::CheckBox:
        return "CheckBox";
    case Kind::PresetButton:
        return "PresetButton";
    }
    return "";
}

std::string_view alignName(Align align) { return align == Align::Centre ? "Centre" : "Left"; }

std::string colourName(std::uint32_t colour)
{
    // Both special values are tested before the mask below, which would otherwise print them as
    // ordinary colours.
    if (colour == kSystemColour) {
        return "system";
    }
    if (colour == kTransparent) {
        return "transparent";
    }
    // Room for '#', six digits and the terminating null. The mask drops anything above the low 24
    // bits, so the text cannot outgrow the array: 0x0A0B0C gives "#0A0B0C".
    std::array<char, 8> hex{};
    std::snprintf(hex.data(), hex.size(), "#%06X", static_cast<unsigned>(colour & 0xFFFFFFu));
    return hex.data();
}

// Only the key is quoted and escaped here. The value goes in as it stands, so it must already be
// JSON: a number, an array, or a string passed through jsonString.
std::string member(std::string_view key, const std::string& value)
{
    return jsonString(key) + ": " + value;
}

std::string controlJson(const Control& control)
{
    const Rect& place = control.place;
    return "{" + member("name", jsonString(control.name)) + ", " +
           member("kind", jsonString(kindName(control.kind))) + ", " +
           member("place", "[" + std::to_string(place.left) + ", " + std::to_string(place.top) +
                               ", " + std::to_string(place.width) + ", " +
                               std::to_string(place.height) + "]") +
           ", " + member("text", jsonString(control.text)) + ", " +
           member("tooltip", jsonString(control.tooltip)) + ", " +
           member("accessibleName", jsonString(control.accessibleName)) + ", " +
           member("picture", jsonString(control.picture)) + ", " +
           member("align", jsonString(alignName(control.align))) + ", " +
           member("textColour", jsonString(colourName(control.textColour))) + ", " +
           member("groundColour", jsonString(colourName(control.groundColour))) + "}";
}

} // namespace

std::string jsonString(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass the test for
        // control characters below and be escaped; unsigned, it is 195 and is copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            std::array<char, 7> escape{};
            std::snprintf(escape.data(), escape.size(), "\\u%04X", static_cast<unsigned>(byte));
            quoted += escape.data();
        } else {
            // UTF-8 stands as it is: JSON text is UTF-8.
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string designJson()
{
    std::string json = "{\n";
    // Each scalar member can end with a comma because the controls array always follows.
    json += "  " + member("clientWidth", std::to_string(kClientWidth)) + ",\n";
    json += "  " + member("clientHeight", std::to_string(kClientHeight)) + ",\n";
    json += "  " + member("backgroundPicture", jsonString(kBackgroundPicture)) + ",\n";
    json += "  " + member("iconPicture", jsonString(kIconPicture)) + ",\n";
    json += "  " + member("timerIntervalMs", std::to_string(kTimerIntervalMs)) + ",\n";
    json += "  " + member("conversionToneMs", std::to_string(kConversionToneMs)) + ",\n";
    json += "  " + member("loopPieceMs", std::to_string(kLoopPieceMs)) + ",\n";
    json += "  \"controls\": [\n";
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        // JSON allows no comma after the last element: of three controls, those at 0 and 1 get one
        // and the one at 2 does not.
        json += "    " + controlJson(kControls[i]) + (i + 1 < kControls.size() ? ",\n" : "\n");
    }
    json += "  ]\n}\n";
    return json;
}

} // namespace diapason::design

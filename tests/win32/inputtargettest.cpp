// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What each kind of control takes its input as: the held input's rules go by
// it (a key's release in a box follows its press; on a button it clicks).

#include "wininput.h"

#include <gtest/gtest.h>

namespace diapason {
namespace {

TEST(InputTarget, TheBoxesTypeTheButtonsClickTheLabelsTakeNothing)
{
    using design::Kind;
    const struct
    {
        const char* tag;
        Kind kind;
        std::optional<InputTarget> target;
    } rows[] = {
        {"a text box", Kind::TextBox, InputTarget::Box},
        {"a label", Kind::Label, std::nullopt},
        {"a picture button", Kind::PictureButton, InputTarget::Button},
        {"the loop's toggle", Kind::ToggleButton, InputTarget::Button},
        {"the flat's check box", Kind::CheckBox, InputTarget::Button},
        {"a string's preset", Kind::PresetButton, InputTarget::Button},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(inputTargetOf(row.kind), row.target);
    }
}

} // namespace
} // namespace diapason

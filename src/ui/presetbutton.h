// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPushButton>
#include <cstdint>

class QStyleOptionButton;

namespace diapason {

// One of the six string buttons: a push button showing its letter that stays
// pushed in once pressed, in the window's exclusive group. A screen reader
// activates it as a click: Qt's own accessible "Toggle" of a checkable
// button only flips its state, so the group would raise no click, and it
// would do nothing at all on the button already pressed.
class PresetButton final : public QPushButton
{
    Q_OBJECT

public:
    PresetButton(const QString& caption, QWidget* parent);

protected:
    // Pushed in, the face shows the user's choice in the colours the design
    // chooses from the palette (design::chosenStringColours): the style's
    // own pressed face differs from the released one by 1.2 : 1 only.
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t releasedFace(const QStyleOptionButton& pressed) const;
};

} // namespace diapason

// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "panel.h"

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace diapason {

// The six panel values held by the window's widgets. The notifications are
// the widgets' own signals, connected by the window: QLineEdit::textChanged is
// the boxes' Change, raised inside setText; QAbstractButton::toggled is the
// flat box's Click, raised inside setChecked for the program's changes as for
// the user's. Nothing here blocks or defers a signal: the guard is what keeps
// the conversions from setting each other off. A write of the text a box
// holds already is the window's logic's to leave out (app/formlogic.h):
// setText would move the caret to the end.
class WidgetPanel final : public Panel
{
public:
    WidgetPanel(QLineEdit& note, QLineEdit& freq, QAbstractButton& flat, QAbstractButton& loop,
                QLabel& freqCaption, QLabel& noteCaption);

    Text noteText() const override;
    void setNoteText(const Text& text) override;

    Text freqText() const override;
    void setFreqText(const Text& text) override;

    std::int16_t flatState() const override;
    void setFlatState(std::int16_t value) override;

    std::int16_t loopState() const override;

    Text freqCaption() const override;
    void setFreqCaption(const Text& text) override;

    void setNoteCaption(const Text& text) override;

private:
    QLineEdit& m_note;
    QLineEdit& m_freq;
    QAbstractButton& m_flat;
    QAbstractButton& m_loop;
    QLabel& m_freqCaption;
    QLabel& m_noteCaption;
};

} // namespace diapason

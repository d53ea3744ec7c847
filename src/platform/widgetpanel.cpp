// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgetpanel.h"

#include "qttext.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace diapason {

WidgetPanel::WidgetPanel(QLineEdit& note, QLineEdit& freq, QAbstractButton& flat,
                         QAbstractButton& loop, QLabel& freqCaption, QLabel& noteCaption)
    : m_note(note), m_freq(freq), m_flat(flat), m_loop(loop), m_freqCaption(freqCaption),
      m_noteCaption(noteCaption)
{
    // The captions carry the user's typing back (the frequency text inside
    // the note caption): never let markup in them be rendered.
    m_freqCaption.setTextFormat(Qt::PlainText);
    m_noteCaption.setTextFormat(Qt::PlainText);
}

Text WidgetPanel::noteText() const { return toText(m_note.text()); }

void WidgetPanel::setNoteText(const Text& text) { m_note.setText(toQString(text)); }

Text WidgetPanel::freqText() const { return toText(m_freq.text()); }

void WidgetPanel::setFreqText(const Text& text) { m_freq.setText(toQString(text)); }

std::int16_t WidgetPanel::flatState() const { return m_flat.isChecked() ? 1 : 0; }

void WidgetPanel::setFlatState(std::int16_t value) { m_flat.setChecked(value == 1); }

std::int16_t WidgetPanel::loopState() const { return m_loop.isChecked() ? 1 : 0; }

Text WidgetPanel::freqCaption() const { return toText(m_freqCaption.text()); }

void WidgetPanel::setFreqCaption(const Text& text) { m_freqCaption.setText(toQString(text)); }

void WidgetPanel::setNoteCaption(const Text& text) { m_noteCaption.setText(toQString(text)); }

} // namespace diapason

// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAccessibleWidget>

class QLineEdit;

namespace diapason {

// A text box as a screen reader reads it: its name, role, states and actions
// as Qt gives them, and a text interface of our own. Qt 6.4's own one spins
// for good when asked for the word or the sentence at the end of the text
// (its boundary search never stops at the end), reports attribute runs that
// cover no character, and so has its boxes read one character short. Seen
// on Qt 6.4 (Debian 12's); it goes with the first Qt whose own interface
// passes tests/platform/accessiblelineedittest.cpp without this one
// (installAccessibleLineEdits() left out).
//
// Offsets are QString (UTF-16) indices, as in every QAccessibleTextInterface:
// the box's own accessibility events (caret moves, insertions, removals) are
// sent by Qt in those units and passed on as they are, and answers in other
// units would contradict them. They differ from code points only past the
// Basic Multilingual Plane, and no answer splits a character there: every
// unit given out (character, word, sentence) begins and ends on a character
// boundary.
class AccessibleLineEdit final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleLineEdit(QLineEdit* box);

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    QLineEdit* box() const;
    // What the box shows: its text, or the mask of a password.
    QString shown() const;
    // The offset a caller means: -1 is the end of the text, -2 the caret
    // (Qt's conventions); none (-1) when it lies outside the text.
    int position(int offset) const;
    void write(const QString& text);
};

// Every QLineEdit of the program gets the interface above, and the boxes'
// selection events say only what the user did (selectionreport.h). Called
// once the application exists, before the first window is built.
void installAccessibleLineEdits();

} // namespace diapason

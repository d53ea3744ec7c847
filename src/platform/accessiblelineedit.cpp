// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "accessiblelineedit.h"

#include "screenreaderranges.h"
#include "selectionreport.h"

#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QValidator>
#include <QVariant>
#include <algorithm>
#include <vector>

namespace diapason {

namespace {

struct Piece
{
    QString text;
    int start;
    int end;
};

enum class Side { Before, At, After };

// Where the text splits into units of one kind: 0, every unit's start, and
// the length. A character is what Qt draws as one (a grapheme: a surrogate
// pair or a letter with its accents); a word runs from the start of one word
// to the start of the next, the spaces after it included, as a screen reader
// steps by words (AT-SPI's WORD_START, which Qt's bridge hands over as the
// one WordBoundary); a sentence likewise. Every position is looked at once:
// no search that could fail to stop.
std::vector<int> splits(const QString& text, QAccessible::TextBoundaryType type)
{
    const int length = static_cast<int>(text.size());
    std::vector<int> found{0};
    if (length == 0) {
        return found;
    }
    const auto kind = type == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
                      : type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                          : QTextBoundaryFinder::Sentence;
    QTextBoundaryFinder finder(kind, text);
    for (int at = 1; at < length; ++at) {
        finder.setPosition(at);
        if (!finder.isAtBoundary()) {
            continue;
        }
        if (kind == QTextBoundaryFinder::Word &&
            !finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)) {
            continue;
        }
        found.push_back(at);
    }
    found.push_back(length);
    return found;
}

// The unit at, before or after a position of the text (0 to its length). A
// position at the end is in no character, but ends the last word, sentence
// and line, which is what a screen reader means by the word at the caret
// there. Where there is no such unit the answer is empty, at the position
// asked.
Piece pieceOf(const QString& text, int at, QAccessible::TextBoundaryType type, Side side)
{
    const int length = static_cast<int>(text.size());
    switch (type) {
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        break;
    default:
        // One line, one paragraph: the box holds a single line of text.
        if (side == Side::At) {
            return {text, 0, length};
        }
        return {QString(), at, at};
    }
    const std::vector<int> edges = splits(text, type);
    const int units = static_cast<int>(edges.size()) - 1;
    // The unit holding the position; `units` (one past the last) for the end.
    int unit = units;
    if (at < length) {
        unit =
            static_cast<int>(std::upper_bound(edges.begin(), edges.end(), at) - edges.begin()) - 1;
    }
    int wanted = unit;
    if (side == Side::Before) {
        wanted = unit - 1;
    } else if (side == Side::After) {
        wanted = unit + 1;
    } else if (unit == units && type != QAccessible::CharBoundary) {
        wanted = units - 1;
    }
    if (wanted < 0 || wanted >= units) {
        return {QString(), at, at};
    }
    const int start = edges[static_cast<std::size_t>(wanted)];
    const int end = edges[static_cast<std::size_t>(wanted) + 1];
    return {text.mid(start, end - start), start, end};
}

QString answer(const Piece& piece, int* startOffset, int* endOffset)
{
    *startOffset = piece.start;
    *endOffset = piece.end;
    return piece.text;
}

QString nothing(int* startOffset, int* endOffset)
{
    return answer({QString(), -1, -1}, startOffset, endOffset);
}

QAccessibleInterface* lineEditFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String("QLineEdit") && object != nullptr && object->isWidgetType()) {
        return new AccessibleLineEdit(static_cast<QLineEdit*>(object));
    }
    return nullptr;
}

} // namespace

AccessibleLineEdit::AccessibleLineEdit(QLineEdit* box)
    : QAccessibleWidget(box, QAccessible::EditableText)
{
    // As Qt's own box does: what the box's text controls, for relations.
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
    // The ranges a screen reader asks about are bounded to the texts the
    // boxes hold: this one's from now on.
    noteBoxTextLength(box->text().size());
    QObject::connect(box, &QLineEdit::textChanged, box,
                     [](const QString& text) { noteBoxTextLength(text.size()); });
}

QLineEdit* AccessibleLineEdit::box() const { return static_cast<QLineEdit*>(widget()); }

QString AccessibleLineEdit::shown() const
{
    return box()->echoMode() == QLineEdit::Normal ? box()->text() : box()->displayText();
}

int AccessibleLineEdit::position(int offset) const
{
    const int length = characterCount();
    if (offset == -1) {
        return length;
    }
    if (offset == -2) {
        return cursorPosition();
    }
    return offset < 0 || offset > length ? -1 : offset;
}

void AccessibleLineEdit::write(const QString& text)
{
    if (box()->isReadOnly()) {
        return;
    }
    QString wanted = text;
    if (const QValidator* validator = box()->validator()) {
        int at = 0;
        if (validator->validate(wanted, at) != QValidator::Acceptable) {
            return;
        }
    }
    box()->setText(wanted);
}

QString AccessibleLineEdit::text(QAccessible::Text t) const
{
    QString told;
    if (t == QAccessible::Value) {
        told = shown();
    }
    if (told.isEmpty()) {
        told = QAccessibleWidget::text(t);
    }
    if (told.isEmpty() && t == QAccessible::Description) {
        told = box()->placeholderText();
    }
    return told;
}

void AccessibleLineEdit::setText(QAccessible::Text t, const QString& text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    write(text);
}

QAccessible::State AccessibleLineEdit::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (box()->isReadOnly()) {
        state.readOnly = true;
    } else {
        state.editable = true;
    }
    if (box()->echoMode() != QLineEdit::Normal) {
        state.passwordEdit = true;
    }
    return state;
}

void* AccessibleLineEdit::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (t == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

void AccessibleLineEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    if (selectionIndex != 0 || !box()->hasSelectedText()) {
        *startOffset = *endOffset = -1;
        return;
    }
    // End-exclusive, as every range here.
    *startOffset = box()->selectionStart();
    *endOffset = box()->selectionEnd();
}

int AccessibleLineEdit::selectionCount() const { return box()->hasSelectedText() ? 1 : 0; }

void AccessibleLineEdit::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void AccessibleLineEdit::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0) {
        box()->deselect();
    }
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0) {
        return;
    }
    const int length = characterCount();
    const int start = std::clamp(startOffset, 0, length);
    const int end = endOffset < 0 ? length : std::min(endOffset, length);
    // Given backwards (the start after the end), the caret ends at the lower
    // offset, as after a drag to the left.
    box()->setSelection(start, end - start);
}

int AccessibleLineEdit::cursorPosition() const { return box()->cursorPosition(); }

void AccessibleLineEdit::setCursorPosition(int position)
{
    box()->setCursorPosition(std::clamp(position, 0, characterCount()));
}

QString AccessibleLineEdit::text(int startOffset, int endOffset) const
{
    const QString all = shown();
    const int length = static_cast<int>(all.size());
    const int start = std::clamp(startOffset, 0, length);
    const int end = endOffset < 0 ? length : std::min(endOffset, length);
    return start < end ? all.mid(start, end - start) : QString();
}

QString AccessibleLineEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const
{
    const int at = position(offset);
    if (at < 0) {
        return nothing(startOffset, endOffset);
    }
    return answer(pieceOf(shown(), at, boundaryType, Side::Before), startOffset, endOffset);
}

QString AccessibleLineEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const
{
    const int at = position(offset);
    if (at < 0) {
        return nothing(startOffset, endOffset);
    }
    return answer(pieceOf(shown(), at, boundaryType, Side::After), startOffset, endOffset);
}

QString AccessibleLineEdit::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const
{
    const int at = position(offset);
    if (at < 0) {
        return nothing(startOffset, endOffset);
    }
    return answer(pieceOf(shown(), at, boundaryType, Side::At), startOffset, endOffset);
}

int AccessibleLineEdit::characterCount() const { return static_cast<int>(shown().size()); }

QRect AccessibleLineEdit::characterRect(int offset) const
{
    const QString all = box()->displayText();
    const int length = static_cast<int>(all.size());
    if (offset < 0 || offset > length) {
        return {};
    }
    QTextLayout layout(all, box()->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // The box tells where its caret is drawn (a rectangle centred on it), not
    // where its other positions are: those follow from the same layout of
    // the same text and font, shifted to the caret.
    const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const qreal caretX = (caret.left() + caret.right() + 1) / 2.0;
    const qreal origin = caretX - line.cursorToX(box()->cursorPosition());
    const qreal left = origin + line.cursorToX(offset);
    const qreal right = offset < length ? origin + line.cursorToX(layout.nextCursorPosition(offset))
                                        : left + box()->fontMetrics().averageCharWidth();
    const QRect local(qRound(std::min(left, right)), caret.top(),
                      std::max(1, qRound(std::abs(right - left))), caret.height());
    return QRect(box()->mapToGlobal(local.topLeft()), local.size());
}

int AccessibleLineEdit::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = box()->mapFromGlobal(point);
    if (!box()->rect().contains(local)) {
        return -1;
    }
    return box()->cursorPositionAt(local);
}

void AccessibleLineEdit::scrollToSubstring(int startIndex, int endIndex)
{
    // The box scrolls to keep its caret in view: through the end, then back.
    setCursorPosition(endIndex);
    setCursorPosition(startIndex);
}

QString AccessibleLineEdit::attributes(int offset, int* startOffset, int* endOffset) const
{
    const int at = position(offset);
    if (at < 0) {
        return nothing(startOffset, endOffset);
    }
    // The whole text is drawn alike: one run over all of it, which a reader
    // that walks the text by runs (to find its language) reads whole.
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void AccessibleLineEdit::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void AccessibleLineEdit::insertText(int offset, const QString& text)
{
    const int at = std::clamp(offset, 0, static_cast<int>(box()->text().size()));
    replaceText(at, at, text);
}

void AccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString& text)
{
    QString changed = box()->text();
    const int length = static_cast<int>(changed.size());
    const int start = std::clamp(startOffset, 0, length);
    const int end = endOffset < 0 ? length : std::clamp(endOffset, start, length);
    // As a paste into a full box: what does not fit of the new text is left
    // out, not the end of the text the box holds.
    const int room = std::max(0, box()->maxLength() - (length - (end - start)));
    write(changed.replace(start, end - start, text.left(room)));
}

void installAccessibleLineEdits()
{
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    QAccessible::installFactory(lineEditFactory);
    installSelectionReports();
}

} // namespace diapason

// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// For tests on real widgets: answers every modal message box as soon as it
// shows, and keeps what each one showed, so a test that makes the program
// open one neither hangs nor has to guess when it opened.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <vector>

namespace diapason::testing {

struct SeenBox
{
    QString title;
    QString text;
    Qt::TextFormat format;
    QMessageBox::Icon icon;
    int buttonCount;
    bool hasOk;
    Qt::WindowModality modality;
    QWidget* parent;
};

class ModalBoxCloser
{
public:
    ModalBoxCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answerActiveBox(); });
        m_timer.start();
    }

    const std::vector<SeenBox>& seen() const { return m_seen; }

private:
    void answerActiveBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        m_seen.push_back({box->windowTitle(), box->text(), box->textFormat(), box->icon(),
                          static_cast<int>(box->buttons().size()), ok != nullptr,
                          box->windowModality(), box->parentWidget()});
        if (ok != nullptr) {
            ok->click();
        } else {
            box->reject();
        }
    }

    QTimer m_timer;
    std::vector<SeenBox> m_seen;
};

} // namespace diapason::testing

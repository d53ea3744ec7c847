// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window layer: MainForm builds the controls with their design places,
// texts, colours and pictures, sets the Tab order and hands each toolkit
// signal to the window's logic (app/formlogic.h) as the design's event of the
// control. It decides nothing itself: every reaction to an event, the texts
// the controls open with and what a close does live in app/ and core/.

#include "formlogic.h"
#include "notes.h"

#include <QSvgRenderer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace diapason {

class Converter;
class ReportingToneOutput;

// The window, by the design's name.
class MainForm final : public QWidget
{
    Q_OBJECT

public:
    // The conversions and the presets follow the reference pitch (A4 = 440 Hz
    // by default), and the title says it when it is another.
    explicit MainForm(ReportingToneOutput& tone, ReferencePitch reference = ReferencePitch(),
                      QWidget* parent = nullptr);
    ~MainForm() override;

    // For the window's tests, which check the guard after Load.
    const Converter& converter() const;

    // Input of the window's own (a menu's choice): delivered now, or later
    // in its turn (FormLogic::takeNow).
    bool takeNow(Input input, std::function<void()> later);
    // Whether a tone sounds, or input waits for one.
    bool holding() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Logic;

    void buildControls();
    void forwardEvents();
    // One of the controls that buildControls made from the design.
    template <typename W>
    W* built(std::string_view name) const;

    QSvgRenderer m_background;

    // Each control's member is m_ and the design's name of the control
    // (txtNote, chkboucle, Label2 as m_label2, Timer1 as m_timer1).

    QLineEdit* m_txtNote = nullptr;
    QPushButton* m_cmdNoteToFreq = nullptr;
    QLabel* m_labelNote = nullptr;
    QLabel* m_labelFreq = nullptr;
    QLabel* m_label2 = nullptr;
    QCheckBox* m_chkBemol = nullptr;
    QLineEdit* m_txtFreq = nullptr;
    QPushButton* m_cmdFreqToNote = nullptr;
    QPushButton* m_cmdBeep = nullptr;
    QPushButton* m_chkboucle = nullptr;
    QButtonGroup* m_optNote = nullptr;
    QTimer* m_timer1 = nullptr;

    std::unique_ptr<Logic> m_logic;
};

} // namespace diapason

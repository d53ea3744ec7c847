// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The timbre's choice in the Qt window: a context menu of two radio items,
// "Son pur" and "Son riche", the one in force checked, on the controls that
// sound (the loudspeaker and the loop toggle). It opens by the right button,
// the Menu key and Shift+F10; the window itself gains nothing else.

#include <functional>

class QWidget;

namespace diapason {

class MainForm;
class TimbreChoice;

// Runs a choice now, or in its turn once the tone that sounds has ended.
using InTurn = std::function<void(std::function<void()>)>;

// The menu on one control; the choice outlives the control.
void addTimbreMenu(QWidget& control, TimbreChoice& choice, InTurn inTurn);

// The menu on the window's loudspeaker (cmdBeep) and loop toggle (chkboucle),
// its choice taken in its turn as the window's other input is.
void addTimbreMenus(MainForm& window, TimbreChoice& choice);

} // namespace diapason

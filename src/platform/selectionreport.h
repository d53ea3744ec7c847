// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace diapason {

// A text box's selection events, passed on to the screen reader only when
// they tell it something. Qt raises one whenever the box's selection signal
// fires, which it does also when nothing changed (a select-all of an empty
// box, Shift+End at the end); and a box that Tab selects whole as the focus
// arrives deselects itself as the focus leaves, which a screen reader
// announces as "Text unselected" on a box the user selected nothing in.
// Such events are dropped; every other event goes on as Qt sent it. Seen on
// Qt 6.4; it goes with the first Qt whose QLineEdit raises the event only
// for a change (AccessibleLineEditTest.SelectionEventsTellWhatTheUserDid
// passes without the filter).
void installSelectionReports();

} // namespace diapason

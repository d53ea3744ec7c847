// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A screen reader's text questions with their ranges bounded to the boxes'
// texts before Qt's accessibility bridge sees them.
//
// Qt 6.4's bridge answers Text.GetRangeExtents by asking the box for the
// rectangle of every offset from the range's start to its end, one by one,
// whatever the text's length: a range to 2^31 - 1 never ends (the int offset
// wraps around), and ten million offsets hold the window a fifth of a second.
// Its EditableText.InsertText pads the text to the length the caller gives,
// with characters nobody wrote. Neither reaches the box's accessible
// interface with the range before the loop or the padding, so the mend comes
// before the bridge: every D-Bus message the process receives passes a
// libdbus filter of ours first, which hands the bridge, for those two calls,
// the same call with its range or length clamped (textranges.h). Everything
// else is handed on untouched.
//
// QtDBus receives through libdbus filters (dbus_connection_add_filter, linked
// from libdbus-1 on Debian); this program defines that function and its
// dbus_connection_remove_filter counterpart, exported from the executable so
// that every library's calls reach them first (ELF symbol interposition), and
// they wrap each filter added in one that bounds the ranges, then call
// libdbus's own (dlsym RTLD_NEXT). Should the libraries ever call libdbus
// otherwise, nothing is wrapped and the bridge's own answers come through:
// the screen reader tests then hang and fail.
//
// It can go once the bridge bounds these ranges itself: not so in Qt 6.4
// (Debian 12), nor in the later Qt 6 sources of the bridge seen so far.

namespace diapason {

// Whether the filters of this process are wrapped: the bridge's bounding is
// in place.
bool screenReaderRangesBounded();

// A box's text has this many UTF-16 units: ranges are bounded to the longest
// text a box has held. Called on the window's thread, for every text a box
// takes, before a screen reader can ask about it.
void noteBoxTextLength(long long length);

} // namespace diapason

// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// libpulse, opened at the first tone rather than when the program starts.
//
// Linked, libpulse brings some twenty libraries into every start (sound file
// codecs, systemd, an OpenMP runtime), all bound at load time: a millisecond of
// start-up and 1 MiB of memory for a program that may never make a sound. So
// the tone output reaches it through this table, filled once with dlsym. The
// names are our own: nothing here stands in for libpulse's, so a target that
// links libpulse, or exports its symbols, is unaffected. A function the tone
// output starts to use needs its line in DIAPASON_PULSE_FUNCTIONS.

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <string>

namespace diapason {

// Each line: our name, libpulse's.
#define DIAPASON_PULSE_FUNCTIONS(X)                                                                \
    X(mainloopNew, pa_threaded_mainloop_new)                                                       \
    X(mainloopFree, pa_threaded_mainloop_free)                                                     \
    X(mainloopStart, pa_threaded_mainloop_start)                                                   \
    X(mainloopStop, pa_threaded_mainloop_stop)                                                     \
    X(mainloopLock, pa_threaded_mainloop_lock)                                                     \
    X(mainloopUnlock, pa_threaded_mainloop_unlock)                                                 \
    X(mainloopWait, pa_threaded_mainloop_wait)                                                     \
    X(mainloopSignal, pa_threaded_mainloop_signal)                                                 \
    X(mainloopApi, pa_threaded_mainloop_get_api)                                                   \
    X(clockNow, pa_rtclock_now)                                                                    \
    X(errorText, pa_strerror)                                                                      \
    X(propertiesNew, pa_proplist_new)                                                              \
    X(propertiesFree, pa_proplist_free)                                                            \
    X(propertiesSet, pa_proplist_sets)                                                             \
    X(contextNew, pa_context_new_with_proplist)                                                    \
    X(contextUnref, pa_context_unref)                                                              \
    X(contextOnState, pa_context_set_state_callback)                                               \
    X(contextState, pa_context_get_state)                                                          \
    X(contextError, pa_context_errno)                                                              \
    X(contextConnect, pa_context_connect)                                                          \
    X(contextDisconnect, pa_context_disconnect)                                                    \
    X(contextServerInfo, pa_context_get_server_info)                                               \
    X(timerNew, pa_context_rttime_new)                                                             \
    X(timerRestart, pa_context_rttime_restart)                                                     \
    X(operationUnref, pa_operation_unref)                                                          \
    X(operationCancel, pa_operation_cancel)                                                        \
    X(streamNew, pa_stream_new_with_proplist)                                                      \
    X(streamUnref, pa_stream_unref)                                                                \
    X(streamState, pa_stream_get_state)                                                            \
    X(streamOnState, pa_stream_set_state_callback)                                                 \
    X(streamConnect, pa_stream_connect_playback)                                                   \
    X(streamDisconnect, pa_stream_disconnect)                                                      \
    X(streamBufferAttributes, pa_stream_get_buffer_attr)                                           \
    X(streamWrite, pa_stream_write)                                                                \
    X(streamUpdateTiming, pa_stream_update_timing_info)                                            \
    X(streamTiming, pa_stream_get_timing_info)                                                     \
    X(streamCork, pa_stream_cork)                                                                  \
    X(streamSetBufferAttributes, pa_stream_set_buffer_attr)

struct PulseFunctions
{
#define DIAPASON_PULSE_FIELD(ours, theirs) decltype(&::theirs) ours = nullptr;
    DIAPASON_PULSE_FUNCTIONS(DIAPASON_PULSE_FIELD)
#undef DIAPASON_PULSE_FIELD
};

// The table of the library of that name (a name for dlopen), filled at the
// first call that finds the library and every function in it, and the same
// table from then on. When the library or one of its functions is missing:
// nullptr and why, and the next call looks again, so that a library
// installed while the program runs is taken up.
const PulseFunctions* loadPulseFunctions(const std::string& library, std::string* whyNot);

} // namespace diapason

// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// libpulse, opened at the first tone rather than when the program starts.
//
// Linked, libpulse brings some twenty libraries into every start (sound file
// codecs, systemd, an OpenMP runtime), all bound at load time: a millisecond of
// start-up and 1 MiB of memory in bench/run for a program that may never make
// a sound. These definitions stand in for the functions tone_pulse.cpp calls;
// each looks its namesake up in the library once. Without the library, each
// fails as libpulse itself reports a failure, and the tone output is silence
// of the same length, as with no server. A libpulse function that the tone
// output starts to use needs its line here: the link says so.

#include <ctime>
#include <dlfcn.h>
#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

namespace {

void* library()
{
    // Local: its symbols stay out of the way of anything else in the process.
    static void* const handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <class Function>
Function* find(const char* name)
{
    void* const handle = library();
    return handle == nullptr ? nullptr : reinterpret_cast<Function*>(dlsym(handle, name));
}

// pa_rtclock_now's clock, for when the library is missing.
pa_usec_t monotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<pa_usec_t>(now.tv_sec) * 1'000'000U +
           static_cast<pa_usec_t>(now.tv_nsec) / 1'000U;
}

} // namespace

#define DIAPASON_PULSE_CALL(name, args, failed)                                                    \
    static auto* const function = find<decltype(name)>(#name);                                     \
    if (function == nullptr) {                                                                     \
        return failed;                                                                             \
    }                                                                                              \
    return function args

extern "C" {

pa_threaded_mainloop* pa_threaded_mainloop_new(void)
{
    DIAPASON_PULSE_CALL(pa_threaded_mainloop_new, (), nullptr);
}

void pa_threaded_mainloop_free(pa_threaded_mainloop* m)
{
    DIAPASON_PULSE_CALL(pa_threaded_mainloop_free, (m), );
}

int pa_threaded_mainloop_start(pa_threaded_mainloop* m)
{
    DIAPASON_PULSE_CALL(pa_threaded_mainloop_start, (m), -1);
}

void pa_threaded_mainloop_stop(pa_threaded_mainloop* m)
{
    DIAPASON_PULSE_CALL(pa_threaded_mainloop_stop, (m), );
}

void pa_threaded_mainloop_lock(pa_threaded_mainloop* m)
{
    DIAPASON_PULSE_CALL(pa_threaded_mainloop_lock, (m), );
}

void pa_threaded_mainloop_unlock(pa_threaded_mainloop* m)
{
    DIAPASON_PULSE_CALL(pa_threaded_mainloop_unlock, (m), );
}

void pa_threaded_mainloop_wait(pa_threaded_mainloop* m)
{
    DIAPASON_PULSE_CALL(pa_threaded_mainloop_wait, (m), );
}

void pa_threaded_mainloop_signal(pa_threaded_mainloop* m, int wait_for_accept)
{
    DIAPASON_PULSE_CALL(pa_threaded_mainloop_signal, (m, wait_for_accept), );
}

pa_mainloop_api* pa_threaded_mainloop_get_api(pa_threaded_mainloop* m)
{
    DIAPASON_PULSE_CALL(pa_threaded_mainloop_get_api, (m), nullptr);
}

pa_usec_t pa_rtclock_now(void) { DIAPASON_PULSE_CALL(pa_rtclock_now, (), monotonicMicroseconds()); }

pa_context* pa_context_new_with_proplist(pa_mainloop_api* mainloop, const char* name,
                                         const pa_proplist* proplist)
{
    DIAPASON_PULSE_CALL(pa_context_new_with_proplist, (mainloop, name, proplist), nullptr);
}

pa_proplist* pa_proplist_new(void) { DIAPASON_PULSE_CALL(pa_proplist_new, (), nullptr); }

void pa_proplist_free(pa_proplist* p) { DIAPASON_PULSE_CALL(pa_proplist_free, (p), ); }

int pa_proplist_sets(pa_proplist* p, const char* key, const char* value)
{
    DIAPASON_PULSE_CALL(pa_proplist_sets, (p, key, value), -1);
}

void pa_context_unref(pa_context* c) { DIAPASON_PULSE_CALL(pa_context_unref, (c), ); }

void pa_context_set_state_callback(pa_context* c, pa_context_notify_cb_t cb, void* userdata)
{
    DIAPASON_PULSE_CALL(pa_context_set_state_callback, (c, cb, userdata), );
}

pa_context_state_t pa_context_get_state(const pa_context* c)
{
    DIAPASON_PULSE_CALL(pa_context_get_state, (c), PA_CONTEXT_FAILED);
}

int pa_context_connect(pa_context* c, const char* server, pa_context_flags_t flags,
                       const pa_spawn_api* api)
{
    DIAPASON_PULSE_CALL(pa_context_connect, (c, server, flags, api), -1);
}

void pa_context_disconnect(pa_context* c) { DIAPASON_PULSE_CALL(pa_context_disconnect, (c), ); }

pa_time_event* pa_context_rttime_new(const pa_context* c, pa_usec_t usec, pa_time_event_cb_t cb,
                                     void* userdata)
{
    DIAPASON_PULSE_CALL(pa_context_rttime_new, (c, usec, cb, userdata), nullptr);
}

void pa_context_rttime_restart(const pa_context* c, pa_time_event* e, pa_usec_t usec)
{
    DIAPASON_PULSE_CALL(pa_context_rttime_restart, (c, e, usec), );
}

void pa_operation_unref(pa_operation* o) { DIAPASON_PULSE_CALL(pa_operation_unref, (o), ); }

void pa_operation_cancel(pa_operation* o) { DIAPASON_PULSE_CALL(pa_operation_cancel, (o), ); }

pa_stream* pa_stream_new_with_proplist(pa_context* c, const char* name, const pa_sample_spec* ss,
                                       const pa_channel_map* map, pa_proplist* p)
{
    DIAPASON_PULSE_CALL(pa_stream_new_with_proplist, (c, name, ss, map, p), nullptr);
}

void pa_stream_unref(pa_stream* s) { DIAPASON_PULSE_CALL(pa_stream_unref, (s), ); }

pa_stream_state_t pa_stream_get_state(const pa_stream* p)
{
    DIAPASON_PULSE_CALL(pa_stream_get_state, (p), PA_STREAM_FAILED);
}

void pa_stream_set_state_callback(pa_stream* s, pa_stream_notify_cb_t cb, void* userdata)
{
    DIAPASON_PULSE_CALL(pa_stream_set_state_callback, (s, cb, userdata), );
}

int pa_stream_connect_playback(pa_stream* s, const char* dev, const pa_buffer_attr* attr,
                               pa_stream_flags_t flags, const pa_cvolume* volume,
                               pa_stream* sync_stream)
{
    DIAPASON_PULSE_CALL(pa_stream_connect_playback, (s, dev, attr, flags, volume, sync_stream), -1);
}

int pa_stream_disconnect(pa_stream* s) { DIAPASON_PULSE_CALL(pa_stream_disconnect, (s), -1); }

int pa_stream_write(pa_stream* p, const void* data, size_t nbytes, pa_free_cb_t free_cb,
                    int64_t offset, pa_seek_mode_t seek)
{
    DIAPASON_PULSE_CALL(pa_stream_write, (p, data, nbytes, free_cb, offset, seek), -1);
}

pa_operation* pa_stream_drain(pa_stream* s, pa_stream_success_cb_t cb, void* userdata)
{
    DIAPASON_PULSE_CALL(pa_stream_drain, (s, cb, userdata), nullptr);
}

pa_operation* pa_stream_update_timing_info(pa_stream* p, pa_stream_success_cb_t cb, void* userdata)
{
    DIAPASON_PULSE_CALL(pa_stream_update_timing_info, (p, cb, userdata), nullptr);
}

pa_operation* pa_stream_cork(pa_stream* s, int b, pa_stream_success_cb_t cb, void* userdata)
{
    DIAPASON_PULSE_CALL(pa_stream_cork, (s, b, cb, userdata), nullptr);
}

} // extern "C"
extern "C" const pa_timing_info* pa_stream_get_timing_info(pa_stream* s)
{
    DIAPASON_PULSE_CALL(pa_stream_get_timing_info, (s), nullptr);
}

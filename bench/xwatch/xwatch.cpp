// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The X side of the window benchmarks: times on the same clock as the rest of
// bench/run (CLOCK_MONOTONIC, nanoseconds), taken from X events as they arrive
// rather than by polling the screen.
//
//   xwatch launch PROGRAM [ARG...]
//     Starts PROGRAM and prints, once its window has been drawn,
//       pid=P window=W exec=T0 mapped=T1 painted=T2 cpu=C
//     T0 just before exec, T1 when the server maps PROGRAM's top-level window,
//     T2 at the first drawing into it (a DAMAGE report), C the processor time
//     PROGRAM had used by then, all its threads. PROGRAM keeps running, its
//     output going to our standard error; xwatch ends with it.
//
//   xwatch keys WINDOW
//     Prints "ready", then one line "press KEYCODE T" per key press and
//     "release KEYCODE T" per key release that WINDOW receives, until its
//     standard input closes.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kLaunchTimeoutNs = 30'000'000'000;

std::int64_t now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int fail(const char* what)
{
    std::fprintf(stderr, "xwatch: %s\n", what);
    return 1;
}

// Waits for X events or, when watchInput, for the end of standard input.
// Returns false on timeout or when the input has ended.
bool waitForEvent(Display* display, std::int64_t deadline, bool watchInput)
{
    while (XPending(display) == 0) {
        const std::int64_t left = deadline - now();
        if (left <= 0) {
            return false;
        }
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const int count = poll(fds, watchInput ? 2 : 1, static_cast<int>(left / 1'000'000) + 1);
        if (count < 0 && errno != EINTR) {
            return false;
        }
        if (watchInput && fds[1].revents != 0) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                return false;
            }
        }
    }
    return true;
}

// Qt, like every toolkit that follows the EWMH, names the process behind a window.
long windowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_CARDINAL && format == 32 && items == 1) {
            pid = *reinterpret_cast<long*>(data);
        }
        XFree(data);
    }
    return pid;
}

// The sum over the threads of the time they have run, to the nanosecond:
// unlike utime and stime, which count whole clock ticks.
long long cpuTime(pid_t pid)
{
    long long total = 0;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long ran = 0;
        if (schedstat >> ran) {
            total += ran;
        }
    }
    return total;
}

int launch(Display* display, char** argv)
{
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        return fail("the X server has no DAMAGE extension");
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const std::int64_t execAt = now();
    const pid_t pid = fork();
    if (pid < 0) {
        return fail("fork failed");
    }
    if (pid == 0) {
        // Our standard output carries the one result line.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[0], argv);
        std::fprintf(stderr, "xwatch: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }

    // Every new top-level window is watched for drawing from its creation on,
    // before it can be mapped and painted; only the program's own counts.
    std::map<Window, Damage> damages;
    Window window = None;
    std::int64_t mappedAt = 0;
    std::int64_t paintedAt = 0;
    long long cpuAtPaint = 0;
    const std::int64_t deadline = execAt + kLaunchTimeoutNs;
    while (paintedAt == 0) {
        if (!waitForEvent(display, deadline, false)) {
            return fail("the program's window was not mapped and drawn in time");
        }
        XEvent event;
        XNextEvent(display, &event);
        const std::int64_t at = now();
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            const Window created = event.xcreatewindow.window;
            damages[created] = XDamageCreate(display, created, XDamageReportNonEmpty);
            XFlush(display);
        } else if (event.type == MapNotify && event.xmap.event == root && window == None &&
                   !event.xmap.override_redirect && windowPid(display, event.xmap.window) == pid) {
            window = event.xmap.window;
            mappedAt = at;
        } else if (event.type == damageEvent + XDamageNotify) {
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (notify.drawable == window && window != None) {
                paintedAt = at;
                cpuAtPaint = cpuTime(pid);
            } else {
                // Drawing before the map, or into another window: report the
                // next drawing again.
                XDamageSubtract(display, notify.damage, None, None);
            }
        }
    }
    for (const auto& [watched, damage] : damages) {
        XDamageDestroy(display, damage);
    }
    XSync(display, False);
    std::printf("pid=%ld window=%lu exec=%lld mapped=%lld painted=%lld cpu=%lld\n",
                static_cast<long>(pid), window, static_cast<long long>(execAt),
                static_cast<long long>(mappedAt), static_cast<long long>(paintedAt), cpuAtPaint);
    std::fflush(stdout);
    XCloseDisplay(display);
    // Stays the program's parent, so that it is reaped when it ends.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::exit(0);
}

int keys(Display* display, const char* windowText)
{
    const Window window = std::strtoul(windowText, nullptr, 0);
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    while (waitForEvent(display, INT64_MAX, true)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress || event.type == KeyRelease) {
            std::printf("%s %u %lld\n", event.type == KeyPress ? "press" : "release",
                        event.xkey.keycode, static_cast<long long>(now()));
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: xwatch launch PROGRAM [ARG...] | xwatch keys WINDOW\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return fail("cannot open the display");
    }
    // The program started by launch opens a connection of its own.
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    const std::string command = argv[1];
    int status = 2;
    if (command == "launch") {
        status = launch(display, argv + 2);
    } else if (command == "keys") {
        status = keys(display, argv[2]);
    } else {
        std::fprintf(stderr, "xwatch: unknown command %s\n", argv[1]);
    }
    XCloseDisplay(display);
    return status;
}

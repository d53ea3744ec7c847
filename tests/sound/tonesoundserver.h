// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Real sound-server parts for the tone tests and the tone benchmark: a private
// PulseAudio or PipeWire server with one null sink, and a recording of what
// reaches it. Everything started here is stopped by the destructors, failures
// included.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace diapason::testing {

using Clock = std::chrono::steady_clock;

// One child process, killed and reaped when this goes (it also dies with us).
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // stdoutFd -1 sends standard output to the log file, like standard error.
    // An empty directory: the child runs in ours.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& logPath, int stdoutFd, std::string* error,
               const std::string& directory = {});
    bool running();
    void signal(int signalNumber) const;
    // Exit status, or -1 when it had to be killed at the deadline.
    int waitUntil(Clock::time_point deadline);
    void stop();

private:
    pid_t m_pid = -1;
};

enum class SoundServerKind {
    PulseAudio,
    PipeWire,
};

const char* soundServerName(SoundServerKind kind);

// A sound server in a runtime directory of its own under a fresh temporary
// directory, so it works the same as root (CI) and as a user, next to any
// server already running. PulseAudio: `pulseaudio` with module-null-sink (48 kHz
// mono) and module-native-protocol-unix. PipeWire: a session bus, `pipewire`,
// `wireplumber` with the machine's devices left alone, and `pipewire-pulse`,
// the null sink loaded through pactl. Their commands and settings are
// tests/support/sound_servers.ini, which the end-to-end tests' desktop reads
// too. What the tone output talks to (the Pulse server: pulseaudio or
// pipewire-pulse) is what kill, freeze and thaw act on.
class PrivateSoundServer
{
public:
    explicit PrivateSoundServer(SoundServerKind kind = SoundServerKind::PulseAudio);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    SoundServerKind kind() const { return m_kind; }
    // Starts what is not running and waits until the null sink is the
    // default one.
    bool start(std::string* error);
    void kill();
    void freeze() const;
    void thaw() const;
    // PipeWire: stops or resumes the graph itself (`pipewire`), its Pulse
    // server answering all along.
    void stopGraph(bool stopped) const;
    // PipeWire: forces the graph's quantum in frames (0 lifts it); waits
    // until the graph runs at it.
    bool forceQuantum(int frames, std::string* error) const;
    // The quantum the graph runs at, in frames (PipeWire), 0 when unknown.
    int graphQuantum() const;

    std::string address() const { return "unix:" + m_socket; }
    std::string monitorName() const;
    std::string log() const;
    // Runs pactl on the server; its standard output, empty when it failed.
    std::string pactl(const std::vector<std::string>& arguments) const;
    std::string directory() const { return m_dir; }
    // What a client of this server needs in its environment.
    std::vector<std::string> clientEnvironment() const;
    // What the server's own tools need in theirs (pw-profiler, pw-metadata).
    std::vector<std::string> serverEnvironment() const;
    // Points this process's own sound clients at the server (or at its socket
    // while the server is not running).
    void useInThisProcess() const;

private:
    bool startPulseAudio(std::string* error);
    bool startPipeWire(std::string* error);
    bool waitForPulseServer(Clock::time_point deadline, std::string* error);
    // Runs a tool with the server's environment; its standard output, empty
    // when it failed.
    std::string run(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment) const;

    SoundServerKind m_kind;
    std::string m_dir;
    std::string m_socket;
    ChildProcess m_bus;
    ChildProcess m_pipewire;
    ChildProcess m_sessionManager;
    // pulseaudio, or pipewire-pulse.
    ChildProcess m_daemon;
};

// `parec` on the null sink's monitor, read as it arrives: 48 kHz mono s16.
// On PipeWire the graph's own profiler runs beside it, so that a gap in the
// recording can be set against the cycles the graph ran late.
class MonitorRecording
{
public:
    MonitorRecording() = default;
    ~MonitorRecording() { stop(); }
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    // Starts recording and waits until the monitor's audio flows.
    bool start(const PrivateSoundServer& server, std::string* error);
    void stop();

    std::vector<std::int16_t> samples() const;
    // Waits until done(samples so far) holds; false when the timeout ran out first.
    bool waitFor(const std::function<bool(std::span<const std::int16_t>)>& done,
                 Clock::duration timeout) const;
    // When the read that brought this frame returned.
    Clock::time_point arrivalOf(std::int64_t frame) const;
    // PipeWire: the cycles the graph ran late since the recording began, as
    // its profiler logged them (graphprofile.h); the profiler stops. Empty
    // on PulseAudio.
    std::string graphReport();

private:
    struct Arrival
    {
        std::int64_t endFrame;
        Clock::time_point at;
    };
    void readLoop(int fd);

    ChildProcess m_parec;
    ChildProcess m_profiler;
    std::string m_profilerDir;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::int16_t> m_samples;
    std::vector<Arrival> m_arrivals;
    bool m_ended = false;
};

} // namespace diapason::testing

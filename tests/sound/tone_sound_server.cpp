// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tone_sound_server.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace diapason::testing {

namespace {

using namespace std::chrono_literals;

// Runs a PulseAudio server of the test's own in a temporary directory and records what it plays.
// Server, pactl and parec are all started, polled and killed through the same fork-and-exec
// wrapper. The server must be answering before a recording starts on it; parec then writes the
// monitor's samples into a pipe, which a reader thread decodes into a buffer shared under a mutex.
// Waiting callers are woken at each arrival and judge the whole buffer so far.
constexpr auto kStartTimeout = 15s;
constexpr auto kPollPause = 10ms;

// Searches the test's own PATH, not the one handed to the child, because execve does no search
// itself. Empty entries are skipped, and an empty result means not found.
std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pointers lead into the given strings, so that vector must outlive the result and stay
// unchanged. The closing null is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

} // namespace

// True means only that the fork worked: a failed execve shows up later as exit status 127. Any
// earlier child is killed first, argv must not be empty, and a negative stdoutFd sends standard
// output to the log along with standard error.
bool ChildProcess::start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, const std::string& logPath,
                         int stdoutFd, std::string* error)
{
    stop();
    const std::string program = findOnPath(argv.at(0));
    if (program.empty()) {
        *error = argv[0] + " is not installed (scripts/deps installs it)";
        return false;
    }
    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls, as other threads may hold locks.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment;
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(env);
    // Taken before the fork so the child can tell whether its parent died before the death signal
    // was armed; in that case the signal would never come.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // Dies with the test, also when the test itself crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(stdoutFd >= 0 ? stdoutFd : log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        // The duplicates on 0 to 2 stay open across execve, so the originals can go. The
        // comparison spares a descriptor that open itself placed on one of those numbers.
        for (const int fd : {log, devNull}) {
            if (fd > STDERR_FILENO) {
                ::close(fd);
            }
        }
        ::execve(program.c_str(), argp.data(), envp.data());
        ::_exit(127);
    }
    m_pid = pid;
    return true;
}

// Also reaps a child that has ended, so its exit status is gone afterwards and a later waitUntil
// returns -1.
bool ChildProcess::running()
{
    if (m_pid <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

// The guard matters: kill with pid 0 or -1 would signal the test's own process group or every
// process it may reach.
void ChildProcess::signal(int signalNumber) const
{
    if (m_pid > 0) {
        ::kill(m_pid, signalNumber);
    }
}

// Polls without blocking so the deadline can be kept. Gives the exit status, or 128 plus the
// signal number (137 for SIGKILL); -1 means there was no child, or that it overran and was killed
// here.
int ChildProcess::waitUntil(Clock::time_point deadline)
{
    while (m_pid > 0) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() >= deadline) {
            stop();
            return -1;
        }
        std::this_thread::sleep_for(kPollPause);
    }
    return -1;
}

void ChildProcess::stop()
{
    if (m_pid <= 0) {
        return;
    }
    // SIGKILL also ends a stopped process.
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // Waits for the killed child so that no zombie remains and its descriptors are closed on
    // return; an interrupted wait is tried again.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

PrivateSoundServer::PrivateSoundServer()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/diapason-sound-XXXXXX";
    // mkdtemp writes the chosen name into the pattern itself. On failure m_dir stays empty, which
    // start reports and the destructor takes as nothing to remove.
    if (::mkdtemp(pattern.data()) != nullptr) {
        m_dir = pattern;
        for (const char* sub : {"/run", "/home", "/state"}) {
            ::mkdir((m_dir + sub).c_str(), 0700);
        }
    }
    m_socket = m_dir + "/run/native";
}

PrivateSoundServer::~PrivateSoundServer()
{
    // The daemon must be gone before its directory is removed, or it could still be writing there.
    kill();
    ::unsetenv("PULSE_SERVER");
    ::unsetenv("PULSE_CLIENTCONFIG");
    ::unsetenv("PULSE_COOKIE");
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

bool PrivateSoundServer::start(std::string* error)
{
    if (m_dir.empty()) {
        *error = "could not make a temporary directory";
        return false;
    }
    // A clean environment: no display or session bus to reach for (it would
    // start a bus daemon of its own), no user configuration or state. The
    // warning pulseaudio gives as root is only a warning outside --system.
    const std::vector<std::string> environment = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "LANG=C",
        "HOME=" + m_dir + "/home",
        "XDG_RUNTIME_DIR=" + m_dir + "/run",
        "XDG_CONFIG_HOME=" + m_dir + "/home/.config",
        "XDG_STATE_HOME=" + m_dir + "/state",
        "PULSE_RUNTIME_PATH=" + m_dir + "/run/pulse",
        "PULSE_STATE_PATH=" + m_dir + "/state",
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + m_dir + "/no-bus",
        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + m_dir + "/no-bus",
    };
    // No rewinds on the null sink: when a stream starts after silence the
    // server rewinds the sink to play it sooner, but the monitor has already
    // handed out the silence it replaces, and the tone's first milliseconds
    // would be missing from the recording.
    const std::vector<std::string> argv = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--disable-shm",
        "--use-pid-file=no",
        "--system=no",
        "--high-priority=no",
        "--realtime=no",
        "--no-cpu-limit",
        "--log-target=stderr",
        "-L",
        "module-null-sink sink_name=diapason_test rate=48000 channels=1 format=s16le norewinds=1",
        "-L",
        "module-native-protocol-unix auth-anonymous=1 socket=" + m_socket,
    };
    if (!m_daemon.start(argv, environment, m_dir + "/pulseaudio.log", -1, error)) {
        return false;
    }
    const Clock::time_point deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        // A daemon that has already exited is reported at once with its log, instead of using up
        // the whole deadline.
        if (!m_daemon.running()) {
            *error = "pulseaudio exited:\n" + log();
            return false;
        }
        ChildProcess pactl;
        // The socket's file alone proves nothing, as a killed daemon can leave one behind; only a
        // pactl that exits with 0 shows that the server answers.
        if (::access(m_socket.c_str(), F_OK) == 0 &&
            pactl.start({"pactl", "info"}, clientEnvironment(), m_dir + "/pactl.log", -1, error) &&
            pactl.waitUntil(std::min(deadline, Clock::now() + 5s)) == 0) {
            return true;
        }
        std::this_thread::sleep_for(kPollPause);
    }
    *error =
        "pulseaudio did not answer within the deadline:\n" + log() + readFile(m_dir + "/pactl.log");
    m_daemon.stop();
    return false;
}

// Works on a frozen server too, and keeps the directory, so start can be called again with the
// same socket path.
void PrivateSoundServer::kill() { m_daemon.stop(); }

// SIGSTOP cannot be caught: clients' connections stay open but get no answer until thaw.
void PrivateSoundServer::freeze() const { m_daemon.signal(SIGSTOP); }

void PrivateSoundServer::thaw() const { m_daemon.signal(SIGCONT); }

std::string PrivateSoundServer::log() const { return readFile(m_dir + "/pulseaudio.log"); }

// The output goes to a file rather than a pipe, so nobody has to drain it while pactl runs. Any
// failure, a non-zero exit or more than five seconds gives an empty string.
std::string PrivateSoundServer::pactl(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> argv = {"pactl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string outputPath = m_dir + "/pactl.out";
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        return {};
    }
    ChildProcess child;
    std::string error;
    const bool started = child.start(argv, clientEnvironment(), m_dir + "/pactl.log", out, &error);
    ::close(out);
    if (!started || child.waitUntil(Clock::now() + 5s) != 0) {
        return {};
    }
    return readFile(outputPath);
}

std::vector<std::string> PrivateSoundServer::clientEnvironment() const
{
    return {
        "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C",
        "HOME=" + m_dir + "/home",           "PULSE_SERVER=" + address(),
        "PULSE_CLIENTCONFIG=/dev/null",      "PULSE_COOKIE=" + m_dir + "/client-cookie",
    };
}

// Points client code in this process at the private server, with the same PULSE settings pactl and
// parec get. Call it before that code connects and while no other thread reads the environment;
// the destructor unsets the variables rather than restoring earlier values.
void PrivateSoundServer::useInThisProcess() const
{
    ::setenv("PULSE_SERVER", address().c_str(), 1);
    ::setenv("PULSE_CLIENTCONFIG", "/dev/null", 1);
    ::setenv("PULSE_COOKIE", (m_dir + "/client-cookie").c_str(), 1);
}

bool MonitorRecording::start(const PrivateSoundServer& server, std::string* error)
{
    // Joins a previous reader before the buffers are cleared, so old samples cannot land in the
    // new recording.
    stop();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_samples.clear();
        m_arrivals.clear();
        m_ended = false;
    }
    // A short fragment so that what is recorded arrives within milliseconds.
    const std::vector<std::string> argv = {"parec",
                                           "--raw",
                                           "--format=s16le",
                                           "--rate=48000",
                                           "--channels=1",
                                           "--latency-msec=5",
                                           "-d",
                                           server.monitorName()};
    const std::string logPath = server.directory() + "/parec.log";
    // The parent's copy of the write end is closed right after this, started or not; while it was
    // open the reader would never see end of file.
    const bool started = m_parec.start(argv, server.clientEnvironment(), logPath, fds[1], error);
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        return false;
    }
    // The reader owns the read end from here and closes it when its loop ends.
    m_reader = std::thread([this, fd = fds[0]] { readLoop(fd); });
    // The null sink renders silence all the time: once that arrives, nothing
    // played from now on can be missed.
    if (!waitFor([](std::span<const std::int16_t> s) { return s.size() >= 4800; }, 10s)) {
        *error = "parec recorded nothing:\n" + readFile(logPath) + server.log();
        stop();
        return false;
    }
    return true;
}

void MonitorRecording::stop()
{
    // Killing parec closes the pipe's last write end, which ends the reader's loop. Joining first
    // would wait forever while parec kept recording. The samples stay readable afterwards.
    m_parec.stop();
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

void MonitorRecording::readLoop(int fd)
{
    std::vector<std::uint8_t> buffer(4096);
    std::uint8_t carry = 0;
    bool hasCarry = false;
    for (;;) {
        // Reads without holding the mutex, so others can look at the samples while this blocks.
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        const Clock::time_point now = Clock::now();
        const std::lock_guard lock(m_mutex);
        std::size_t i = 0;
        const auto count = static_cast<std::size_t>(got);
        if (hasCarry) {
            // A read may split a sample: a carried low byte 0x38 and a first byte 0xFF make
            // 0xFF38, which is -200.
            m_samples.push_back(static_cast<std::int16_t>(carry | (buffer[0] << 8)));
            hasCarry = false;
            i = 1;
        }
        // Five bytes with nothing carried give two samples, and the fifth byte waits for the next
        // read.
        for (; i + 1 < count; i += 2) {
            m_samples.push_back(static_cast<std::int16_t>(buffer[i] | (buffer[i + 1] << 8)));
        }
        if (i < count) {
            carry = buffer[i];
            hasCarry = true;
        }
        // Stores the total so far, so the entries are in ascending order, as the search in
        // arrivalOf needs.
        m_arrivals.push_back({static_cast<std::int64_t>(m_samples.size()), now});
        m_changed.notify_all();
    }
    ::close(fd);
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

// Returns a copy, because the reader may reallocate the buffer as soon as the lock is released.
std::vector<std::int16_t> MonitorRecording::samples() const
{
    const std::lock_guard lock(m_mutex);
    return m_samples;
}

// The condition runs with the mutex held, so it must not call samples() or arrivalOf(), and its
// span is valid only during the call. It is checked first on what is already there, and a last
// time at the timeout.
bool MonitorRecording::waitFor(const std::function<bool(std::span<const std::int16_t>)>& done,
                               Clock::duration timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return done(m_samples); });
}

Clock::time_point MonitorRecording::arrivalOf(std::int64_t frame) const
{
    const std::lock_guard lock(m_mutex);
    // Finds the first read whose end lies beyond the frame. With ends at 100 and 250, frame 99
    // belongs to the first read, frame 100 to the second, and frame 250 has not arrived, which
    // gives the maximum time.
    const auto it = std::upper_bound(
        m_arrivals.begin(), m_arrivals.end(), frame,
        [](std::int64_t f, const Arrival& arrival) { return f < arrival.endFrame; });
    return it == m_arrivals.end() ? Clock::time_point::max() : it->at;
}

} // namespace diapason::testing

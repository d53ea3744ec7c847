// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonesoundserver.h"

#include "graphprofile.h"
#include "toneserverconfig.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace diapason::testing {

namespace {

using namespace std::chrono_literals;

// One budget for a whole start: startPipeWire() turns it into a single deadline shared by all its
// stages, so a slow early stage leaves less time for the later ones.
constexpr auto kStartTimeout = 15s;
constexpr auto kPollPause = 10ms;

// The search uses the test's own PATH, not the one in the environment given to the child. The
// first executable match wins, empty PATH entries are skipped, and an empty result means not
// found.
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

// A file that does not exist reads as an empty string, which lets callers poll for output that a
// tool has not written yet.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The session manager's files of sound_servers.ini, under its configuration
// directory.
bool writeSessionManagerFiles(const std::filesystem::path& configHome, std::string* error)
{
    const ServerConfig& config = ServerConfig::shared();
    for (const std::string& name : config.keys("wireplumber")) {
        const std::filesystem::path path = configHome / "wireplumber" / name;
        std::error_code ignored;
        // The error code can be dropped here: without the directory the stream below does not
        // open, and the check after writing reports that.
        std::filesystem::create_directories(path.parent_path(), ignored);
        std::ofstream out(path);
        for (const std::string& line : config.lines("wireplumber", name)) {
            out << line << '\n';
        }
        // Flushed explicitly because the stream's destructor would swallow a write error, such as
        // a full disk.
        if (!out.flush()) {
            *error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

// Builds the null-terminated array execve expects. The pointers borrow the strings' storage, so
// the vector must outlive the result and stay unchanged while it is used.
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

// True means only that the fork succeeded. A failing execve shows up later as exit status 127 from
// waitUntil(). An empty argv throws from at(). On Linux the parent-death signal is tied to the
// thread that forked, so call this from a thread that outlives the child.
bool ChildProcess::start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, const std::string& logPath,
                         int stdoutFd, std::string* error, const std::string& directory)
{
    // An earlier child is ended and reaped first; overwriting m_pid would lose the only handle on
    // it.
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
    // Taken before the fork so that the child has something to compare its parent with.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // Dies with the test, also when the test itself crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died between the fork and the prctl above, the death signal will never come.
        // The child has then been given another parent, so the ids differ and it leaves at once.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        // Append mode matters because several servers write to the same server.log: each write
        // goes to the end instead of over another process's lines.
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(stdoutFd >= 0 ? stdoutFd : log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        // The descriptors now live on as 0, 1 and 2, so the originals are surplus. The comparison
        // spares one that was itself opened as a standard stream, and skips a failed open's -1.
        for (const int fd : {log, devNull}) {
            if (fd > STDERR_FILENO) {
                ::close(fd);
            }
        }
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
            ::_exit(127);
        }
        ::execve(program.c_str(), argp.data(), envp.data());
        ::_exit(127);
    }
    m_pid = pid;
    return true;
}

// Not a pure query: when the child has ended, this reaps it and forgets its pid, so its exit
// status can no longer be had from waitUntil().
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

void ChildProcess::signal(int signalNumber) const
{
    // The guard is essential: kill() with pid -1 would signal every process the user may signal,
    // and 0 the test's own process group.
    if (m_pid > 0) {
        ::kill(m_pid, signalNumber);
    }
}

// Returns the child's exit status, or 128 plus the signal number when a signal ended it: SIGINT,
// number 2, gives 130. The result is -1 when there is no child or when the deadline passed, in
// which case the child has been killed.
int ChildProcess::waitUntil(Clock::time_point deadline)
{
    while (m_pid > 0) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Tested after waitpid, so a child that has already ended still yields its status even
        // when the deadline is in the past.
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
    // A signal can interrupt the wait; giving up then would leave a zombie behind. The wait is
    // short, since SIGKILL cannot be caught or ignored.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

const char* soundServerName(SoundServerKind kind)
{
    return kind == SoundServerKind::PipeWire ? "PipeWire" : "PulseAudio";
}

// Prepares directories and the socket path but starts no process. If the temporary directory
// cannot be made, m_dir stays empty and start() reports it.
PrivateSoundServer::PrivateSoundServer(SoundServerKind kind) : m_kind(kind)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/diapason-sound-XXXXXX";
    // mkdtemp replaces the X's in place, so afterwards pattern holds the real path.
    if (::mkdtemp(pattern.data()) != nullptr) {
        m_dir = pattern;
        for (const char* sub : {"/run", "/home", "/state"}) {
            ::mkdir((m_dir + sub).c_str(), 0700);
        }
    }
    // pipewire-pulse listens where a Pulse client looks by default.
    m_socket = m_dir + (kind == SoundServerKind::PipeWire ? "/run/pulse/native" : "/run/native");
}

PrivateSoundServer::~PrivateSoundServer()
{
    // The Pulse server first: it is a client of the others.
    m_daemon.stop();
    m_sessionManager.stop();
    m_pipewire.stop();
    m_bus.stop();
    ::unsetenv("PULSE_SERVER");
    ::unsetenv("PULSE_CLIENTCONFIG");
    ::unsetenv("PULSE_COOKIE");
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

std::vector<std::string> PrivateSoundServer::serverEnvironment() const
{
    // A clean environment: no display to reach for, no user configuration or
    // state. PulseAudio gets no session bus (it would start a bus daemon of its
    // own); PipeWire gets the private one started for it.
    const std::string bus =
        "unix:path=" + m_dir + (m_kind == SoundServerKind::PipeWire ? "/run/bus" : "/no-bus");
    // execve hands over exactly this list and nothing is inherited. XDG_RUNTIME_DIR decides where
    // pipewire and pipewire-pulse put their sockets, so it has to agree with the paths
    // startPipeWire() and m_socket wait for.
    return {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "LANG=C",
        "HOME=" + m_dir + "/home",
        "XDG_RUNTIME_DIR=" + m_dir + "/run",
        "XDG_CONFIG_HOME=" + m_dir + "/home/.config",
        "XDG_STATE_HOME=" + m_dir + "/state",
        "PULSE_RUNTIME_PATH=" + m_dir + "/run/pulse",
        "PULSE_STATE_PATH=" + m_dir + "/state",
        "DBUS_SESSION_BUS_ADDRESS=" + bus,
        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + m_dir + "/no-bus",
    };
}

bool PrivateSoundServer::start(std::string* error)
{
    if (m_dir.empty()) {
        *error = "could not make a temporary directory";
        return false;
    }
    // ServerConfig throws on a file or key it cannot read; here that becomes the same false and
    // error text as any other failed start.
    try {
        return m_kind == SoundServerKind::PipeWire ? startPipeWire(error) : startPulseAudio(error);
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
}

bool PrivateSoundServer::startPulseAudio(std::string* error)
{
    const std::vector<std::string> argv =
        ServerConfig::shared().expanded("pulseaudio", "command", {{"socket", m_socket}});
    if (!m_daemon.start(argv, serverEnvironment(), m_dir + "/server.log", -1, error)) {
        return false;
    }
    // A started process is not yet a listening one, so success is reported only once a client has
    // had an answer.
    if (!waitForPulseServer(Clock::now() + kStartTimeout, error)) {
        m_daemon.stop();
        return false;
    }
    return true;
}

// Starts only what is not running, in order of dependency: bus, pipewire, session manager, Pulse
// server. After kill(), another start() therefore brings back just pipewire-pulse and keeps the
// running graph.
bool PrivateSoundServer::startPipeWire(std::string* error)
{
    const std::vector<std::string> environment = serverEnvironment();
    const std::string log = m_dir + "/server.log";
    const Clock::time_point deadline = Clock::now() + kStartTimeout;
    if (!m_bus.running()) {
        const std::string bus = m_dir + "/run/bus";
        if (!m_bus.start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                          "--address=unix:path=" + bus},
                         environment, log, -1, error)) {
            return false;
        }
        // The socket file appearing is the sign that the bus is up. The process is checked in the
        // same loop so that an early exit fails at once instead of using up the deadline.
        while (::access(bus.c_str(), F_OK) != 0) {
            if (!m_bus.running() || Clock::now() >= deadline) {
                *error = "dbus-daemon did not start:\n" + this->log();
                return false;
            }
            std::this_thread::sleep_for(kPollPause);
        }
    }
    if (!m_pipewire.running()) {
        // Clients find pipewire through its socket: it comes first.
        if (!m_pipewire.start({"pipewire"}, environment, log, -1, error)) {
            return false;
        }
        while (::access((m_dir + "/run/pipewire-0").c_str(), F_OK) != 0) {
            if (!m_pipewire.running() || Clock::now() >= deadline) {
                *error = "pipewire did not start:\n" + this->log();
                return false;
            }
            std::this_thread::sleep_for(kPollPause);
        }
    }
    // The files are written before wireplumber starts, so that they are in place when it reads its
    // configuration.
    if (!m_sessionManager.running() &&
        (!writeSessionManagerFiles(m_dir + "/home/.config", error) ||
         !m_sessionManager.start({"wireplumber"}, environment, log, -1, error))) {
        return false;
    }
    // Remembered before the start below, after which running() could no longer tell a fresh server
    // from one that was already there.
    const bool restarted = !m_daemon.running();
    if (restarted && !m_daemon.start({"pipewire-pulse"}, environment, log, -1, error)) {
        return false;
    }
    if (!waitForPulseServer(deadline, error)) {
        return false;
    }
    // The null sink belongs to the Pulse server's modules: a restarted
    // pipewire-pulse needs it again.
    if (restarted) {
        // The configured value holds only pactl's arguments; pactl() adds the program name.
        // load-module prints the new module's index, so an empty answer means failure.
        if (pactl(ServerConfig::shared().expanded("pipewire", "null-sink")).empty()) {
            *error = "pactl load-module module-null-sink failed:\n" + this->log();
            return false;
        }
    }
    // wireplumber makes the default: wait until it has.
    const std::string sink = ServerConfig::shared().value("sink", "name");
    // The request is repeated because it may come before the session manager knows the sink.
    // set-default-sink prints nothing, so its result says nothing; only reading the default back
    // proves the change.
    while (Clock::now() < deadline) {
        pactl({"set-default-sink", sink});
        if (pactl({"get-default-sink"}) == sink + "\n") {
            return true;
        }
        std::this_thread::sleep_for(10 * kPollPause);
    }
    *error = "the null sink did not become the default:\n" + this->log();
    return false;
}

// Ready means that a real client, pactl info, gets an answer, not merely that the socket exists.
// The wait ends early when the daemon exits.
bool PrivateSoundServer::waitForPulseServer(Clock::time_point deadline, std::string* error)
{
    while (Clock::now() < deadline) {
        if (!m_daemon.running()) {
            *error = "the sound server exited:\n" + log();
            return false;
        }
        // The conditions run from cheap to costly: no client is launched before the socket exists.
        // Each attempt gets at most five seconds, and never more than the deadline leaves, so one
        // hung client does not use up the whole wait.
        ChildProcess pactl;
        if (::access(m_socket.c_str(), F_OK) == 0 &&
            pactl.start({"pactl", "info"}, clientEnvironment(), m_dir + "/pactl.log", -1, error) &&
            pactl.waitUntil(std::min(deadline, Clock::now() + 5s)) == 0) {
            return true;
        }
        std::this_thread::sleep_for(kPollPause);
    }
    *error = "the sound server did not answer within the deadline:\n" + log() +
             readFile(m_dir + "/pactl.log");
    return false;
}

// Ends the Pulse server alone; under PipeWire the bus, the graph and the session manager keep
// running, ready for another start().
void PrivateSoundServer::kill() { m_daemon.stop(); }

// A stopped process keeps its sockets open but answers nothing, so clients see a server that hangs
// rather than one that is gone.
void PrivateSoundServer::freeze() const { m_daemon.signal(SIGSTOP); }

void PrivateSoundServer::thaw() const { m_daemon.signal(SIGCONT); }

void PrivateSoundServer::stopGraph(bool stopped) const
{
    // This signals pipewire only, leaving pipewire-pulse running in front of a halted graph. With
    // PulseAudio there is no such process and the call does nothing.
    m_pipewire.signal(stopped ? SIGSTOP : SIGCONT);
}

bool PrivateSoundServer::forceQuantum(int frames, std::string* error) const
{
    if (m_kind != SoundServerKind::PipeWire) {
        *error = "only PipeWire has a graph quantum";
        return false;
    }
    try {
        // run() returns a newline for a tool that succeeds silently, so empty can only mean
        // failure here.
        if (run(ServerConfig::shared().expanded("pipewire", "force-quantum",
                                                {{"frames", std::to_string(frames)}}),
                serverEnvironment())
                .empty()) {
            *error = "pw-metadata failed:\n" + log();
            return false;
        }
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
    // Zero names no cycle length that could be measured, so the successful command is all there is
    // to check.
    if (frames == 0) {
        return true;
    }
    const Clock::time_point deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        // Setting the value does not prove that the graph follows it, so the running cycle is
        // measured. One measurement can take over two seconds, so the loop may end somewhat after
        // its deadline.
        if (graphQuantum() == frames) {
            return true;
        }
    }
    *error = "the graph does not run at " + std::to_string(frames) + " frames";
    return false;
}

// Measures the cycle length in frames by running the profiler briefly. Zero means it could not be
// measured: another kind of server, a profiler that did not start, or too few lines within two
// seconds.
int PrivateSoundServer::graphQuantum() const
{
    if (m_kind != SoundServerKind::PipeWire) {
        return 0;
    }
    // pw-profiler writes a line per graph cycle; its fourth column is the
    // cycle's length in microseconds. It leaves plot files where it runs.
    const std::string path = m_dir + "/profiler.log";
    ::unlink(path.c_str());
    ChildProcess profiler;
    std::string error;
    std::vector<std::string> argv;
    try {
        argv = ServerConfig::shared().expanded("pipewire", "profiler", {{"output", path}});
    } catch (const std::exception&) {
        return 0;
    }
    if (!profiler.start(argv, serverEnvironment(), m_dir + "/profiler.out", -1, &error, m_dir)) {
        return 0;
    }
    // A cycle of the longest quantum is 170 ms.
    for (const Clock::time_point deadline = Clock::now() + 2s; Clock::now() < deadline;) {
        std::this_thread::sleep_for(100ms);
        std::stringstream lines(readFile(path));
        std::string line;
        std::vector<std::string> cycles;
        while (std::getline(lines, line)) {
            cycles.push_back(line);
        }
        // The last line may be half written; the one before is whole.
        if (cycles.size() >= 3) {
            std::stringstream fields(cycles[cycles.size() - 2]);
            long long column = 0;
            // Each read overwrites column, so after four rounds it holds the fourth field.
            for (int i = 0; i < 4; ++i) {
                fields >> column;
            }
            // Asked to end by SIGINT first; waitUntil() kills it if it has not gone within a
            // second.
            profiler.signal(SIGINT);
            profiler.waitUntil(Clock::now() + 1s);
            // Converts microseconds to frames at 48000 a second, adding half a million to round to
            // the nearest. 21333 µs gives 1023984000, then 1024484000, and the division leaves
            // 1024; without rounding it would be 1023.
            return static_cast<int>((column * 48000 + 500'000) / 1'000'000);
        }
    }
    return 0;
}

std::string PrivateSoundServer::monitorName() const
{
    return ServerConfig::shared().value("sink", "name") + ".monitor";
}

std::string PrivateSoundServer::log() const { return readFile(m_dir + "/server.log"); }

// Runs a tool to its end and returns its standard output. Empty always means failure: it did not
// start, exited with an error or took over five seconds. Calls share one output file, so they must
// not overlap.
std::string PrivateSoundServer::run(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& environment) const
{
    const std::string outputPath = m_dir + "/tool.out";
    // Close-on-exec keeps this descriptor out of the child; the copy that dup2 makes as standard
    // output does not carry the flag and survives.
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        return {};
    }
    ChildProcess child;
    std::string error;
    const bool started = child.start(argv, environment, m_dir + "/tool.log", out, &error);
    ::close(out);
    if (!started || child.waitUntil(Clock::now() + 5s) != 0) {
        return {};
    }
    const std::string output = readFile(outputPath);
    // Some tools print nothing when they succeed.
    return output.empty() ? std::string("\n") : output;
}

std::string PrivateSoundServer::pactl(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> argv = {"pactl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string output = run(argv, clientEnvironment());
    // The newline that stands for silent success is turned back into an empty string, so callers
    // of pactl() cannot tell that case from failure.
    return output == "\n" ? std::string() : output;
}

std::vector<std::string> PrivateSoundServer::clientEnvironment() const
{
    return {
        "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C",
        "HOME=" + m_dir + "/home",           "PULSE_SERVER=" + address(),
        "PULSE_CLIENTCONFIG=/dev/null",      "PULSE_COOKIE=" + m_dir + "/client-cookie",
    };
}

void PrivateSoundServer::useInThisProcess() const
{
    ::setenv("PULSE_SERVER", address().c_str(), 1);
    ::setenv("PULSE_CLIENTCONFIG", "/dev/null", 1);
    ::setenv("PULSE_COOKIE", (m_dir + "/client-cookie").c_str(), 1);
}

bool MonitorRecording::start(const PrivateSoundServer& server, std::string* error)
{
    stop();
    // A short fragment so that what is recorded arrives within milliseconds.
    std::vector<std::string> argv;
    try {
        argv = ServerConfig::shared().expanded("monitor", "command", {{"latency", "5"}});
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    {
        // A recording can be started again, so what the last one left is cleared. The old reader
        // has been joined by stop(), and the new one does not exist yet.
        const std::lock_guard lock(m_mutex);
        m_samples.clear();
        m_arrivals.clear();
        m_ended = false;
    }
    const std::string logPath = server.directory() + "/parec.log";
    // Only parec may keep the write end. The test's own copy is closed right after, also on
    // failure; otherwise the reader would never see the end of the pipe and stop() would wait for
    // it forever.
    const bool started = m_parec.start(argv, server.clientEnvironment(), logPath, fds[1], error);
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        return false;
    }
    // The thread takes over the read end and closes it when its loop ends.
    m_reader = std::thread([this, fd = fds[0]] { readLoop(fd); });
    m_profilerDir.clear();
    if (server.kind() == SoundServerKind::PipeWire) {
        // Its log and plot files in a directory of their own.
        m_profilerDir = server.directory() + "/profiler";
        ::mkdir(m_profilerDir.c_str(), 0700);
        std::vector<std::string> profiler;
        try {
            profiler = ServerConfig::shared().expanded("pipewire", "profiler",
                                                       {{"output", m_profilerDir + "/cycles.log"}});
        } catch (const std::exception& e) {
            *error = e.what();
            stop();
            return false;
        }
        if (!m_profiler.start(profiler, server.serverEnvironment(), m_profilerDir + "/out.log", -1,
                              error, m_profilerDir)) {
            // By now parec and the reader thread are running, so a failure has to go through
            // stop() and not just return.
            stop();
            return false;
        }
    }
    // The null sink renders silence all the time: once that arrives, nothing
    // played from now on can be missed.
    if (!waitFor([](std::span<const std::int16_t> s) { return s.size() >= 4800; }, 10s)) {
        *error = "parec recorded nothing:\n" + readFile(logPath) + server.log();
        stop();
        return false;
    }
    return true;
}

// The order matters: killing parec closes the pipe's last write end, which lets the reader's
// blocking read return and the thread end. Joining first would hang. The samples stay readable
// afterwards.
void MonitorRecording::stop()
{
    m_profiler.stop();
    m_parec.stop();
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

void MonitorRecording::readLoop(int fd)
{
    std::vector<std::uint8_t> buffer(4096);
    // A read may end in the middle of a 16-bit sample. The odd byte waits here for the next read:
    // 4095 bytes give 2047 samples and one carried byte.
    std::uint8_t carry = 0;
    bool hasCarry = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means every write end is closed, which is the normal end; an error other than an
        // interruption ends the recording too.
        if (got <= 0) {
            break;
        }
        // Taken before the lock, so that waiting for another thread does not make the data look
        // later than it was.
        const Clock::time_point now = Clock::now();
        const std::lock_guard lock(m_mutex);
        std::size_t i = 0;
        const auto count = static_cast<std::size_t>(got);
        if (hasCarry) {
            // Samples come low byte first: a carried 0x34 followed by 0x12 makes 0x1234.
            m_samples.push_back(static_cast<std::int16_t>(carry | (buffer[0] << 8)));
            hasCarry = false;
            i = 1;
        }
        for (; i + 1 < count; i += 2) {
            m_samples.push_back(static_cast<std::int16_t>(buffer[i] | (buffer[i + 1] << 8)));
        }
        if (i < count) {
            carry = buffer[i];
            hasCarry = true;
        }
        // One entry per read, with the total number of samples so far. The totals never decrease,
        // which the binary search in arrivalOf() relies on.
        m_arrivals.push_back({static_cast<std::int64_t>(m_samples.size()), now});
        m_changed.notify_all();
    }
    ::close(fd);
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

std::vector<std::int16_t> MonitorRecording::samples() const
{
    const std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, as the reader may still be appending to the original.
    return m_samples;
}

// The predicate sees the whole recording each time, not just the new part, and is run again after
// every read. It runs with the mutex held, so it must not call samples() or arrivalOf(). False
// means it was still unmet at the timeout.
bool MonitorRecording::waitFor(const std::function<bool(std::span<const std::int16_t>)>& done,
                               Clock::duration timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return done(m_samples); });
}

// Usable once per recording, since it ends the profiler to get its files. Empty when no profiler
// directory was set up, as with PulseAudio.
std::string MonitorRecording::graphReport()
{
    if (m_profilerDir.empty()) {
        return {};
    }
    // SIGINT: it writes its plot files, which name the nodes, and ends.
    m_profiler.signal(SIGINT);
    m_profiler.waitUntil(Clock::now() + 2s);
    const std::string log = readFile(m_profilerDir + "/cycles.log");
    // Counting newlines counts whole lines only, so a cycle cut short at the end is left out.
    const auto cycles = static_cast<std::int64_t>(std::count(log.begin(), log.end(), '\n'));
    return "the graph's profiler: " +
           describeLateCycles(lateCycles(log), cycles,
                              profiledNodes(readFile(m_profilerDir + "/Timing3.plot")));
}

Clock::time_point MonitorRecording::arrivalOf(std::int64_t frame) const
{
    const std::lock_guard lock(m_mutex);
    // Finds the first read whose end lies beyond the frame, counting frames from zero. With reads
    // ending at 100 and 250, frame 99 came with the first and frame 100 with the second.
    const auto it = std::upper_bound(
        m_arrivals.begin(), m_arrivals.end(), frame,
        [](std::int64_t f, const Arrival& arrival) { return f < arrival.endFrame; });
    // A frame not yet recorded gets the latest possible time, so it compares as later than any
    // real arrival.
    return it == m_arrivals.end() ? Clock::time_point::max() : it->at;
}

} // namespace diapason::testing

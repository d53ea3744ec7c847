// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings file read and written at every kind of path a user, another
// program or an attacker may leave there, in a folder of the test's own.
// Nothing outside it is touched: the "device" a link leads to is a FIFO of
// the test's.

#include "settingsfile.h"

#include "qtsettings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace diapason {

void PrintTo(SettingsWrite result, std::ostream* out)
{
    constexpr const char* kNames[] = {"Stored", "NotRegularFile", "Refused", "DiskFull", "Failed"};
    *out << kNames[static_cast<int>(result)];
}

namespace testing {
namespace {

namespace fs = std::filesystem;

// A sanity deadline for a read that must not wait: a blocked read is
// released after it, and fails its row.
constexpr auto kReadDeadline = std::chrono::seconds(10);

void putFile(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ASSERT_EQ(::fchmod(fd, mode), 0);
    ::close(fd);
}

std::string contentOf(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "(unreadable)";
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// What is at path, in words a row's literal can say: "none", "directory",
// "fifo", "socket", "link to TARGET", "file 0644 TEXT".
std::string describe(const std::string& path)
{
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0)
        return "none";
    if (S_ISDIR(status.st_mode))
        return "directory";
    if (S_ISFIFO(status.st_mode))
        return "fifo";
    if (S_ISSOCK(status.st_mode))
        return "socket";
    if (S_ISLNK(status.st_mode))
        return "link to " + fs::read_symlink(path).string();
    if (!S_ISREG(status.st_mode))
        return "other";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return "file " + std::string(mode) + " " + contentOf(path);
}

// A folder's names, sorted: a temporary file left behind shows here.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of the test's own: ROOT/config/Diapason/Diapason.conf is the
// settings file, ROOT/elsewhere what links lead to.
class SettingsFolder
{
public:
    SettingsFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/diapason-settings-XXXXXX";
        root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        folder = root + "/config/Diapason";
        path = folder + "/Diapason.conf";
        elsewhere = root + "/elsewhere";
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
        m_umask = ::umask(022);
    }
    ~SettingsFolder()
    {
        ::umask(m_umask);
        // Writable again, so that the folder goes whole.
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
            if (entry.is_directory(error) && !entry.is_symlink(error))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::remove_all(root, error);
    }

    void fifo(const std::string& at)
    {
        ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0) << at << ": " << std::strerror(errno);
        m_fifos.push_back(at);
    }

    void socket(const std::string& at)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(at.size(), sizeof address.sun_path) << "TMPDIR too long for a socket";
        std::memcpy(address.sun_path, at.c_str(), at.size() + 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        // Bound is enough: the node stays after the close.
        ::close(fd);
    }

    // value(key) in a thread of its own; a read still waiting at the
    // deadline is released by a writer on each FIFO, and fails.
    std::optional<std::string> readAtOnce(const SettingsFile& file, const char* key)
    {
        auto reading = std::async(std::launch::async, [&] { return file.value(key); });
        if (reading.wait_for(kReadDeadline) != std::future_status::ready) {
            ADD_FAILURE() << "the read waited";
            for (const std::string& at : m_fifos) {
                const int fd = ::open(at.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
        }
        return reading.get();
    }

    std::string root;
    std::string folder;
    std::string path;
    std::string elsewhere;

private:
    mode_t m_umask;
    std::vector<std::string> m_fifos;
};

struct PathRow
{
    friend void PrintTo(const PathRow& row, std::ostream* out) { *out << row.tag; }

    const char* tag;
    // What the user, a program or an attacker left at the settings path.
    std::function<void(SettingsFolder&)> arrange;
    std::optional<std::string> read;
    SettingsWrite written;
    // After the write of timbre=rich: what the settings path is, what the
    // link's target is (where there is one), and the folder's names.
    std::string pathAfter;
    std::string targetAfter;
    std::vector<std::string> namesAfter;
};

class SettingsAtPath : public ::testing::TestWithParam<PathRow>
{
};

TEST_P(SettingsAtPath, ReadsAndWritesOnlyARegularFile)
{
    const PathRow& row = GetParam();
    SettingsFolder at;
    ASSERT_FALSE(at.root.empty());
    ASSERT_NO_FATAL_FAILURE(row.arrange(at));
    SettingsFile file(at.path);

    EXPECT_EQ(at.readAtOnce(file, "timbre"), row.read);
    EXPECT_EQ(file.setValue("timbre", "rich"), row.written);

    EXPECT_EQ(describe(at.path), row.pathAfter);
    if (!row.targetAfter.empty()) {
        EXPECT_EQ(describe(at.elsewhere + "/target"), row.targetAfter);
    }
    EXPECT_EQ(namesIn(at.folder), row.namesAfter);
}

const char* const kSine = "[General]\ntimbre=sine\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsAtPath,
    ::testing::Values(
        PathRow{"no_file",
                [](SettingsFolder&) {},
                std::nullopt,
                SettingsWrite::Stored,
                "file 0644 [General]\ntimbre=rich\n",
                "",
                {"Diapason.conf"}},
        PathRow{"no_folder",
                [](SettingsFolder& at) { fs::remove(at.folder); },
                std::nullopt,
                SettingsWrite::Stored,
                "file 0644 [General]\ntimbre=rich\n",
                "",
                {"Diapason.conf"}},
        // Its permissions kept by the file that replaces it.
        PathRow{"regular_file",
                [](SettingsFolder& at) { putFile(at.path, "[General]\ntimbre=sine\nx=1\n", 0600); },
                "sine",
                SettingsWrite::Stored,
                "file 0600 [General]\ntimbre=rich\nx=1\n",
                "",
                {"Diapason.conf"}},
        // A dotfile manager's link: written through, still a link.
        PathRow{"link_to_regular_file",
                [](SettingsFolder& at) {
                    putFile(at.elsewhere + "/target", kSine);
                    fs::create_symlink("../../elsewhere/target", at.path);
                },
                "sine",
                SettingsWrite::Stored,
                "link to ../../elsewhere/target",
                "file 0644 [General]\ntimbre=rich\n",
                {"Diapason.conf"}},
        PathRow{"relative_link_through_a_link",
                [](SettingsFolder& at) {
                    putFile(at.elsewhere + "/target", kSine);
                    fs::create_symlink("target", at.elsewhere + "/hop");
                    fs::create_symlink("../../elsewhere/hop", at.path);
                },
                "sine",
                SettingsWrite::Stored,
                "link to ../../elsewhere/hop",
                "file 0644 [General]\ntimbre=rich\n",
                {"Diapason.conf"}},
        // As `ln -s /dev/null` would, with a node of the test's own.
        PathRow{"link_to_a_node",
                [](SettingsFolder& at) {
                    at.fifo(at.elsewhere + "/target");
                    fs::create_symlink("../../elsewhere/target", at.path);
                },
                std::nullopt,
                SettingsWrite::NotRegularFile,
                "link to ../../elsewhere/target",
                "fifo",
                {"Diapason.conf"}},
        PathRow{"dangling_link",
                [](SettingsFolder& at) { fs::create_symlink("../../elsewhere/target", at.path); },
                std::nullopt,
                SettingsWrite::NotRegularFile,
                "link to ../../elsewhere/target",
                "none",
                {"Diapason.conf"}},
        PathRow{"link_to_a_directory",
                [](SettingsFolder& at) {
                    fs::create_directory(at.elsewhere + "/target");
                    fs::create_symlink("../../elsewhere/target", at.path);
                },
                std::nullopt,
                SettingsWrite::NotRegularFile,
                "link to ../../elsewhere/target",
                "directory",
                {"Diapason.conf"}},
        PathRow{"directory",
                [](SettingsFolder& at) { fs::create_directory(at.path); },
                std::nullopt,
                SettingsWrite::NotRegularFile,
                "directory",
                "",
                {"Diapason.conf"}},
        PathRow{"fifo",
                [](SettingsFolder& at) { at.fifo(at.path); },
                std::nullopt,
                SettingsWrite::NotRegularFile,
                "fifo",
                "",
                {"Diapason.conf"}},
        PathRow{"socket",
                [](SettingsFolder& at) { at.socket(at.path); },
                std::nullopt,
                SettingsWrite::NotRegularFile,
                "socket",
                "",
                {"Diapason.conf"}},
        // Read-only to its owner and to root alike.
        PathRow{"read_only_file",
                [](SettingsFolder& at) { putFile(at.path, kSine, 0444); },
                "sine",
                SettingsWrite::Refused,
                "file 0444 [General]\ntimbre=sine\n",
                "",
                {"Diapason.conf"}},
        PathRow{"read_only_folder",
                [](SettingsFolder& at) {
                    putFile(at.path, kSine);
                    fs::permissions(at.folder, fs::perms(0555));
                },
                "sine",
                SettingsWrite::Refused,
                "file 0644 [General]\ntimbre=sine\n",
                "",
                {"Diapason.conf"}},
        PathRow{"read_only_folder_no_file",
                [](SettingsFolder& at) { fs::permissions(at.folder, fs::perms(0555)); },
                std::nullopt,
                SettingsWrite::Refused,
                "none",
                "",
                {}},
        PathRow{"link_to_a_read_only_file",
                [](SettingsFolder& at) {
                    putFile(at.elsewhere + "/target", kSine, 0444);
                    fs::create_symlink("../../elsewhere/target", at.path);
                },
                "sine",
                SettingsWrite::Refused,
                "link to ../../elsewhere/target",
                "file 0444 [General]\ntimbre=sine\n",
                {"Diapason.conf"}},
        // Bigger than any file of ours: neither read nor replaced.
        PathRow{"too_big",
                [](SettingsFolder& at) { putFile(at.path, kSine + std::string(70000, '\n')); },
                std::nullopt,
                SettingsWrite::Refused,
                "file 0644 [General]\ntimbre=sine\n" + std::string(70000, '\n'),
                "",
                {"Diapason.conf"}}),
    [](const ::testing::TestParamInfo<PathRow>& row) { return std::string(row.param.tag); });

// A setting that cannot be stored is told once in the run, with the path
// and why; one that is stored is told nothing.
TEST(UserSettingsNotStored, IsToldOnceWithThePathAndWhy)
{
    struct Row
    {
        const char* tag;
        std::function<void(SettingsFolder&)> arrange;
        std::vector<std::string> told;
    };
    const Row rows[] = {
        {"stored", [](SettingsFolder&) {}, {}},
        {"fifo",
         [](SettingsFolder& at) { at.fifo(at.path); },
         {"Diapason.conf: ce n'est pas un fichier ordinaire"}},
        {"read_only_file",
         [](SettingsFolder& at) { putFile(at.path, "", 0444); },
         {"Diapason.conf: écriture refusée"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        SettingsFolder at;
        ASSERT_NO_FATAL_FAILURE(row.arrange(at));
        std::vector<std::string> told;
        UserSettings settings(at.path, [&](std::string_view path, std::string_view why) {
            told.push_back(fs::path(path).filename().string() + ": " + std::string(why));
        });
        QtTimbreStore timbre(settings);
        timbre.write("rich");
        timbre.write("sine");
        settings.setValue("reference", "415");
        EXPECT_EQ(told, row.told);
    }
}

// A disk of the test's own: a 64 KiB tmpfs over the settings folder, in a
// child process with a mount namespace of its own (as root, or as a user
// with a user namespace), so that the mount goes with the child whatever
// happens to it.
struct DiskRow
{
    friend void PrintTo(const DiskRow& row, std::ostream* out) { *out << row.tag; }

    const char* tag;
    bool withFile;
    // Filled up to its last block, or mounted read-only.
    bool full;
    SettingsWrite written;
    std::string pathAfter;
    std::vector<std::string> namesAfter;
};

bool writeProcFile(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        ::close(fd);
    return written;
}

// Why the private mount could not be had, or nothing.
std::string ownMountNamespace()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    if (uid != 0 && !(writeProcFile("/proc/self/setgroups", "deny") &&
                      writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                      writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
        return "the user namespace's maps could not be written";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mount --make-rprivate /: ") + std::strerror(errno);
    return {};
}

void fill(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::string block(4096, '\0');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

// The row in the child: its exit status, and on stderr what differs.
int onOwnDisk(const DiskRow& row)
{
    std::string wrong = ownMountNamespace();
    if (!wrong.empty()) {
        std::fprintf(stderr, "%s\n", wrong.c_str());
        return 2;
    }
    {
        SettingsFolder at;
        if (::mount("tmpfs", at.folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
            std::fprintf(stderr, "mount tmpfs: %s\n", std::strerror(errno));
            return 2;
        }
        if (row.withFile)
            putFile(at.path, "[General]\ntimbre=sine\n");
        if (row.full)
            fill(at.folder + "/filler");
        else
            ::mount(nullptr, at.folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
        SettingsFile file(at.path);
        std::ostringstream written;
        PrintTo(file.setValue("timbre", "rich"), &written);
        std::ostringstream expected;
        PrintTo(row.written, &expected);
        if (written.str() != expected.str())
            wrong += "written: " + written.str() + ", not " + expected.str() + "\n";
        if (describe(at.path) != row.pathAfter)
            wrong += "the path: " + describe(at.path) + ", not " + row.pathAfter + "\n";
        std::string names;
        for (const std::string& name : namesIn(at.folder))
            names += name + " ";
        std::string expectedNames;
        for (const std::string& name : row.namesAfter)
            expectedNames += name + " ";
        if (names != expectedNames)
            wrong += "the folder: " + names + ", not " + expectedNames + "\n";
        ::umount2(at.folder.c_str(), MNT_DETACH);
    }
    std::fprintf(stderr, "%s", wrong.c_str());
    return wrong.empty() ? 0 : 1;
}

class SettingsOnItsDisk : public ::testing::TestWithParam<DiskRow>
{
};

TEST_P(SettingsOnItsDisk, LeavesTheOldFileWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(onOwnDisk(GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsOnItsDisk,
    ::testing::Values(
        DiskRow{"full_disk",
                true,
                true,
                SettingsWrite::DiskFull,
                "file 0644 [General]\ntimbre=sine\n",
                {"Diapason.conf", "filler"}},
        // No empty Diapason.conf left.
        DiskRow{"full_disk_no_file", false, true, SettingsWrite::DiskFull, "none", {"filler"}},
        DiskRow{"read_only_mount",
                true,
                false,
                SettingsWrite::Refused,
                "file 0644 [General]\ntimbre=sine\n",
                {"Diapason.conf"}}),
    [](const ::testing::TestParamInfo<DiskRow>& row) { return std::string(row.param.tag); });

} // namespace
} // namespace testing
} // namespace diapason

// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingsfile.h"

#include "settingsini.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace diapason {
namespace {

// Far more than the program's few keys: a bigger file is none of ours, and
// is neither read nor replaced.
constexpr off_t kLargestFile = 64 * 1024;

SettingsWrite failureOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return SettingsWrite::Refused;
    case ENOSPC:
    case EDQUOT:
        return SettingsWrite::DiskFull;
    case ELOOP:
        // O_NOFOLLOW met a link put there since the path was looked at.
        return SettingsWrite::NotRegularFile;
    default:
        return SettingsWrite::Failed;
    }
}

bool nobodyMayWrite(const struct stat& status) { return (status.st_mode & 0222) == 0; }

// Closes on every way out.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // The close's own error: a write that did not reach the disk may show
    // only here.
    int release()
    {
        const int status = ::close(m_fd);
        m_fd = -1;
        return status;
    }

private:
    int m_fd;
};

// The whole of a regular file open at fd; nothing for a bigger one.
std::optional<std::string> readAll(int fd, const struct stat& status)
{
    if (status.st_size > kLargestFile)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
        if (static_cast<off_t>(text.size()) > kLargestFile)
            return std::nullopt;
    }
}

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// The folder path is in, made with its parents where missing.
bool makeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (::mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string temporaryName(const std::string& name)
{
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string result = "." + name + ".";
    for (int i = 0; i < 8; ++i)
        result += kLetters[pick(random)];
    return result;
}

// Where a write goes: the file itself, or the regular file a link leads to.
struct Target
{
    SettingsWrite problem = SettingsWrite::Stored;
    std::string folder;
    std::string name;
    bool exists = false;
};

Target targetOf(const std::string& path)
{
    Target target;
    std::string real = path;
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            target.problem = failureOf(errno);
            return target;
        }
    } else if (S_ISLNK(status.st_mode)) {
        // Written through to a regular file, as dotfile managers link them;
        // a dangling link or a link to anything else is left alone.
        char resolved[PATH_MAX];
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            ::realpath(path.c_str(), resolved) == nullptr) {
            target.problem = SettingsWrite::NotRegularFile;
            return target;
        }
        real = resolved;
        target.exists = true;
    } else if (S_ISREG(status.st_mode)) {
        target.exists = true;
    } else {
        target.problem = SettingsWrite::NotRegularFile;
        return target;
    }
    const auto slash = real.rfind('/');
    target.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : real.substr(0, slash);
    target.name = slash == std::string::npos ? real : real.substr(slash + 1);
    if (!target.exists && !makeFolders(real))
        target.problem = failureOf(errno);
    return target;
}

// The new text put in place of the target's in its folder (open at folder).
SettingsWrite replace(int folder, const Target& target, const struct stat* old,
                      std::string_view text)
{
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = temporaryName(target.name);
        fd = ::openat(folder, temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return failureOf(errno);
    }
    if (fd < 0)
        return SettingsWrite::Failed;
    FileDescriptor file(fd);
    const auto giveUp = [&](int error) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return failureOf(error);
    };
    if (old) {
        // The new file is the old one's to the user: its owner (when root
        // writes a user's file) and its permissions.
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd, old->st_uid, old->st_gid);
        }
        if (::fchmod(fd, old->st_mode & 07777) != 0)
            return giveUp(errno);
    }
    if (!writeAll(fd, text) || ::fsync(fd) != 0)
        return giveUp(errno);
    if (file.release() != 0)
        return giveUp(errno);
    if (old) {
        // Still the file that was read, not something put there since.
        struct stat now = {};
        if (::fstatat(folder, target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(now.st_mode) || now.st_ino != old->st_ino || now.st_dev != old->st_dev) {
            ::unlinkat(folder, temporary.c_str(), 0);
            return SettingsWrite::NotRegularFile;
        }
        if (::renameat(folder, temporary.c_str(), folder, target.name.c_str()) != 0)
            return giveUp(errno);
    } else {
        // No file there: whatever has appeared since is not replaced.
        int renamed =
            ::renameat2(folder, temporary.c_str(), folder, target.name.c_str(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EINVAL)
            renamed = ::renameat(folder, temporary.c_str(), folder, target.name.c_str());
        if (renamed != 0) {
            const int error = errno;
            ::unlinkat(folder, temporary.c_str(), 0);
            return error == EEXIST ? SettingsWrite::NotRegularFile : failureOf(error);
        }
    }
    // The rename on the disk too; it has happened whatever this answers.
    ::fsync(folder);
    return SettingsWrite::Stored;
}

} // namespace

std::optional<std::string> SettingsFile::value(std::string_view key) const
{
    // Looked at before it is opened: a device is not opened at all, and a
    // FIFO is opened without waiting for a writer only to be refused.
    struct stat status = {};
    if (::stat(m_path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    FileDescriptor file(::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const auto text = readAll(file.get(), status);
    if (!text)
        return std::nullopt;
    return iniValue(*text, key);
}

SettingsWrite SettingsFile::setValue(std::string_view key, std::string_view value)
{
    const Target target = targetOf(m_path);
    if (target.problem != SettingsWrite::Stored)
        return target.problem;
    FileDescriptor folder(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat folderStatus = {};
    if (!folder.valid() || ::fstat(folder.get(), &folderStatus) != 0)
        return failureOf(errno);
    if (nobodyMayWrite(folderStatus))
        return SettingsWrite::Refused;

    std::string text;
    struct stat old = {};
    if (target.exists) {
        FileDescriptor file(::openat(folder.get(), target.name.c_str(),
                                     O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (!file.valid())
            return failureOf(errno);
        if (::fstat(file.get(), &old) != 0)
            return failureOf(errno);
        if (!S_ISREG(old.st_mode))
            return SettingsWrite::NotRegularFile;
        if (nobodyMayWrite(old) ||
            ::faccessat(folder.get(), target.name.c_str(), W_OK, AT_EACCESS) != 0)
            return SettingsWrite::Refused;
        const auto content = readAll(file.get(), old);
        if (!content)
            return SettingsWrite::Refused;
        text = *content;
    }
    const auto updated = withIniValue(text, key, value);
    if (!updated)
        return SettingsWrite::Failed;
    return replace(folder.get(), target, target.exists ? &old : nullptr, *updated);
}

} // namespace diapason

// Replacing a file whole on a POSIX system: the new file is written where
// nobody sees it, given what the old one had, flushed, and renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "platform/Paths.h"
#include "platform/posix/ErrnoTable.h"
#include "platform/posix/PosixFileSystem.h"

namespace fettafile {

namespace {

// Longest name kept from the replaced file in the temporary file's name, so
// that the name stays within the system's limit of 255 bytes.
constexpr std::size_t kTempNameKeep = 200;

// The unnamed create's answers that mean "not here": the file system has no
// such files, or the kernel does not know them.
bool IsUnnamedRefused(int code) {
    return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
}

// Answers that mean the user or the file system does not allow an owner or
// an attribute: the new file goes without it. Some FUSE file systems (a FAT
// stick, a phone) implement no change of owner or mode at all: ENOSYS.
bool IsNotAllowed(int code) {
    return code == EPERM || code == EACCES || code == EOPNOTSUPP || code == ENODATA ||
           code == EINVAL || code == E2BIG || code == ERANGE || code == ENOSYS;
}

// A file system that keeps no permission bits: the file has what the file
// system gives every file.
bool KeepsNoModes(int code) {
    return code == ENOSYS || code == EOPNOTSUPP;
}

// The process's umask. Linux tells it without changing it; elsewhere it is
// set and set back, for an instant that another thread creating a file
// could fall into.
mode_t CurrentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Hidden names next to target for the file that replaces it.
class TemporaryNames {
public:
    explicit TemporaryNames(const std::string& target) : random_(std::random_device{}()) {
        std::string name = NameOf(target);
        if (name.size() > kTempNameKeep) {
            std::size_t keep = kTempNameKeep;
            // Cut between characters, not inside one.
            while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
                --keep;
            name.resize(keep);
        }
        prefix_ = FolderOf(target) + "/." + name + ".fettafile-";
    }
    std::string Next() {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string candidate = prefix_;
        for (int i = 0; i < 6; ++i)
            candidate += kLetters[random_() % (sizeof kLetters - 1)];
        return candidate;
    }

private:
    std::string prefix_;
    std::mt19937 random_;
};

// In a folder with the sticky bit (/tmp, a shared folder), only a file's
// owner, the folder's owner and root may rename over it: another user who
// may write the file cannot replace it, as in a folder the user may not
// write.
bool StickyFolderKeeps(PosixCalls& calls, const std::string& target) {
    PosixStat file;
    PosixStat folder;
    if (calls.PathStat(target, &file, false) < 0 ||
        calls.PathStat(FolderOf(target), &folder, true) < 0)
        return false;
    const uid_t user = ::geteuid();
    return (folder.mode & S_ISVTX) != 0 && user != 0 && file.owner != user && folder.owner != user;
}

// Gives the new file fd what `replaced` (target as it is) has: its owner and
// group where the user may set them, its extended attributes and ACLs where
// allowed, its permission bits (the set-user-ID and set-group-ID bits only
// with owner and group).
Status KeepWhatTheOldFileHad(PosixCalls& calls, int fd, const std::string& target,
                             const PosixStat& replaced) {
    // Root may give the file any owner; a user may give it a group of its own.
    int r = calls.ChangeOwner(fd, replaced.owner, replaced.group);
    if (r < 0 && IsNotAllowed(-r))
        r = calls.ChangeOwner(fd, -1, replaced.group);
    if (r < 0 && !IsNotAllowed(-r))
        return StatusFromErrno(-r);
    PosixStat now;
    if (r = calls.FileStat(fd, &now); r < 0)
        return StatusFromErrno(-r);
    const bool sameOwner = now.owner == replaced.owner && now.group == replaced.group;

    // Extended attributes, ACLs among them, where the file system and the
    // user allow them.
    std::vector<std::string> names;
    r = calls.ListAttributes(target, &names);
    if (r < 0 && !IsNotAllowed(-r))
        return StatusFromErrno(-r);
    for (const std::string& name : names) {
        // File capabilities are privileges, like the set-user-ID bit.
        if (!sameOwner && name == "security.capability")
            continue;
        std::string value;
        r = calls.GetAttribute(target, name, &value);
        if (r == 0)
            r = calls.SetAttribute(fd, name, value);
        if (r < 0 && !IsNotAllowed(-r))
            return StatusFromErrno(-r);
    }

    // Not narrowed by the umask, unlike the mode given at creation. A file
    // whose owner or group changed would hand the new owner the old one's
    // rights: no set-user-ID or set-group-ID bit on it.
    r = calls.ChangeMode(fd, replaced.mode & (sameOwner ? 07777u : 01777u));
    return r < 0 && !KeepsNoModes(-r) ? StatusFromErrno(-r) : Status::Ok();
}

// Gives the unnamed file fd a hidden name of its own next to target.
Status Name(PosixCalls& calls, int fd, const std::string& target, std::string* name) {
    TemporaryNames names(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = names.Next();
        int r = calls.Link(fd, candidate);
        if (r == -EEXIST)
            continue;
        if (r < 0)
            return StatusFromErrno(-r);
        *name = std::move(candidate);
        return Status::Ok();
    }
    return Status::Error(err::PathFileAccess);
}

}  // namespace

Status PosixFileSystem::CreateReplacement(const std::string& target, FileHandle* file) {
    *file = kNoFile;
    // The system would take the path only up to a NUL: another file.
    if (target.find('\0') != std::string::npos)
        return Status::FromFault(Fault::NotFound);
    // Refused before the copy rather than at the rename after it; the join
    // then rewrites the file in place.
    if (StickyFolderKeeps(calls_, target))
        return StatusFromErrno(EPERM);
    // A file without a name until it is complete: killed at any moment, the
    // join leaves nothing of it behind.
    int fd = calls_.OpenUnnamed(FolderOf(target), 0600);
    if (fd >= 0)
        return Adopt(fd, {}, file);
    if (!IsUnnamedRefused(-fd))
        return PosixOpenError(calls_, -fd, target);
    // A file system without such files gets a hidden name of our own, made
    // exclusively: a name someone else holds stays theirs. A failed join
    // removes it; a join killed meanwhile leaves it, partly written, next to
    // the old file, which stays whole.
    TemporaryNames names(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = names.Next();
        fd = calls_.Open(candidate, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd == -EEXIST)
            continue;
        if (fd < 0)
            return PosixOpenError(calls_, -fd, candidate);
        return Adopt(fd, candidate, file);
    }
    return Status::Error(err::PathFileAccess);
}

Status PosixFileSystem::Adopt(int fd, const std::string& temporary, FileHandle* file) {
    PosixStat st;
    int r = calls_.FileStat(fd, &st);
    if (r < 0 || !S_ISREG(st.mode)) {
        calls_.Close(fd);
        if (!temporary.empty())
            calls_.Unlink(temporary);
        return r < 0 ? StatusFromErrno(-r) : Status::Error(err::PathFileAccess);
    }
    replacements_[fd] = temporary;
    *file = fd;
    return Status::Ok();
}

Status PosixFileSystem::PutInPlace(FileHandle file, const std::string& target) {
    auto entry = replacements_.find(file);
    if (entry == replacements_.end())
        return Status::Error(err::BadFileName);
    const int fd = static_cast<int>(file);
    auto fail = [&](Status status) {
        DiscardReplacement(file);
        return status;
    };
    // What target has now; a target that is gone, or is no regular file,
    // passes nothing on.
    PosixStat replaced;
    const int described = calls_.PathStat(target, &replaced, false);
    if (described < 0 && described != -ENOENT)
        return fail(StatusFromErrno(-described));
    const bool fresh = described == -ENOENT;
    if (described == 0 && S_ISREG(replaced.mode)) {
        if (Status status = KeepWhatTheOldFileHad(calls_, fd, target, replaced); !status)
            return fail(status);
    } else if (fresh) {
        // A new file: the permissions a file created under that name gets.
        if (int r = calls_.ChangeMode(fd, 0666 & ~CurrentUmask()); r < 0 && !KeepsNoModes(-r))
            return fail(StatusFromErrno(-r));
    }
    if (int r = calls_.Flush(fd); r < 0 && !IsRefusedFlush(r))
        return fail(StatusFromErrno(-r));
    // A new file without a name takes the name itself, in one step that
    // replaces nothing.
    if (entry->second.empty() && fresh) {
        if (int r = calls_.Link(fd, target); r < 0)
            return fail(PosixOpenError(calls_, -r, target));
        replacements_.erase(entry);
        if (int r = calls_.Close(fd); r < 0)
            return StatusFromErrno(-r);
        KeepName(target);
        return Status::Ok();
    }
    if (entry->second.empty()) {
        if (Status status = Name(calls_, fd, target, &entry->second); !status)
            return fail(status);
    }
    const std::string temporary = std::move(entry->second);
    replacements_.erase(entry);
    int r = calls_.Close(fd);
    if (r == 0)
        r = calls_.Rename(temporary, target);
    if (r < 0) {
        calls_.Unlink(temporary);
        return StatusFromErrno(-r);
    }
    KeepName(target);
    return Status::Ok();
}

void PosixFileSystem::KeepName(const std::string& target) {
    // The file is in place and whole; a folder that cannot be flushed keeps
    // the old file or the new one after a crash, both whole: nothing to
    // report.
    (void)FlushFolder(FolderOf(target));
}

void PosixFileSystem::DiscardReplacement(FileHandle file) {
    auto entry = replacements_.find(file);
    calls_.Close(static_cast<int>(file));
    if (entry == replacements_.end())
        return;
    if (!entry->second.empty())
        calls_.Unlink(entry->second);
    replacements_.erase(entry);
}

}  // namespace fettafile

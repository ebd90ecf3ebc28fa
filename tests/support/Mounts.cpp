/*
 * Gives a test a file system of its own and a way to run code as another user. The constructor
 * either mounts a tmpfs directly or builds an image and loop-mounts it through shell commands; on
 * failure it leaves a text in error_ and mounted_ false, which the destructor checks before
 * unmounting. RunAs forks, changes identity in the child alone and brings the result back as text
 * through a pipe.
 */
#include "tests/support/Mounts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fettafile::testing {

MountedFileSystem::MountedFileSystem(const std::string& type, int kilobytes,
                                     const std::string& mkfsOptions,
                                     const std::string& mountOptions)
    : mountPoint_(holder_ / "mnt") {
    // Other users reach the mount point through its folder.
    ::chmod(holder_.path().c_str(), 0755);
    ::mkdir(mountPoint_.c_str(), 0777);
    if (type == "tmpfs") {
        // For 512 kilobytes this gives "size=512k,mode=0777"; the mode applies to the root of the
        // new tmpfs, which covers the folder made above.
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
        if (::mount("fettafile-test", mountPoint_.c_str(), "tmpfs", 0, options.c_str()) < 0) {
            error_ = std::string("mount tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        return;
    }
    const std::string image = holder_ / "image";
    // truncate only sets the image's length, so blocks are taken up as mkfs and the test write to
    // it.
    const std::string make = "truncate -s " + std::to_string(kilobytes) + "K '" + image +
                             "' && mkfs." + type + " " + mkfsOptions + " '" + image +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        error_ = "mkfs." + type + " failed";
        return;
    }
    const std::string mount = "mount -o loop" + (mountOptions.empty() ? "" : "," + mountOptions) +
                              " '" + image + "' '" + mountPoint_ + "' >/dev/null 2>&1";
    if (std::system(mount.c_str()) != 0) {
        error_ = "mount -o loop failed";
        return;
    }
    // The chmod comes after mounting because the mounted root has its own permissions and hides
    // those of the folder beneath.
    mounted_ = true;
    ::chmod(mountPoint_.c_str(), 0777);
}

// The detach works even while files are still open there, and it runs before holder_, which
// contains the mount point, is destroyed.
MountedFileSystem::~MountedFileSystem() {
    if (mounted_)
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

Account Nobody() {
    const passwd* user = ::getpwnam("nobody");
    return user ? Account{user->pw_uid, user->pw_gid} : Account{65534, 65534};
}

// Only the returned string comes back: whatever body changes in memory stays in the child.
std::string RunAs(Account account, const std::function<std::string()>& body) {
    int ends[2];
    if (::pipe(ends) < 0)
        return "pipe failed";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::string answer;
        // An account equal to the current one skips the switch, which would need privileges even
        // to drop the groups.
        const bool self = account.uid == ::geteuid() && account.gid == ::getegid();
        // Groups go first and the user last, since after giving up root the process may no longer
        // change its groups.
        if (!self && (::setgroups(0, nullptr) < 0 ||
                      ::setresgid(account.gid, account.gid, account.gid) < 0 ||
                      ::setresuid(account.uid, account.uid, account.uid) < 0)) {
            answer = "cannot change user";
        } else {
            answer = body();
        }
        // A pipe may take only part of a long answer at a time, so the rest is written in further
        // rounds.
        for (std::size_t done = 0; done < answer.size();) {
            ssize_t n = ::write(ends[1], answer.data() + done, answer.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    // The parent has closed its own write end, without which the read below would never see the
    // end. Reading comes before waitpid: a child with more to say than the pipe holds would
    // otherwise block forever.
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives this text even if part of its answer had arrived.
    if (!WIFEXITED(status))
        return "the child died";
    return answer;
}

}  // namespace fettafile::testing

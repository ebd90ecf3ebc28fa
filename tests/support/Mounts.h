#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "tests/support/TempDir.h"

namespace fettafile::testing {

// A small file system of its own for one test, mounted on a fresh folder
// (world-writable, so that other users can work in it) and unmounted at the
// end: a tmpfs of some kilobytes, or an image file made by mkfs and mounted
// through a loop device. Mounting needs root; when it fails, error() says
// why and the test skips.
class MountedFileSystem {
public:
    // type "tmpfs", or a type mkfs.<type> makes (with mkfsOptions) on an
    // image of that many kilobytes, mounted with mountOptions besides "loop".
    MountedFileSystem(const std::string& type, int kilobytes, const std::string& mkfsOptions = {},
                      const std::string& mountOptions = {});
    ~MountedFileSystem();
    MountedFileSystem(const MountedFileSystem&) = delete;
    MountedFileSystem& operator=(const MountedFileSystem&) = delete;

    const std::string& path() const { return mountPoint_; }
    std::string operator/(const std::string& name) const { return mountPoint_ + "/" + name; }
    const std::string& error() const { return error_; }

private:
    TempDir holder_;  // the mount point and the image
    std::string mountPoint_;
    std::string error_;
    bool mounted_ = false;
};

// The user and group "nobody" runs as.
struct Account {
    uid_t uid;
    gid_t gid;
};
Account Nobody();

// Runs body in a child process as the given user and group (with no other
// groups; the caller's own are left as they are) and returns what it
// returned; a child that dies says so.
std::string RunAs(Account account, const std::function<std::string()>& body);

}  // namespace fettafile::testing

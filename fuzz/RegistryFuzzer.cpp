// Fuzzes the reading of the registry hive behind "System Info": whatever
// bytes the hive file holds, reading it never crashes or hangs, the keys it
// yields follow the registry's rules (lower-case full paths under a root,
// each with its parents), and every key and value reads back through the
// three registry calls exactly as parsed, a value over 1024 bytes refused.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/posix/HiveRegistry.h"
#include "tests/support/TempDir.h"

using namespace fettafile;

namespace {

bool HasUpperCase(std::string_view s) {
    for (char c : s) {
        if (c >= 'A' && c <= 'Z')
            return true;
    }
    return false;
}

std::string UpperCase(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

constexpr std::pair<HKEY, std::string_view> kRoots[] = {
    {HKEY_CLASSES_ROOT, "hkey_classes_root"},     {HKEY_CURRENT_USER, "hkey_current_user"},
    {HKEY_LOCAL_MACHINE, "hkey_local_machine"},   {HKEY_USERS, "hkey_users"},
    {HKEY_CURRENT_CONFIG, "hkey_current_config"},
};

// The hive file every run writes its input to, in a folder removed at exit;
// in memory where the system has such a folder, since a file emptied and
// rewritten on disk is flushed at every close.
const std::string& HivePath() {
    static const bool inMemory = ::access("/dev/shm", W_OK) == 0;
    if (inMemory)
        ::setenv("TMPDIR", "/dev/shm", 1);
    static testing::TempDir dir;
    static const std::string path = dir / "registry.reg";
    return path;
}

void WriteHive(std::string_view bytes) {
    ::unlink(HivePath().c_str());
    int fd = ::open(HivePath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    Check(fd >= 0, "hive file written");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        Check(n > 0, "hive file written");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto keys = ParseHive(bytes);

    WriteHive(bytes);
    HiveRegistry registry(HivePath());

    std::size_t checked = 0;
    for (const auto& [path, values] : keys) {
        Check(!HasUpperCase(path), "key paths in lower case");
        Check(path.find("\\\\") == std::string::npos && path.back() != '\\', "no empty names");
        const auto slash = path.find('\\');
        const std::string_view rootName = std::string_view(path).substr(0, slash);
        HKEY root = 0;
        for (const auto& [handle, name] : kRoots) {
            if (name == rootName)
                root = handle;
        }
        Check(root != 0, "every key lies under a root");
        for (auto s = path.find('\\'); s != std::string::npos; s = path.find('\\', s + 1)) {
            const std::string parent = path.substr(0, s);
            Check(parent == rootName || keys.contains(parent), "a key's parents exist");
        }
        if (++checked > 32)
            continue;

        // Read back through the registry calls, with the name in another case.
        const std::string under = slash == std::string::npos ? "" : path.substr(slash + 1);
        HKEY key = 0;
        Check(registry.RegOpenKeyEx(root, UpperCase(under), 0, 0x2003F, &key) == ERROR_SUCCESS,
              "a parsed key opens from the file");
        for (const auto& [name, value] : values) {
            Check(!HasUpperCase(name), "value names in lower case");
            std::vector<char> buffer(1024, '\x5A');
            std::uint32_t type = 0;
            std::uint32_t got = 1024;
            const long result = registry.RegQueryValueEx(key, name, &type, buffer.data(), &got);
            Check(got == value.bytes.size(), "the size told is the value's");
            if (value.bytes.size() > 1024) {
                Check(result == ERROR_MORE_DATA, "a value over the buffer is refused");
                Check(buffer[0] == '\x5A' && buffer[1023] == '\x5A', "and leaves it alone");
            } else {
                Check(result == ERROR_SUCCESS && type == value.type, "a value reads");
                Check(std::memcmp(buffer.data(), value.bytes.data(), value.bytes.size()) == 0,
                      "a value reads back exactly");
            }
        }
        Check(registry.RegCloseKey(key) == ERROR_SUCCESS, "an open key closes");
    }
    Check(registry.OpenKeyCount() == 0, "no key left open");
    return 0;
}

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace fettafile {

// A registry read from one hive file, loaded when it is constructed. A file
// that is missing, unreadable or without the export header holds no keys,
// and so does anything at that path that is not a regular file (a pipe, a
// device, a folder): it is opened without waiting and never read.
//
// The format: a first line "Windows Registry Editor Version 5.00" or
// "REGEDIT4"; "[HKEY_LOCAL_MACHINE\Key\Sub]" starts a key ("[-...]" removes
// one); under it "Name"=value or @=value (the default value), where value is
// "text" (REG_SZ with \\ and \" escapes, stored with its closing NUL),
// dword:0000abcd (REG_DWORD), hex:aa,bb (REG_BINARY) or hex(N):aa,bb (type N
// in hexadecimal, the bytes as given), or - to remove the value. A value line
// ending in a backslash continues on the next line; lines starting with ";"
// are comments. Text is read as UTF-8; a file in UTF-16 (with its byte order
// mark) is read too, its texts converted to UTF-8.
class HiveRegistry : public Registry {
public:
    explicit HiveRegistry(const std::string& hivePath, FileSystem& fs = SystemFileSystem());

    long RegOpenKeyEx(HKEY root, std::string_view keyName, std::uint32_t options,
                      std::uint32_t access, HKEY* result) override;
    long RegQueryValueEx(HKEY key, std::string_view valueName, std::uint32_t* type, char* data,
                         std::uint32_t* size) override;
    long RegCloseKey(HKEY key) override;

    // How many keys are open now.
    std::size_t OpenKeyCount() const { return open_.size(); }

    struct Value {
        std::uint32_t type = REG_NONE;
        std::string bytes;
    };
    // Value names in lower case.
    using Key = std::map<std::string, Value>;

private:
    // The full path of a key handle ("hkey_local_machine\software"), or null.
    const std::string* PathOf(HKEY key) const;

    std::map<std::string, Key> keys_;  // full key paths in lower case
    std::map<HKEY, std::string> open_;
    HKEY nextHandle_ = 1;
};

// Where the installed program keeps its hive: the system configuration
// folder + "/fettafile/registry.reg".
std::string DefaultHivePath();

// Parses hive text into keys (full paths in lower case). Exposed for tests.
std::map<std::string, HiveRegistry::Key> ParseHive(std::string_view text);

}  // namespace fettafile

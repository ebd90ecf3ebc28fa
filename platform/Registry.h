#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace fettafile {

// The registry the About window reads the system-information program from.
// The calls and their numbers are the Windows ones; Windows answers them
// itself, other systems from a read-only hive (platform/posix/HiveRegistry.h).

using HKEY = std::uint32_t;

// Root keys, with the handle values Windows gives them.
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

// Value types.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_QWORD = 11;

// Access rights. The hive offers no way to write, so the write rights are
// granted but can never be used.
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_NOTIFY = 0x0010;
inline constexpr std::uint32_t KEY_CREATE_LINK = 0x0020;
inline constexpr std::uint32_t READ_CONTROL = 0x20000;
inline constexpr std::uint32_t KEY_READ =
    READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
inline constexpr std::uint32_t KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
static_assert(KEY_READ == 0x20019 && KEY_WRITE == 0x20006);

// Results: 0 on success, otherwise the Windows error code.
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_INVALID_PARAMETER = 87;
inline constexpr long ERROR_MORE_DATA = 234;

// The three registry calls the program makes.
class Registry {
public:
    virtual ~Registry() = default;

    // Opens keyName under root (a root key or an open key; an empty name
    // opens root itself). Names compare without regard to case.
    virtual long RegOpenKeyEx(HKEY root, std::string_view keyName, std::uint32_t options,
                              std::uint32_t access, HKEY* result) = 0;
    // Reads one value (an empty name is the key's default value). With data,
    // *size holds the buffer's size on the way in; a value that does not fit
    // fails with ERROR_MORE_DATA and leaves the buffer alone. On the way out
    // *size is the value's size and *type its type. Without data only the
    // type and size are told.
    virtual long RegQueryValueEx(HKEY key, std::string_view valueName, std::uint32_t* type,
                                 char* data, std::uint32_t* size) = 0;
    // Closes an open key; a null or unknown handle is ERROR_INVALID_HANDLE.
    virtual long RegCloseKey(HKEY key) = 0;
};

// The registry of the system the program runs on: Windows' own there; on
// other systems the installed hive, read when this is called.
std::unique_ptr<Registry> OpenSystemRegistry();

}  // namespace fettafile

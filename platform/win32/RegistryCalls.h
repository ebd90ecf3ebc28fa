#pragma once

#include <cstdint>
#include <string_view>

namespace fettafile::win32 {

// The three advapi32 calls the registry port makes, with Windows' own types
// kept out of the callers' sight: a key is a number (0 for none), a root key
// is its 32-bit value (HKEY_LOCAL_MACHINE is 0x80000002). Names and REG_SZ
// data are UTF-8 here and in the code page at the system; every result is
// Windows' own code.
using KeyNumber = std::uintptr_t;

KeyNumber RootKey(std::uint32_t root);
long OpenKey(KeyNumber parent, std::string_view name, std::uint32_t options, std::uint32_t access,
             KeyNumber* key);
// RegQueryValueExA into a buffer of *size bytes. Text (REG_SZ, REG_EXPAND_SZ)
// comes back in UTF-8; text that grows past *size on the way is
// ERROR_MORE_DATA like a value too large for the buffer.
long QueryValue(KeyNumber key, std::string_view name, std::uint32_t* type, char* data,
                std::uint32_t* size);
long CloseKey(KeyNumber key);

}  // namespace fettafile::win32

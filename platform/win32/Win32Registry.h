#pragma once

#include <cstdint>
#include <map>

#include "platform/Registry.h"

namespace fettafile {

// The Windows registry itself, through RegOpenKeyExA, RegQueryValueExA and
// RegCloseKey. Keys it opens get small handles of the program's own; the
// root keys are Windows' values. Names are UTF-8 and reach the system in its
// code page; REG_SZ and REG_EXPAND_SZ data come back in UTF-8.
class Win32Registry : public Registry {
public:
    ~Win32Registry() override;

    long RegOpenKeyEx(HKEY root, std::string_view keyName, std::uint32_t options,
                      std::uint32_t access, HKEY* result) override;
    long RegQueryValueEx(HKEY key, std::string_view valueName, std::uint32_t* type, char* data,
                         std::uint32_t* size) override;
    long RegCloseKey(HKEY key) override;

    std::size_t OpenKeyCount() const { return open_.size(); }

private:
    // The system's key behind a handle, or 0.
    std::uintptr_t SystemKey(HKEY key) const;

    std::map<HKEY, std::uintptr_t> open_;
    HKEY nextHandle_ = 1;
};

}  // namespace fettafile

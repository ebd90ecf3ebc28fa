/*
 * Carries registry calls from the program's interface to the system and keeps the table that ties
 * the two together. RegOpenKeyEx adds an entry to open_, RegQueryValueEx looks it up through
 * SystemKey, and RegCloseKey removes it; the destructor closes the keys still open when the object
 * dies. Root keys bypass the table.
 */
#include "platform/win32/Win32Registry.h"

#include "platform/win32/RegistryCalls.h"

namespace fettafile {

namespace {

bool IsRoot(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
           key == HKEY_USERS || key == HKEY_CURRENT_CONFIG;
}

}  // namespace

Win32Registry::~Win32Registry() {
    for (const auto& [handle, key] : open_)
        win32::CloseKey(key);
}

std::uintptr_t Win32Registry::SystemKey(HKEY key) const {
    if (IsRoot(key))
        return win32::RootKey(key);
    auto it = open_.find(key);
    return it == open_.end() ? 0 : it->second;
}

long Win32Registry::RegOpenKeyEx(HKEY root, std::string_view keyName, std::uint32_t options,
                                 std::uint32_t access, HKEY* result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    const std::uintptr_t parent = SystemKey(root);
    if (parent == 0)
        return ERROR_INVALID_HANDLE;
    win32::KeyNumber key = 0;
    const long r = win32::OpenKey(parent, keyName, options, access, &key);
    if (r != ERROR_SUCCESS)
        return r;
    // Handles stay between 1 and just below HKEY_CLASSES_ROOT, so none can be taken for a root key
    // or for the 0 left in result on failure. With 1 and 2 open and nextHandle_ at 3, the new key
    // gets 3; a closed number returns only after the count wraps.
    while (nextHandle_ == 0 || nextHandle_ >= HKEY_CLASSES_ROOT || open_.contains(nextHandle_))
        nextHandle_ = nextHandle_ >= HKEY_CLASSES_ROOT ? 1 : nextHandle_ + 1;
    *result = nextHandle_++;
    open_[*result] = key;
    return ERROR_SUCCESS;
}

long Win32Registry::RegQueryValueEx(HKEY key, std::string_view valueName, std::uint32_t* type,
                                    char* data, std::uint32_t* size) {
    const std::uintptr_t systemKey = SystemKey(key);
    if (systemKey == 0)
        return ERROR_INVALID_HANDLE;
    return win32::QueryValue(systemKey, valueName, type, data, size);
}

long Win32Registry::RegCloseKey(HKEY key) {
    if (IsRoot(key))
        return ERROR_SUCCESS;
    auto it = open_.find(key);
    if (it == open_.end())
        return ERROR_INVALID_HANDLE;
    const long r = win32::CloseKey(it->second);
    // The entry goes even when the system reports an error, so the destructor does not close the
    // key again.
    open_.erase(it);
    return r;
}

std::unique_ptr<Registry> OpenSystemRegistry() {
    return std::make_unique<Win32Registry>();
}

}  // namespace fettafile

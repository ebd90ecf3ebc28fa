/*
 * Opens, reads and closes registry keys through the A calls, turning names from UTF-8 into the
 * code page and text data back into UTF-8, both by way of UTF-16. QueryValue reads into a buffer
 * of its own, because text can grow in the conversion, and copies to the caller only a result that
 * fits.
 */
#include "platform/win32/RegistryCalls.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace fettafile::win32 {

namespace {

// UTF-8 into the system's code page, which the A calls take; nothing for a
// character the code page does not hold.
std::optional<std::string> ToCodePage(std::string_view utf8) {
    // MultiByteToWideChar fails on a length of zero, so an empty name, which stands for a key's
    // default value, is handled apart.
    if (utf8.empty())
        return std::string();
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                        static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    BOOL lossy = FALSE;
    // This call only measures and sets lossy. Without WC_NO_BEST_FIT_CHARS a character could be
    // swapped for a similar one without setting lossy, and the name would then mean another key.
    const int m = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0,
                                        nullptr, &lossy);
    if (m <= 0 || lossy)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(m), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, out.data(), m, nullptr,
                          nullptr);
    return out;
}

// Converts exactly size bytes, so a terminating NUL counted in size stays in the result. A failed
// conversion gives an empty string.
std::string FromCodePage(const char* bytes, std::size_t size) {
    if (size == 0)
        return {};
    const int n = ::MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), wide.data(), n);
    const int m = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(m > 0 ? m : 0), '\0');
    if (m > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
    return out;
}

HKEY AsKey(KeyNumber key) {
    return reinterpret_cast<HKEY>(key);
}

}  // namespace

KeyNumber RootKey(std::uint32_t root) {
    // Windows' root keys are these 32-bit values, sign-extended.
    return static_cast<KeyNumber>(static_cast<LONG_PTR>(static_cast<LONG>(root)));
}

long OpenKey(KeyNumber parent, std::string_view name, std::uint32_t options, std::uint32_t access,
             KeyNumber* key) {
    *key = 0;
    const auto systemName = ToCodePage(name);
    if (!systemName)
        return ERROR_FILE_NOT_FOUND;  // no key can have that name here
    HKEY opened = nullptr;
    const LONG r = ::RegOpenKeyExA(AsKey(parent), systemName->c_str(), options, access, &opened);
    // On failure *key keeps the 0 set at the start.
    if (r == ERROR_SUCCESS)
        *key = reinterpret_cast<KeyNumber>(opened);
    return r;
}

long QueryValue(KeyNumber key, std::string_view name, std::uint32_t* type, char* data,
                std::uint32_t* size) {
    const auto systemName = ToCodePage(name);
    if (!systemName)
        return ERROR_FILE_NOT_FOUND;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    DWORD valueType = REG_NONE;
    // Without a data buffer the query only measures the value.
    DWORD valueSize = data ? *size : 0;
    std::vector<BYTE> buffer(valueSize);
    const LONG r = ::RegQueryValueExA(AsKey(key), systemName->c_str(), nullptr, &valueType,
                                      data ? buffer.data() : nullptr, &valueSize);
    // The type is stored before the result is looked at, so the caller gets it even with
    // ERROR_MORE_DATA.
    if (type)
        *type = valueType;
    // Only ERROR_MORE_DATA changes *size, to the size the system asks for; other failures leave it
    // alone.
    if (r != ERROR_SUCCESS) {
        if (r == ERROR_MORE_DATA && size)
            *size = valueSize;
        return r;
    }
    // For text this is the size in the code page, not in UTF-8: a caller that allocates just this
    // much must be ready for ERROR_MORE_DATA when it reads.
    if (!data) {
        if (size)
            *size = valueSize;
        return ERROR_SUCCESS;
    }
    if (valueType == REG_SZ || valueType == REG_EXPAND_SZ) {
        const std::string text =
            FromCodePage(reinterpret_cast<const char*>(buffer.data()), valueSize);
        // In Windows-1252 "è" is one byte and in UTF-8 two: with *size at 1 the system's read
        // succeeds, but *size becomes 2 and nothing is copied.
        if (text.size() > *size) {
            *size = static_cast<std::uint32_t>(text.size());
            return ERROR_MORE_DATA;
        }
        std::copy(text.begin(), text.end(), data);
        *size = static_cast<std::uint32_t>(text.size());
        return ERROR_SUCCESS;
    }
    // Other types, REG_MULTI_SZ among them, are copied byte for byte with no conversion.
    std::copy(buffer.begin(), buffer.begin() + valueSize, data);
    *size = valueSize;
    return ERROR_SUCCESS;
}

long CloseKey(KeyNumber key) {
    return ::RegCloseKey(AsKey(key));
}

}  // namespace fettafile::win32

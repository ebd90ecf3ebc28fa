#include "platform/win32/WideText.h"

#include <windows.h>

#include <array>
#include <cwctype>

namespace fettafile {

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
// Begins with kLongPrefix as well, so code that tells the two apart must test this one first.
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::wstring Upper(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towupper(c));
    return out;
}

Status BadName() {
    return Status::FromFault(Fault::BadName);
}

}  // namespace

// On false *wide is left empty. Empty input is a success, handled apart because
// MultiByteToWideChar fails on a length of zero.
bool Widen(std::string_view utf8, std::wstring* wide) {
    wide->clear();
    if (utf8.empty())
        return true;
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                        static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return false;
    wide->resize(static_cast<std::size_t>(n));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          wide->data(), n);
    return true;
}

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                              n);
    }
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                              n, nullptr, nullptr);
    }
    return utf8;
}

bool IsDeviceName(std::wstring_view component) {
    // Windows reads a device in a name up to its first dot, spaces before
    // the dot left out: "nul.txt" and "CON .zip" are devices too.
    std::wstring_view base = component.substr(0, component.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.remove_suffix(1);
    const std::wstring name = Upper(base);
    static const std::array<std::wstring_view, 6> kFixed = {L"CON", L"PRN",    L"AUX",
                                                            L"NUL", L"CONIN$", L"CONOUT$"};
    for (std::wstring_view fixed : kFixed) {
        if (name == fixed)
            return true;
    }
    // Exactly four characters: "COM" and "COM10" are ordinary names, and so is "COM0" by the digit
    // test below.
    if (name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT"))) {
        const wchar_t digit = name[3];
        // COM1 to COM9 and the superscript ¹ ² ³ Windows also takes.
        return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
               digit == L'\u00B3';
    }
    return false;
}

Status SystemPath(const std::string& path, std::wstring* system) {
    system->clear();
    // The wide calls stop at a NUL, so the rest of the path would be dropped and another file
    // named.
    if (path.find('\0') != std::string::npos)
        return Status::FromFault(Fault::NotFound);
    std::wstring wide;
    if (path.empty() || !Widen(path, &wide))
        return BadName();
    // Done before the prefix tests, so that "//./x" is recognised as a device path too.
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    if (StartsWith(wide, kDevicePrefix))
        return BadName();
    const bool extended = StartsWith(wide, kLongPrefix);
    // Every component: a device name in a folder's place is refused as well.
    std::size_t start = extended ? kLongPrefix.size() : 0;
    // After a final backslash start equals the size and the component is empty, which substr
    // allows. After the last component start is one past the size, and the loop ends.
    while (start <= wide.size()) {
        std::size_t end = wide.find(L'\\', start);
        if (end == std::wstring::npos)
            end = wide.size();
        if (IsDeviceName(std::wstring_view(wide).substr(start, end - start)))
            return BadName();
        start = end + 1;
    }
    // Windows takes a path with this prefix literally, without resolving "." or "..", so it is
    // passed on as it stands.
    if (extended) {
        *system = std::move(wide);
        return Status::Ok();
    }
    // With no buffer the call returns the size needed with the closing NUL, 5 for "C:\a". When the
    // buffer is large enough it returns the length without the NUL, 4, so got < size below means
    // success.
    DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full;
    for (int attempt = 0; size > 0 && attempt < 3; ++attempt) {
        full.assign(size, L'\0');
        const DWORD got = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
        if (got < size) {
            full.resize(got);
            // A failed call returns 0, which also ends the loop here; the test after it then
            // refuses the path.
            size = got;
            break;
        }
        size = got;  // the current folder changed meanwhile
    }
    if (size == 0 || full.empty())
        return BadName();
    // Windows can itself turn a name into a device path while making it absolute, so the result is
    // tested as well.
    if (StartsWith(full, kDevicePrefix) || StartsWith(full, L"\\??\\"))
        return BadName();
    // The prefix already ends in a backslash, so the two leading ones are dropped:
    // \\server\share\a becomes \\?\UNC\server\share\a.
    if (StartsWith(full, L"\\\\"))
        *system = std::wstring(kLongUncPrefix) + full.substr(2);
    else
        *system = std::wstring(kLongPrefix) + full;
    return Status::Ok();
}

std::string DisplayPath(std::wstring_view system) {
    // Tested first: with only the shorter prefix removed, \\?\UNC\server\share would show as
    // UNC\server\share instead of \\server\share.
    if (StartsWith(system, kLongUncPrefix))
        return "\\\\" + Narrow(system.substr(kLongUncPrefix.size()));
    if (StartsWith(system, kLongPrefix))
        return Narrow(system.substr(kLongPrefix.size()));
    return Narrow(system);
}

}  // namespace fettafile

/*
 * Turns Windows error codes into Status values by searching a constant table. A code found there
 * takes its row's number and fault, with the text ErrorDescription gives for that number. For a
 * code without a row, the text comes from FormatMessageW and the number is computed from the code
 * itself. LastWin32Error reads the calling thread's last error and takes the same path. No state
 * is kept between calls, but the thread's last error has to be read before another system call
 * replaces it.
 */
#include "platform/win32/Win32Errors.h"

#include <windows.h>

#include <string>

#include "platform/win32/WideText.h"

namespace fettafile {

namespace {

// Not in every SDK's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// Number and fault vary independently: ERROR_INVALID_DRIVE and ERROR_NOT_READY share
// err::DeviceUnavailable, yet only the first is Fault::PathNotFound.
struct Entry {
    DWORD code;
    int number;
    // Callers branch on this, so changing a row changes behaviour: Win32FileSystem::PathStat falls
    // back to the folder entry only on Fault::Denied, and PutInPlace goes on after a failed open
    // only on Fault::NotFound.
    Fault fault;
};

// What each Windows error means to the user, in the numbers the program
// reports on every system (the POSIX adapter has the same table for errno).
constexpr Entry kTable[] = {
    {ERROR_FILE_NOT_FOUND, err::FileNotFound, Fault::NotFound},
    {ERROR_PATH_NOT_FOUND, err::PathNotFound, Fault::PathNotFound},
    {ERROR_BAD_NETPATH, err::PathNotFound, Fault::PathNotFound},
    {ERROR_BAD_NET_NAME, err::PathNotFound, Fault::PathNotFound},
    {ERROR_INVALID_DRIVE, err::DeviceUnavailable, Fault::PathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, err::TooManyFiles, Fault::Other},
    {ERROR_ACCESS_DENIED, err::PermissionDenied, Fault::Denied},
    {ERROR_WRITE_PROTECT, err::PermissionDenied, Fault::Denied},
    {ERROR_SHARING_VIOLATION, err::PermissionDenied, Fault::Denied},
    {ERROR_LOCK_VIOLATION, err::PermissionDenied, Fault::Denied},
    {ERROR_DELETE_PENDING, err::PermissionDenied, Fault::Denied},
    {ERROR_PRIVILEGE_NOT_HELD, err::PermissionDenied, Fault::Denied},
    {ERROR_NETWORK_ACCESS_DENIED, err::PermissionDenied, Fault::Denied},
    {ERROR_UNABLE_TO_REMOVE_REPLACED, err::PermissionDenied, Fault::Denied},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT, err::PermissionDenied, Fault::Denied},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, err::PermissionDenied, Fault::Denied},
    {ERROR_HANDLE_DISK_FULL, err::DiskFull, Fault::DiskFull},
    {ERROR_DISK_FULL, err::DiskFull, Fault::DiskFull},
    {kErrorDiskQuotaExceeded, err::DiskFull, Fault::DiskFull},
    {ERROR_FILE_TOO_LARGE, err::DiskFull, Fault::DiskFull},
    {ERROR_NOT_READY, err::DeviceUnavailable, Fault::Other},
    {ERROR_DEV_NOT_EXIST, err::DeviceUnavailable, Fault::Other},
    {ERROR_DEVICE_NOT_CONNECTED, err::DeviceUnavailable, Fault::Other},
    {ERROR_NO_MEDIA_IN_DRIVE, err::DeviceUnavailable, Fault::Other},
    {ERROR_CRC, err::DeviceIo, Fault::Other},
    {ERROR_SEEK, err::DeviceIo, Fault::Other},
    {ERROR_SECTOR_NOT_FOUND, err::DeviceIo, Fault::Other},
    {ERROR_WRITE_FAULT, err::DeviceIo, Fault::Other},
    {ERROR_READ_FAULT, err::DeviceIo, Fault::Other},
    {ERROR_GEN_FAILURE, err::DeviceIo, Fault::Other},
    {ERROR_IO_DEVICE, err::DeviceIo, Fault::Other},
    {ERROR_NETNAME_DELETED, err::DeviceIo, Fault::Other},
    {ERROR_UNEXP_NET_ERR, err::DeviceIo, Fault::Other},
    {ERROR_BROKEN_PIPE, err::DeviceIo, Fault::Other},
    {ERROR_FILE_EXISTS, err::PathFileAccess, Fault::Exists},
    {ERROR_ALREADY_EXISTS, err::PathFileAccess, Fault::Exists},
    {ERROR_DIR_NOT_EMPTY, err::PathFileAccess, Fault::Other},
    {ERROR_BUSY, err::PathFileAccess, Fault::Other},
    {ERROR_CANT_ACCESS_FILE, err::PathFileAccess, Fault::Other},
    {ERROR_CANT_RESOLVE_FILENAME, err::PathFileAccess, Fault::Other},
    {ERROR_INVALID_NAME, err::BadFileName, Fault::BadName},
    {ERROR_BAD_PATHNAME, err::BadFileName, Fault::BadName},
    {ERROR_FILENAME_EXCED_RANGE, err::BadFileName, Fault::BadName},
    {ERROR_DIRECTORY, err::BadFileName, Fault::BadName},
    {ERROR_INVALID_HANDLE, err::BadFileName, Fault::Other},
    {ERROR_NOT_SAME_DEVICE, err::RenameAcrossDisks, Fault::Other},
    {ERROR_INVALID_FUNCTION, err::InvalidCall, Fault::NotSupported},
    {ERROR_NOT_SUPPORTED, err::InvalidCall, Fault::NotSupported},
    {ERROR_CALL_NOT_IMPLEMENTED, err::InvalidCall, Fault::NotSupported},
    {ERROR_INVALID_PARAMETER, err::InvalidCall, Fault::Other},
    {ERROR_NEGATIVE_SEEK, err::InvalidCall, Fault::Other},
    {ERROR_NOACCESS, err::InvalidCall, Fault::Other},
    {ERROR_ARITHMETIC_OVERFLOW, err::Overflow, Fault::Other},
};

// Windows' own text for a code, in Italian when the system has it, without
// the line break and the full stop it ends with.
std::string SystemText(DWORD code) {
    // Stays null if no call allocates a buffer, which the tests below rely on.
    wchar_t* text = nullptr;
    // The system allocates the buffer, so it must be released with LocalFree. Inserts such as %1
    // stay as they are, since no arguments are passed for them.
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD n = 0;
    for (WORD language :
         {MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)}) {
        // With ALLOCATE_BUFFER the parameter receives the address of the pointer, not a buffer,
        // hence the cast.
        n = ::FormatMessageW(flags, nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0,
                             nullptr);
        if (n > 0)
            break;
    }
    // Copied before the buffer is freed; n does not count the terminating null.
    std::wstring wide = n > 0 && text ? std::wstring(text, n) : std::wstring();
    if (text)
        ::LocalFree(text);
    // Works from the end, so ".\r\n" goes completely, while full stops inside the text stay. The
    // empty test comes first because back() needs at least one character.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                             wide.back() == L'.')) {
        wide.pop_back();
    }
    // Without any text left, code 1460 reads "codice 1460".
    return wide.empty() ? "codice " + std::to_string(code) : Narrow(wide);
}

}  // namespace

Status StatusFromWin32(std::uint32_t code) {
    // Zero is success, so a caller that passes on a last error of zero gets Ok.
    if (code == ERROR_SUCCESS)
        return Status::Ok();
    // The first matching row wins, so a second row for the same code would have no effect.
    for (const Entry& entry : kTable) {
        if (entry.code == code)
            return Status(entry.number, ErrorDescription(entry.number), entry.fault);
    }
    // ERROR_TIMEOUT, 1460, has no row and becomes err::SystemBase + 1460.
    return Status(err::SystemBase + static_cast<int>(code),
                  "Errore del sistema operativo: " + SystemText(code), Fault::Other);
}

Status LastWin32Error() {
    return StatusFromWin32(::GetLastError());
}

}  // namespace fettafile

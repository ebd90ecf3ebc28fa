#include "platform/win32/Win32FileSystem.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <random>

#include "platform/win32/WideText.h"
#include "platform/win32/Win32Errors.h"

namespace fettafile {

namespace {

// One ReadFile or WriteFile moves at most this much; the caller goes on
// with the rest.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;
// Longest part of the target's name kept in a replacement's hidden name, in
// UTF-16 units, so that the name stays within 255 of them.
constexpr std::size_t kTempNameKeep = 200;

// What a replacement takes over from the file it replaces: a read-only file
// is not replaced at all, and the rest is the system's to decide.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE AsHandle(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}
FileHandle AsFile(HANDLE handle) {
    return reinterpret_cast<FileHandle>(handle);
}

// "X:\" of an \\?\X:\... path, or empty.
std::wstring DriveRoot(const std::wstring& system) {
    constexpr std::size_t at = 4;  // after \\?\ .
    if (system.size() >= at + 2 && system[at + 1] == L':' && system.rfind(L"\\\\?\\", 0) == 0 &&
        system.rfind(L"\\\\?\\UNC\\", 0) != 0) {
        return system.substr(at, 2) + L"\\";
    }
    return {};
}

// The last error of a call on path: a path on a drive that does not exist is
// "Periferica non disponibile" rather than a missing file or folder.
Status PathError(const std::wstring& system) {
    const DWORD code = ::GetLastError();
    // A file missing from a folder below the root says that folder, and so
    // its drive, is there. Asking the system about the drive costs more than
    // the open itself (under Wine a round trip to the mount manager), and the
    // split and the join look for hundreds of parts that are not there yet.
    const std::wstring root = DriveRoot(system);
    const bool belowRoot = system.find(L'\\', 4 + root.size()) != std::wstring::npos;
    const bool missingDrive = code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_DRIVE ||
                              code == ERROR_NOT_READY ||
                              (code == ERROR_FILE_NOT_FOUND && !belowRoot);
    if (missingDrive && !root.empty()) {
        if (::GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) {
            return Status(err::DeviceUnavailable, ErrorDescription(err::DeviceUnavailable),
                          Fault::PathNotFound);
        }
    }
    return StatusFromWin32(code);
}

std::uint64_t Join(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// The kind and visibility of a file on the disk, from its attributes.
void Classify(DWORD attributes, DWORD reparseTag, FileInfo* info) {
    info->hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT)) {
        info->kind = FileKind::Symlink;
    } else {
        info->kind =
            (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : FileKind::Regular;
    }
}

Status Describe(HANDLE handle, FileInfo* info) {
    *info = FileInfo{};
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR)
            return LastWin32Error();
        // A console or a serial port; a pipe.
        info->kind = type == FILE_TYPE_CHAR ? FileKind::Device : FileKind::Other;
        return Status::Ok();
    }
    BY_HANDLE_FILE_INFORMATION data{};
    if (!::GetFileInformationByHandle(handle, &data))
        return LastWin32Error();
    info->id.volume = data.dwVolumeSerialNumber;
    info->id.index = Join(data.nFileIndexHigh, data.nFileIndexLow);
    info->size = static_cast<std::int64_t>(Join(data.nFileSizeHigh, data.nFileSizeLow));
    info->links = data.nNumberOfLinks;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
        tag.ReparseTag = 0;
    }
    Classify(data.dwFileAttributes, tag.ReparseTag, info);
    return Status::Ok();
}

bool SetDeleteOnClose(HANDLE handle, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

// Hidden names next to target for the file that replaces it.
class TemporaryNames {
public:
    explicit TemporaryNames(const std::wstring& target) : random_(std::random_device{}()) {
        const std::size_t slash = target.find_last_of(L'\\');
        std::wstring name = target.substr(slash + 1);
        if (name.size() > kTempNameKeep) {
            std::size_t keep = kTempNameKeep;
            // Not between the two halves of a surrogate pair.
            if (name[keep] >= 0xDC00 && name[keep] < 0xE000)
                --keep;
            name.resize(keep);
        }
        prefix_ = target.substr(0, slash + 1) + L"." + name + L".fettafile-";
    }
    std::wstring Next() {
        static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
        std::wstring candidate = prefix_;
        for (int i = 0; i < 6; ++i)
            candidate += kLetters[random_() % (std::size(kLetters) - 1)];
        return candidate;
    }

private:
    std::wstring prefix_;
    std::mt19937 random_;
};

}  // namespace

Status Win32FileSystem::Open(const std::string& path, OpenMode mode, FileHandle* file) {
    *file = kNoFile;
    std::wstring system;
    if (Status status = SystemPath(path, &system); !status)
        return status;
    DWORD access = GENERIC_WRITE;
    // Others may read what is being written; what is being read, others may
    // change or rename meanwhile, as on every other system.
    DWORD share = FILE_SHARE_READ;
    DWORD disposition = OPEN_EXISTING;
    DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
    switch (mode) {
        case OpenMode::Read:
            access = GENERIC_READ;
            share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
            // A folder opens too, and is then told apart by its kind.
            flags |= FILE_FLAG_BACKUP_SEMANTICS;
            break;
        case OpenMode::WriteExisting:
        case OpenMode::Settle:  // a flush asks for the right to write
            break;
        case OpenMode::Write:
            disposition = CREATE_ALWAYS;
            break;
        case OpenMode::CreateNew:
            disposition = CREATE_NEW;
            break;
    }
    HANDLE handle =
        ::CreateFileW(system.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Status status = PathError(system);
        // A folder where a file is to be written.
        if (status.fault() == Fault::Denied && mode != OpenMode::Read) {
            const DWORD attributes = ::GetFileAttributesW(system.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return Status(err::PathFileAccess, ErrorDescription(err::PathFileAccess));
        }
        return status;
    }
    *file = AsFile(handle);
    return Status::Ok();
}

Status Win32FileSystem::Read(FileHandle file, void* buffer, std::size_t count, std::size_t* got) {
    *got = 0;
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min(count, kMaxTransfer));
    if (!::ReadFile(AsHandle(file), buffer, want, &n, nullptr)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE)
            return Status::Ok();
        return StatusFromWin32(code);
    }
    *got = n;
    return Status::Ok();
}

Status Win32FileSystem::Write(FileHandle file, const void* buffer, std::size_t count,
                              std::size_t* written) {
    *written = 0;
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min(count, kMaxTransfer));
    if (!::WriteFile(AsHandle(file), buffer, want, &n, nullptr))
        return LastWin32Error();
    *written = n;
    // Nothing written and no error: the medium took nothing more.
    if (n == 0 && count > 0)
        return StatusFromWin32(ERROR_DISK_FULL);
    return Status::Ok();
}

Status Win32FileSystem::Seek(FileHandle file, std::int64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    if (!::SetFilePointerEx(AsHandle(file), to, nullptr, FILE_BEGIN))
        return LastWin32Error();
    return Status::Ok();
}

Status Win32FileSystem::Close(FileHandle file) {
    return ::CloseHandle(AsHandle(file)) ? Status::Ok() : LastWin32Error();
}

Status Win32FileSystem::Flush(FileHandle file) {
    return ::FlushFileBuffers(AsHandle(file)) ? Status::Ok() : LastWin32Error();
}

Status Win32FileSystem::FileStat(FileHandle file, FileInfo* info) {
    return Describe(AsHandle(file), info);
}

Status Win32FileSystem::FileShape(FileHandle file, FileInfo* info) {
    *info = FileInfo{};
    HANDLE handle = AsHandle(file);
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK)
        return Describe(handle, info);
    // Two questions to the file alone: GetFileInformationByHandle also asks
    // the volume for its serial number, which under Wine is a round trip to
    // the mount manager, made for every part the split and the join open.
    FILE_STANDARD_INFO standard{};
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
        !::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
        return LastWin32Error();
    }
    info->size = standard.EndOfFile.QuadPart;
    info->links = standard.NumberOfLinks;
    Classify(tag.FileAttributes, tag.ReparseTag, info);
    return Status::Ok();
}

Status Win32FileSystem::PathStat(const std::string& path, FileInfo* info, bool followLinks) {
    *info = FileInfo{};
    std::wstring system;
    if (Status status = SystemPath(path, &system); !status)
        return status;
    // Attributes only: no data access, so no other program's sharing stands
    // in the way.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle = ::CreateFileW(system.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A file the system keeps to itself (a paging file) is still
        // described by its entry in the folder.
        Status status = PathError(system);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (status.fault() != Fault::Denied ||
            !::GetFileAttributesExW(system.c_str(), GetFileExInfoStandard, &data)) {
            return status;
        }
        info->size = static_cast<std::int64_t>(Join(data.nFileSizeHigh, data.nFileSizeLow));
        info->hidden =
            (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        info->kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory
                                                                        : FileKind::Regular;
        return Status::Ok();
    }
    Status status = Describe(handle, info);
    ::CloseHandle(handle);
    return status;
}

Status Win32FileSystem::FreeSpace(const std::string& folder, std::uint64_t* bytes) {
    *bytes = 0;
    std::wstring system;
    if (Status status = SystemPath(folder, &system); !status)
        return status;
    if (system.back() != L'\\')
        system += L'\\';
    // What this user may still fill: quotas counted.
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(system.c_str(), &available, nullptr, nullptr))
        return PathError(system);
    *bytes = available.QuadPart;
    return Status::Ok();
}

Status Win32FileSystem::Remove(const std::string& path) {
    std::wstring system;
    if (Status status = SystemPath(path, &system); !status)
        return status;
    return ::DeleteFileW(system.c_str()) ? Status::Ok() : PathError(system);
}

Status Win32FileSystem::ReadLink(const std::string& path, std::string* target) {
    target->clear();
    std::wstring system;
    if (Status status = SystemPath(path, &system); !status)
        return status;
    // Where the link finally leads, every link on the way followed.
    HANDLE handle = ::CreateFileW(system.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return PathError(system);
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= final.size()) {
        final.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    Status status = n == 0 ? LastWin32Error() : Status::Ok();
    ::CloseHandle(handle);
    if (status) {
        final.resize(n);
        *target = DisplayPath(final);
    }
    return status;
}

Status Win32FileSystem::ListFolder(const std::string& folder, std::vector<std::string>* names) {
    names->clear();
    std::wstring system;
    if (Status status = SystemPath(folder, &system); !status)
        return status;
    if (system.back() != L'\\')
        system += L'\\';
    system += L'*';
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileExW(system.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return Status::Ok();  // an empty drive's root has not even "."
        return PathError(system);
    }
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..")
            names->push_back(Narrow(name));
    } while (::FindNextFileW(find, &entry));
    const DWORD code = ::GetLastError();
    ::FindClose(find);
    return code == ERROR_NO_MORE_FILES ? Status::Ok() : StatusFromWin32(code);
}

Status Win32FileSystem::CreateReplacement(const std::string& target, FileHandle* file) {
    *file = kNoFile;
    std::wstring system;
    if (Status status = SystemPath(target, &system); !status)
        return status;
    TemporaryNames names(system);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate = names.Next();
        // DELETE, to mark it for deletion at once; attributes, to show it
        // once it is complete.
        HANDLE handle = ::CreateFileW(
            candidate.c_str(),
            GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
            nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_FLAG_SEQUENTIAL_SCAN,
            nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
                continue;
            ::SetLastError(code);
            return PathError(candidate);
        }
        // Gone with the last handle, also when the program is killed. A file
        // system that cannot mark it keeps it until PutInPlace or the
        // discard; a kill meanwhile leaves it, hidden, next to the old file.
        SetDeleteOnClose(handle, true);
        *file = AsFile(handle);
        std::lock_guard lock(mutex_);
        replacements_[*file] = std::move(candidate);
        return Status::Ok();
    }
    return Status(err::PathFileAccess, ErrorDescription(err::PathFileAccess));
}

Status Win32FileSystem::PutInPlace(FileHandle file, const std::string& target) {
    std::wstring temporary;
    {
        std::lock_guard lock(mutex_);
        auto it = replacements_.find(file);
        if (it == replacements_.end())
            return Status::Error(err::InvalidCall);
        temporary = std::move(it->second);
        replacements_.erase(it);
    }
    HANDLE handle = AsHandle(file);
    std::wstring system;
    Status status = SystemPath(target, &system);
    if (status && !::FlushFileBuffers(handle))
        status = LastWin32Error();
    // Visible and kept from here on: the name it takes is the target's, and
    // so are the attributes the old file had (ReplaceFileW carries them too,
    // where the system's does).
    const DWORD old = status ? ::GetFileAttributesW(system.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool replacing = old != INVALID_FILE_ATTRIBUTES;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = replacing ? old & kKeptAttributes : 0;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (status && !::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic))
        status = LastWin32Error();
    if (status && !SetDeleteOnClose(handle, false))
        status = LastWin32Error();
    if (!status) {
        SetDeleteOnClose(handle, true);
        ::CloseHandle(handle);
        ::DeleteFileW(temporary.c_str());
        return status;
    }
    if (!::CloseHandle(handle)) {
        status = LastWin32Error();
        ::DeleteFileW(temporary.c_str());
        return status;
    }
    // A file another program holds without letting it be deleted cannot be
    // replaced: said before ReplaceFileW is asked, which on some systems
    // leaves a file of its own behind when it fails.
    if (replacing) {
        HANDLE held = ::CreateFileW(system.c_str(), DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (held == INVALID_HANDLE_VALUE) {
            status = PathError(system);
            if (status.fault() != Fault::NotFound) {
                ::DeleteFileW(temporary.c_str());
                return status;
            }
            status = Status::Ok();
        } else {
            ::CloseHandle(held);
        }
    }
    bool placed = false;
    if (replacing) {
        // Keeps what the old file had: attributes, security, named streams.
        placed = ::ReplaceFileW(system.c_str(), temporary.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                nullptr, nullptr) != 0;
        const DWORD code = placed ? ERROR_SUCCESS : ::GetLastError();
        // The old file went meanwhile, or ReplaceFileW moved it aside and
        // could not put the new one in its place: a plain move then.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            placed = ::MoveFileExW(temporary.c_str(), system.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        } else if (!placed) {
            ::SetLastError(code);
        }
    } else {
        placed = ::MoveFileExW(temporary.c_str(), system.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    if (!placed) {
        status = PathError(system);
        ::DeleteFileW(temporary.c_str());
    }
    return status;
}

void Win32FileSystem::DiscardReplacement(FileHandle file) {
    std::wstring temporary;
    {
        std::lock_guard lock(mutex_);
        auto it = replacements_.find(file);
        if (it != replacements_.end()) {
            temporary = std::move(it->second);
            replacements_.erase(it);
        }
    }
    SetDeleteOnClose(AsHandle(file), true);
    ::CloseHandle(AsHandle(file));
    if (!temporary.empty() && ::GetFileAttributesW(temporary.c_str()) != INVALID_FILE_ATTRIBUTES)
        ::DeleteFileW(temporary.c_str());
}

FileSystem& SystemFileSystem() {
    static Win32FileSystem system;
    return system;
}

}  // namespace fettafile

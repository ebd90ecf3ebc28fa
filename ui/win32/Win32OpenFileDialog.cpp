#include "ui/win32/Win32OpenFileDialog.h"

#include <vector>

#include "platform/win32/WideText.h"
#include "platform/win32/WinApi.h"

namespace fettafile {

Status Win32OpenFileDialog::GetOpenFileName(OpenFileRequest& request, bool* confirmed) {
    *confirmed = false;
    if (Status status = CheckRequest(request); !status)
        return status;

    // The dialog's own terminator follows the list, so it ends in two NULs.
    const std::wstring filter = Widen(request.filter) + L'\0';
    const std::wstring title = Widen(request.title);
    const std::wstring defaultExtension = Widen(request.defaultExtension);
    const std::wstring initialDir = Widen(request.initialDir);
    // The buffers hold the same number of characters as the request's,
    // every one NUL.
    std::vector<wchar_t> file(static_cast<std::size_t>(request.maxFile) + 1, L'\0');
    std::vector<wchar_t> fileTitle(static_cast<std::size_t>(request.maxFileTitle) + 1, L'\0');

    OPENFILENAMEW record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = static_cast<HWND>(request.owner);
    record.hInstance = GetModuleHandleW(nullptr);
    record.lpstrFilter = filter.c_str();
    record.nFilterIndex = static_cast<DWORD>(request.filterIndex);
    record.lpstrFile = file.data();
    record.nMaxFile = static_cast<DWORD>(request.maxFile);
    record.lpstrFileTitle = fileTitle.data();
    record.nMaxFileTitle = static_cast<DWORD>(request.maxFileTitle);
    record.lpstrInitialDir = request.initialDir.empty() ? nullptr : initialDir.c_str();
    record.lpstrTitle = title.c_str();
    record.Flags = 0;
    record.lpstrDefExt = defaultExtension.c_str();

    // Zero is a cancel or a failure of the dialog, a path too long for the
    // buffer among them; the dialog has told the user what it had to.
    if (!GetOpenFileNameW(&record))
        return Status::Ok();

    const std::string path = Narrow(file.data());
    const std::string name = Narrow(fileTitle.data());
    if (!StoreInBuffer(request.file, request.maxFile, path))
        return Status::Ok();
    StoreInBuffer(request.fileTitle, request.maxFileTitle, name);
    *confirmed = true;
    return Status::Ok();
}

}  // namespace fettafile

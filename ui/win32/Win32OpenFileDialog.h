#pragma once

#include "platform/OpenFileDialog.h"

namespace fettafile {

// The system's common open-file dialog, GetOpenFileNameW, over the window
// the request names (an HWND). The filter list keeps its NUL separators on
// the way in; the chosen path comes back in the request's file buffer, which
// counts characters, as UTF-8.
class Win32OpenFileDialog : public OpenFileDialog {
public:
    Status GetOpenFileName(OpenFileRequest& request, bool* confirmed) override;
};

}  // namespace fettafile

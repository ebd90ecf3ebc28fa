#pragma once

#include <string>

#include "platform/Status.h"

namespace fettafile {

// The window a dialog is modal to; in the program it is the QWidget of the
// main window.
using WindowHandle = void*;

// What the file chooser hands to the open-file dialog and reads back from it.
// Texts are UTF-8, and the buffers count characters: a buffer of 257
// characters takes a path of at most 256 characters and its closing NUL.
struct OpenFileRequest {
    WindowHandle owner = nullptr;
    // Pairs of display text and pattern, each followed by a NUL; one more
    // NUL (here or the dialog's own terminator) closes the list. A pattern
    // may hold several patterns separated by ";".
    std::string filter;
    // 1-based entry of the filter list shown first.
    int filterIndex = 1;
    // On success the dialog writes the chosen full path here, followed by a
    // NUL; the rest of the buffer keeps what it held.
    std::string file;
    // The longest text the file buffer takes, its closing NUL included.
    int maxFile = 0;
    // Receives the bare file name, the same way.
    std::string fileTitle;
    int maxFileTitle = 0;
    // Empty: the dialog starts where it likes.
    std::string initialDir;
    std::string title;
    std::string defaultExtension;
};

// The system's open-file dialog.
class OpenFileDialog {
public:
    virtual ~OpenFileDialog() = default;

    // Shows the dialog and waits until the user closes it. *confirmed is true
    // when the user chose a file (its path then stands in request.file), false
    // when the user cancelled or the dialog failed, for instance because the
    // path does not fit in the buffer. An error status means the dialog could
    // not be shown at all.
    virtual Status GetOpenFileName(OpenFileRequest& request, bool* confirmed) = 0;
};

// InvalidCall when the request cannot be shown: a buffer shorter than its
// stated maximum, or a filter list that does not end in a NUL.
Status CheckRequest(const OpenFileRequest& request);

// Writes path and a closing NUL at the start of buffer, keeping the buffer's
// length in characters. False, and buffer unchanged, when the path and its
// NUL do not fit in max characters.
bool StoreInBuffer(std::string& buffer, int max, const std::string& path);

// The text of a buffer before its first NUL.
std::string TextBeforeNul(const std::string& buffer);

}  // namespace fettafile

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fettafile {

inline constexpr const char* kAppTitle = "Fettafile";

// Message-box styles and answers, with the values Windows gives them.
inline constexpr int MB_OK = 0;
inline constexpr int MB_YESNO = 4;
inline constexpr int MB_ICONHAND = 16;
inline constexpr int MB_ICONQUESTION = 32;
inline constexpr int MB_ICONEXCLAMATION = 48;
inline constexpr int MB_ICONASTERISK = 64;
inline constexpr int MB_DEFBUTTON2 = 256;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The three fields a style is made of: which buttons, which icon, and which
// button is the default.
inline constexpr int kMbButtonsMask = 0xF;
inline constexpr int kMbIconMask = 0xF0;
inline constexpr int kMbDefaultButtonMask = 0xF00;

inline constexpr int MbButtons(int style) {
    return style & kMbButtonsMask;
}
inline constexpr int MbIcon(int style) {
    return style & kMbIconMask;
}
inline constexpr int MbDefaultButton(int style) {
    return style & kMbDefaultButtonMask;
}

// The user-interface port: how the program talks to the person using it.
// The window is one adapter of it, a terminal another, tests a third.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Shows a modal box and returns IDOK, IDYES or IDNO. An omitted title
    // shows kAppTitle.
    virtual int MessageBox(const std::string& prompt, int style,
                           const std::optional<std::string>& title = std::nullopt) = 0;
    // Replaces the main window's caption; Refresh repaints the window.
    virtual void SetCaption(const std::string& text) = 0;
    virtual void Refresh() = 0;
    // The bytes a split or join has copied so far, of total (0 when not
    // known): for an adapter that shows more than the captions. The window
    // shows the captions only.
    virtual void Progress(std::int64_t done, std::int64_t total) {
        (void)done;
        (void)total;
    }
    // A split or join starts writing path: each part in turn, or the joined
    // file (replaces tells that it takes the place of an existing file only
    // once complete). The window's caption says as much; an adapter without
    // one can tell the user which files were written.
    virtual void Writing(const std::string& path, bool replaces) {
        (void)path;
        (void)replaces;
    }
    // The "Errore #" box of a failed file operation. about names what it was
    // working on ("file 'x.001'", "copiando 'x.bin' in 'x.001'"), empty when
    // nothing in particular: the window shows that in its caption and the box
    // alone; an adapter without a caption may add it to the box.
    virtual int ErrorBox(const std::string& prompt, const std::string& title,
                         const std::string& about) {
        (void)about;
        return MessageBox(prompt, MB_ICONEXCLAMATION, title);
    }
    // The split or join has ended, however it ended, and its files are
    // closed; its outcome box, if any, comes next. An adapter that shows
    // Progress takes it away here.
    virtual void Finished() {}
};

}  // namespace fettafile

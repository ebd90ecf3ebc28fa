#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fettafile {

inline constexpr const char* kAppTitle = "Fettafile";

// Message-box styles, with the values Windows gives them. A style is made
// of three fields: which buttons, which icon, and which button is the
// default; combine them with |.
enum class MbStyle : unsigned {
    Ok = 0,
    YesNo = 4,
    IconHand = 16,
    IconQuestion = 32,
    IconExclamation = 48,
    IconAsterisk = 64,
    DefButton2 = 256,
};

// The answers of a box, with the values Windows gives them.
enum class MbAnswer : int {
    Ok = 1,
    Yes = 6,
    No = 7,
};

constexpr MbStyle operator|(MbStyle a, MbStyle b) {
    return static_cast<MbStyle>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

inline constexpr unsigned kMbButtonsMask = 0xF;
inline constexpr unsigned kMbIconMask = 0xF0;
inline constexpr unsigned kMbDefaultButtonMask = 0xF00;

// The fields of a style.
constexpr MbStyle MbButtons(MbStyle style) {
    return static_cast<MbStyle>(static_cast<unsigned>(style) & kMbButtonsMask);
}
constexpr MbStyle MbIcon(MbStyle style) {
    return static_cast<MbStyle>(static_cast<unsigned>(style) & kMbIconMask);
}
constexpr MbStyle MbDefaultButton(MbStyle style) {
    return static_cast<MbStyle>(static_cast<unsigned>(style) & kMbDefaultButtonMask);
}

// The user-interface port: how the program talks to the person using it.
// The window is one adapter of it, a terminal another, tests a third.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Shows a modal box and returns its answer. An omitted title shows
    // kAppTitle.
    virtual MbAnswer MessageBox(const std::string& prompt, MbStyle style,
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
    virtual MbAnswer ErrorBox(const std::string& prompt, const std::string& title,
                              const std::string& about) {
        (void)about;
        return MessageBox(prompt, MbStyle::IconExclamation, title);
    }
    // Asked by a split or a join between its steps: true when the user has
    // asked it to stop, and then it ends at once, takes away what it wrote,
    // and shows no box of its own. An adapter may hold the work here for as
    // long as it asks the user whether to stop.
    virtual bool StopRequested() { return false; }
    // The split or join has ended, however it ended, and its files are
    // closed; its outcome box, if any, comes next. An adapter that shows
    // Progress takes it away here.
    virtual void Finished() {}
};

}  // namespace fettafile

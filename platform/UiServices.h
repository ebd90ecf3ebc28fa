#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FileSystem.h"
#include "Status.h"

namespace fettafile {

inline constexpr const char* kAppTitle = "Fettafile";

// Message-box styles and answers, with the values Windows gives them.
inline constexpr int MB_OK = 0;
inline constexpr int MB_YESNO = 4;
inline constexpr int MB_ICONQUESTION = 32;
inline constexpr int MB_ICONEXCLAMATION = 48;
inline constexpr int MB_DEFBUTTON2 = 256;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// How Copy moves bytes between the two slots.
enum class CopyMethod {
    Auto,       // in-kernel copy, falling back to ReadWrite where it is refused
    ReadWrite,  // plain reads and writes through a buffer
};

// What the split and join engine, and the windows, take from the platform:
// message boxes, the main window's caption, and byte files in two slots
// (1: the file being read, 2: the file being written).
class UiServices {
public:
    explicit UiServices(FileSystem& fs = SystemFileSystem());
    virtual ~UiServices();
    UiServices(const UiServices&) = delete;
    UiServices& operator=(const UiServices&) = delete;

    // Shows a modal box and returns IDOK, IDYES or IDNO. An omitted title
    // shows kAppTitle.
    virtual int MessageBox(const std::string& prompt, int style,
                           const std::optional<std::string>& title = std::nullopt) = 0;
    // Replaces the main window's caption; Refresh repaints the window.
    virtual void SetCaption(const std::string& text) = 0;
    virtual void Refresh() = 0;

    // --- Byte files -----------------------------------------------------
    // Opens an existing file at position 0; nothing is created.
    Status OpenForReading(const std::string& path, int slot);
    // Opens at position 0, creating the file or emptying an existing one.
    Status OpenForWriting(const std::string& path, int slot);
    // Creates a new file that must not exist yet (O_EXCL) with the given
    // permission bits, for writing; used for temporary files.
    Status CreateNew(const std::string& path, int slot, unsigned mode);
    Status Length(int slot, std::int64_t* length);
    // Reads up to n bytes from the current position; fewer only at the end.
    Status Read(int slot, std::size_t n, std::string* bytes);
    bool AtEnd(int slot);
    Status Write(int slot, std::string_view bytes);
    // Copies up to n bytes from the position of slot `from` to slot `to`,
    // advancing both; *copied tells how many (fewer only at the end of from).
    Status Copy(int from, int to, std::int64_t n, std::int64_t* copied);
    // Hints that the next n bytes of slot's file will be read soon.
    void WillRead(int slot, std::int64_t n);
    // Sets aside disk room for the next n bytes written to slot's file, where
    // the file system can; closing the slot gives back what was not used.
    void Reserve(int slot, std::int64_t n);
    // Forces the data and metadata written to slot's file to the disk.
    Status Flush(int slot);
    // Describes the file open in a slot.
    Status Info(int slot, FileInfo* info);
    // Sets the permission bits of the file open in a slot (not narrowed by
    // the umask, unlike the mode given to CreateNew).
    Status ChangeMode(int slot, unsigned mode);
    // Closes the slot; closing an unused slot does nothing.
    Status Close(int slot);
    // Closes both slots, ignoring errors: for ways out after a failure.
    void CloseAll();
    bool IsOpen(int slot) const;

    // True when path names at least one ordinary file (see FileExists).
    bool Exists(const std::string& path) const;

    void SetCopyMethod(CopyMethod method) { copyMethod_ = method; }
    FileSystem& Fs() { return fs_; }

private:
    struct Slot {
        int fd = -1;
        std::int64_t position = 0;
        std::string path;
        bool reserved = false;
    };
    Slot* Use(int slot);
    Status Open(const std::string& path, int slot, int flags, unsigned mode);
    Status CopyReadWrite(Slot& in, Slot& out, std::int64_t n, std::int64_t* copied);

    FileSystem& fs_;
    Slot slots_[2];
    CopyMethod copyMethod_ = CopyMethod::Auto;
};

// True when path names at least one ordinary file: a regular file (links are
// followed) whose name does not start with "." (hidden). Directories do not
// count. "*" and "?" in the last component match like a file pattern; a
// directory path ending in "/" counts when the directory holds such a file.
// A path that cannot be examined counts as not found.
bool FileExists(const std::string& path);

}  // namespace fettafile

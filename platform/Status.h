#pragma once

#include <string>
#include <utility>

namespace fettafile {

// The error numbers the program reports in its "Errore #" boxes. They are the
// classic numbers users of such tools know; each comes with an Italian text.
namespace err {
inline constexpr int InvalidCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int BadFileName = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIo = 57;
inline constexpr int DiskFull = 61;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int RenameAcrossDisks = 74;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
// An operating-system error the table does not know is reported as this base
// plus the system's own error code, with the system's own description after
// an Italian lead-in.
inline constexpr int SystemBase = 1000;
}  // namespace err

// Why a file operation failed, in the program's terms: what the program's
// own logic needs to tell apart, whatever the system. The number and the
// description of a Status are what the user sees; the fault is what the
// program decides on.
enum class Fault {
    None,
    NotFound,      // no file of that name (the folder exists)
    PathNotFound,  // a folder on the way is missing
    Exists,        // the name is taken (OpenMode::CreateNew)
    Denied,        // permission, a read-only medium, a file another program holds
    DiskFull,      // no room, a quota, a file too large for the file system
    NotSupported,  // the system or file system has no such operation
    BadName,       // a name the system refuses (a device name, a character)
    Other,
};

// The outcome of a platform operation: success, or an error number with its
// description. Errors travel as values; nothing in the engine throws. Each
// system's adapter turns its own error codes into these (platform/posix:
// ErrnoTable). A Status cannot be dropped unseen: one that is not looked at
// goes through IgnoreStatus, which names why it does not matter.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(int number, std::string description, Fault fault = Fault::Other)
        : number_(number), description_(std::move(description)), fault_(fault) {}

    static Status Ok() { return {}; }
    // An error of the program's own table (err::...), with its Italian text.
    static Status Error(int number);
    // A fault of the program's own table, with its error number and text
    // (Fault::NotFound gives err::FileNotFound, ...).
    static Status FromFault(Fault fault);

    bool ok() const { return number_ == 0; }
    explicit operator bool() const { return ok(); }
    int number() const { return number_; }
    const std::string& description() const { return description_; }
    Fault fault() const { return ok() ? Fault::None : fault_; }

private:
    int number_ = 0;
    std::string description_;
    Fault fault_ = Fault::None;
};

// Drops a status on purpose: a clean-up on a way out that already failed,
// say, where a second error would only hide the first. The reason is there
// for the reader.
inline void IgnoreStatus(const Status& status, const char* reason) {
    (void)status;
    (void)reason;
}

// The Italian description of one of the program's error numbers, or empty
// text for a number the table does not hold.
std::string ErrorDescription(int number);

}  // namespace fettafile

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

// The outcome of a platform operation: success, or an error number with its
// description. Errors travel as values; nothing in the engine throws.
class Status {
public:
    Status() = default;
    Status(int number, std::string description)
        : number_(number), description_(std::move(description)) {}

    static Status Ok() { return {}; }
    // An error of the program's own table (err::...), with its Italian text.
    static Status Error(int number);
    // The error matching an operating-system error code (errno).
    static Status FromErrno(int code);

    bool ok() const { return number_ == 0; }
    explicit operator bool() const { return ok(); }
    int number() const { return number_; }
    const std::string& description() const { return description_; }

private:
    int number_ = 0;
    std::string description_;
};

// The Italian description of one of the program's error numbers, or empty
// text for a number the table does not hold.
std::string ErrorDescription(int number);

}  // namespace fettafile

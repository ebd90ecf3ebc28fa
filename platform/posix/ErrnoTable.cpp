/*
 * Turns an errno value into a Status by a linear search of one table, with a fallback for codes
 * the table lacks. The table supplies number and fault, while the text comes from
 * ErrorDescription. A new row therefore needs a number ErrorDescription knows, or the user sees an
 * empty description.
 */
#include "platform/posix/ErrnoTable.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace fettafile {

namespace {

// number and fault are set separately because they can differ in detail: EEXIST and EBUSY both
// show err::PathFileAccess, but only EEXIST carries Fault::Exists.
struct Row {
    int code;
    int number;
    Fault fault;
};

// One row a system error: the classic number users of such tools know, and
// what the program makes of it.
constexpr Row kTable[] = {
    {ENOENT, err::FileNotFound, Fault::NotFound},
    {ENOTDIR, err::PathNotFound, Fault::PathNotFound},
    {EACCES, err::PermissionDenied, Fault::Denied},
    {EPERM, err::PermissionDenied, Fault::Denied},
    {EROFS, err::PermissionDenied, Fault::Denied},
    {ETXTBSY, err::PermissionDenied, Fault::Denied},
    {ENOSPC, err::DiskFull, Fault::DiskFull},
    {EDQUOT, err::DiskFull, Fault::DiskFull},
    {EFBIG, err::DiskFull, Fault::DiskFull},
    {EIO, err::DeviceIo, Fault::Other},
    {EMFILE, err::TooManyFiles, Fault::Other},
    {ENFILE, err::TooManyFiles, Fault::Other},
    {ENXIO, err::DeviceUnavailable, Fault::Other},
    {ENODEV, err::DeviceUnavailable, Fault::Other},
    {ENOMEDIUM, err::DeviceUnavailable, Fault::Other},
    {EISDIR, err::PathFileAccess, Fault::Other},
    {ELOOP, err::PathFileAccess, Fault::Other},
    {EEXIST, err::PathFileAccess, Fault::Exists},
    {EBUSY, err::PathFileAccess, Fault::Other},
    {ENAMETOOLONG, err::BadFileName, Fault::BadName},
    {EILSEQ, err::BadFileName, Fault::BadName},
    {EBADF, err::BadFileName, Fault::Other},
    {EINVAL, err::InvalidCall, Fault::Other},
    {EXDEV, err::RenameAcrossDisks, Fault::Other},
    {ENOTEMPTY, err::PathFileAccess, Fault::Other},
    {EMLINK, err::PathFileAccess, Fault::Other},
    {ESTALE, err::DeviceIo, Fault::Other},
    {ETIMEDOUT, err::DeviceIo, Fault::Other},
    {ENOLINK, err::DeviceIo, Fault::Other},
    {ECONNRESET, err::DeviceIo, Fault::Other},
    {EOVERFLOW, err::Overflow, Fault::Other},
    {ERANGE, err::Overflow, Fault::Other},
};

}  // namespace

Status StatusFromErrno(int code) {
    if (code == 0)
        return Status::Ok();
    // The first matching row wins, so a second row for the same code would have no effect.
    for (const Row& row : kTable) {
        if (row.code == code)
            return Status(row.number, ErrorDescription(row.number), row.fault);
    }
    // strerror would follow the user's locale; the description without
    // translation reads the same wherever the program runs.
    const char* text = ::strerrordesc_np(code);
    // These two codes have no row, so they keep the system's own text while the program still
    // learns that the operation is not supported.
    const Fault fault = code == EOPNOTSUPP || code == ENOSYS ? Fault::NotSupported : Fault::Other;
    // On Linux ENOSYS is 38 and is reported as 1038. A code unknown to the C library as well, for
    // which text is null, reads "codice" and its number.
    return Status(err::SystemBase + code,
                  std::string("Errore del sistema operativo: ") +
                      (text != nullptr ? text : "codice " + std::to_string(code)),
                  fault);
}

}  // namespace fettafile

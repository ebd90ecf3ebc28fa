#include "platform/Status.h"

#include <cerrno>
#include <cstring>

namespace fettafile {

std::string ErrorDescription(int number) {
    switch (number) {
        case err::InvalidCall:
            return "Chiamata di routine o argomento non validi";
        case err::Overflow:
            return "Overflow";
        case err::BadFileName:
            return "Nome o numero di file non valido";
        case err::FileNotFound:
            return "Impossibile trovare il file";
        case err::FileAlreadyOpen:
            return "File già aperto";
        case err::DeviceIo:
            return "Errore di I/O della periferica";
        case err::DiskFull:
            return "Disco pieno";
        case err::TooManyFiles:
            return "Troppi file";
        case err::DeviceUnavailable:
            return "Periferica non disponibile";
        case err::PermissionDenied:
            return "Autorizzazione negata";
        case err::RenameAcrossDisks:
            return "Impossibile rinominare su un'altra unità";
        case err::PathFileAccess:
            return "Errore di accesso al percorso/file";
        case err::PathNotFound:
            return "Impossibile trovare il percorso";
        default:
            return {};
    }
}

Status Status::Error(int number) {
    return Status(number, ErrorDescription(number));
}

Status Status::FromErrno(int code) {
    switch (code) {
        case 0:
            return Ok();
        case ENOENT:
            return Error(err::FileNotFound);
        case ENOTDIR:
            return Error(err::PathNotFound);
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return Error(err::PermissionDenied);
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Error(err::DiskFull);
        case EIO:
            return Error(err::DeviceIo);
        case EMFILE:
        case ENFILE:
            return Error(err::TooManyFiles);
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return Error(err::DeviceUnavailable);
        case EISDIR:
        case ELOOP:
        case EEXIST:
        case EBUSY:
            return Error(err::PathFileAccess);
        case ENAMETOOLONG:
        case EILSEQ:
        case EBADF:
            return Error(err::BadFileName);
        case EINVAL:
            return Error(err::InvalidCall);
        case EXDEV:
            return Error(err::RenameAcrossDisks);
        case ENOTEMPTY:
        case EMLINK:
            return Error(err::PathFileAccess);
        case ESTALE:
        case ETIMEDOUT:
        case ENOLINK:
        case ECONNRESET:
            return Error(err::DeviceIo);
        case EOVERFLOW:
        case ERANGE:
            return Error(err::Overflow);
        default:
            // strerror would follow the user's locale; the description
            // without translation reads the same wherever the program runs.
            const char* text = ::strerrordesc_np(code);
            return Status(err::SystemBase + code,
                          std::string("Errore del sistema operativo: ") +
                              (text != nullptr ? text : "codice " + std::to_string(code)));
    }
}

}  // namespace fettafile

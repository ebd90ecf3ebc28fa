/*
 * Turns error numbers and file faults into Status values with an Italian text. Error starts from a
 * number and FromFault from a Fault, and both take their words from ErrorDescription, so a number
 * reads the same whichever way it came. FromFault also stores the fault itself, because its
 * mapping to numbers loses detail.
 */
#include "platform/Status.h"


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
        // An unknown number gives an empty text, not a failure; Error still keeps the number in
        // the Status it returns.
        default:
            return {};
    }
}

Status Status::Error(int number) {
    return Status(number, ErrorDescription(number));
}

Status Status::FromFault(Fault fault) {
    switch (fault) {
        case Fault::None:
            return Ok();
        case Fault::NotFound:
            return Status(err::FileNotFound, ErrorDescription(err::FileNotFound), fault);
        case Fault::PathNotFound:
            return Status(err::PathNotFound, ErrorDescription(err::PathNotFound), fault);
        // Both become PathFileAccess with the same text, so only the stored fault tells an
        // existing target from an unspecified failure.
        case Fault::Exists:
        case Fault::Other:
            return Status(err::PathFileAccess, ErrorDescription(err::PathFileAccess), fault);
        case Fault::Denied:
            return Status(err::PermissionDenied, ErrorDescription(err::PermissionDenied), fault);
        case Fault::DiskFull:
            return Status(err::DiskFull, ErrorDescription(err::DiskFull), fault);
        case Fault::NotSupported:
            return Status(err::InvalidCall, ErrorDescription(err::InvalidCall), fault);
        case Fault::BadName:
            return Status(err::BadFileName, ErrorDescription(err::BadFileName), fault);
    }
    // Reached by a value that no case handles, such as an integer cast to Fault; it is reported
    // like Other, but keeps its own value.
    return Status(err::PathFileAccess, ErrorDescription(err::PathFileAccess), fault);
}

}  // namespace fettafile

/*
 * Fills in a Status from either end: from one of the program's error numbers, or from the fault
 * the program decides on. Both ways take their Italian text from ErrorDescription, so a number
 * reads the same however it was reached. The two mappings are not exact inverses, since several
 * faults share a number and several numbers share a fault.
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
        // Numbers built on err::SystemBase end here too, so whoever makes such a Status supplies
        // its text.
        default:
            return {};
    }
}

Status Status::Error(int number) {
    Fault fault = Fault::Other;
    switch (number) {
        case err::FileNotFound:
            fault = Fault::NotFound;
            break;
        case err::PathNotFound:
            fault = Fault::PathNotFound;
            break;
        case err::PermissionDenied:
            fault = Fault::Denied;
            break;
        case err::DiskFull:
            fault = Fault::DiskFull;
            break;
        case err::BadFileName:
            fault = Fault::BadName;
            break;
        // A number without a case, err::DeviceIo for example, keeps Fault::Other: the user sees
        // its own text, but the program cannot tell it from other such failures.
        default:
            break;
    }
    return Status(number, ErrorDescription(number), fault);
}

Status Status::FromFault(Fault fault) {
    // Keeps the caller's fault beside the number. Going through Error would lose it: NotSupported
    // becomes err::InvalidCall, which Error maps to Fault::Other.
    auto error = [fault](int number) { return Status(number, ErrorDescription(number), fault); };
    switch (fault) {
        case Fault::None:
            return Ok();
        case Fault::NotFound:
            return error(err::FileNotFound);
        case Fault::PathNotFound:
            return error(err::PathNotFound);
        case Fault::Denied:
            return error(err::PermissionDenied);
        case Fault::DiskFull:
            return error(err::DiskFull);
        case Fault::NotSupported:
            return error(err::InvalidCall);
        case Fault::BadName:
            return error(err::BadFileName);
        case Fault::Exists:
        case Fault::Other:
            break;
    }
    // Exists and Other share this number, so only fault() tells them apart.
    return error(err::PathFileAccess);
}

}  // namespace fettafile

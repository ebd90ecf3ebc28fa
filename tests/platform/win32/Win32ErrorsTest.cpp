/*
 * Checks how a Windows error code becomes the program's Status. A table pairs known codes with the
 * number, text and fault expected, and each row goes through StatusFromWin32; success must give an
 * ok status. A separate test takes a code with no entry of its own and checks how its number and
 * text are put together from what Windows supplies.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Win32Errors.h"

namespace fettafile {
namespace {

// One Windows code and the three things its Status must carry. They are compared separately
// because none of them settles the others.
struct ErrorCase {
    DWORD code;
    int number;
    const char* description;
    Fault fault;
};

// The Windows codes a user meets, each with the number and the Italian text
// the program shows on every system.
TEST(Win32ErrorsTest, TheUsersCodesGetTheProgramsNumbersAndTexts) {
    // Several codes may share a number and a text, yet differ in fault: a drive that is not ready
    // and a drive that does not exist both show 68, but the second counts as a path not found.
    // Code that decides by fault would treat the two differently.
    const ErrorCase cases[] = {
        {ERROR_FILE_NOT_FOUND, 53, "Impossibile trovare il file", Fault::NotFound},
        {ERROR_PATH_NOT_FOUND, 76, "Impossibile trovare il percorso", Fault::PathNotFound},
        {ERROR_BAD_NETPATH, 76, "Impossibile trovare il percorso", Fault::PathNotFound},
        {ERROR_ACCESS_DENIED, 70, "Autorizzazione negata", Fault::Denied},
        {ERROR_SHARING_VIOLATION, 70, "Autorizzazione negata", Fault::Denied},
        {ERROR_LOCK_VIOLATION, 70, "Autorizzazione negata", Fault::Denied},
        {ERROR_WRITE_PROTECT, 70, "Autorizzazione negata", Fault::Denied},
        {ERROR_DISK_FULL, 61, "Disco pieno", Fault::DiskFull},
        {ERROR_HANDLE_DISK_FULL, 61, "Disco pieno", Fault::DiskFull},
        {1295 /* the disk quota */, 61, "Disco pieno", Fault::DiskFull},
        {ERROR_NOT_READY, 68, "Periferica non disponibile", Fault::Other},
        {ERROR_INVALID_DRIVE, 68, "Periferica non disponibile", Fault::PathNotFound},
        {ERROR_CRC, 57, "Errore di I/O della periferica", Fault::Other},
        {ERROR_FILE_EXISTS, 75, "Errore di accesso al percorso/file", Fault::Exists},
        {ERROR_INVALID_NAME, 52, "Nome o numero di file non valido", Fault::BadName},
        {ERROR_FILENAME_EXCED_RANGE, 52, "Nome o numero di file non valido", Fault::BadName},
        {ERROR_TOO_MANY_OPEN_FILES, 67, "Troppi file", Fault::Other},
        {ERROR_NOT_SAME_DEVICE, 74, "Impossibile rinominare su un'altra unit\xC3\xA0",
         Fault::Other},
        {ERROR_NOT_SUPPORTED, 5, "Chiamata di routine o argomento non validi", Fault::NotSupported},
        {ERROR_UNABLE_TO_REMOVE_REPLACED, 70, "Autorizzazione negata", Fault::Denied},
    };
    for (const ErrorCase& c : cases) {
        const Status status = StatusFromWin32(c.code);
        EXPECT_EQ(status.number(), c.number) << c.code;
        EXPECT_EQ(status.description(), c.description) << c.code;
        EXPECT_EQ(status.fault(), c.fault) << c.code;
    }
    EXPECT_TRUE(StatusFromWin32(ERROR_SUCCESS).ok());
}

// A code outside the table keeps its own number above the program's and
// Windows' own words, one line, after an Italian lead-in.
TEST(Win32ErrorsTest, OtherCodesKeepTheSystemsOwnText) {
    const Status status = StatusFromWin32(ERROR_TIMEOUT);
    // The base keeps system codes apart from the program's own numbers, while the original code
    // can still be had by subtracting it.
    EXPECT_EQ(status.number(), err::SystemBase + static_cast<int>(ERROR_TIMEOUT));
    const std::string lead = "Errore del sistema operativo: ";
    // A backward search that starts at position 0 can match nowhere else, so this asks whether the
    // text begins with the lead-in. It is an ASSERT because the substr below would throw on a text
    // shorter than the lead-in.
    ASSERT_EQ(status.description().rfind(lead, 0), 0u) << status.description();
    const std::string text = status.description().substr(lead.size());
    EXPECT_FALSE(text.empty());
    // Windows' messages usually end in a full stop and a line break; neither may reach the box.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.');
    EXPECT_EQ(status.fault(), Fault::Other);
}

}  // namespace
}  // namespace fettafile

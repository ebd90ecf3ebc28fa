/*
 * Checks how errno values become a Status. A table of rows covers codes with a classic number and
 * Italian text; separate tests cover a code numbered from the system base, the fault kinds and
 * zero. Number and fault are checked apart, since codes with the same fault can carry different
 * numbers.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix/ErrnoTable.h"
#include "tests/support/CLocale.h"
#include "tests/support/CaseName.h"

namespace fettafile {
namespace {

using testing::CaseName;

struct ErrnoCase {
    int code;
    int number;
    const char* description;
    Fault fault;
};

class ErrnoTableRowTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoTableRowTest, MapsToTheClassicNumbers) {
    Status status = StatusFromErrno(GetParam().code);
    EXPECT_EQ(status.number(), GetParam().number);
    EXPECT_EQ(status.description(), GetParam().description);
    EXPECT_EQ(status.fault(), GetParam().fault);
    EXPECT_FALSE(status.ok());
}

// Test names must be unique within a suite, and descriptions repeat (three rows say
// "Autorizzazione negata"), so the row's index is passed along for the name.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrnoTableRowTest,
    ::testing::Values(
        ErrnoCase{ENOENT, 53, "Impossibile trovare il file", Fault::NotFound},
        ErrnoCase{ENOTDIR, 76, "Impossibile trovare il percorso", Fault::PathNotFound},
        ErrnoCase{EACCES, 70, "Autorizzazione negata", Fault::Denied},
        ErrnoCase{EROFS, 70, "Autorizzazione negata", Fault::Denied},
        ErrnoCase{EPERM, 70, "Autorizzazione negata", Fault::Denied},
        ErrnoCase{EDQUOT, 61, "Disco pieno", Fault::DiskFull},
        ErrnoCase{ENOSPC, 61, "Disco pieno", Fault::DiskFull},
        ErrnoCase{EISDIR, 75, "Errore di accesso al percorso/file", Fault::Other},
        ErrnoCase{EIO, 57, "Errore di I/O della periferica", Fault::Other},
        ErrnoCase{EMFILE, 67, "Troppi file", Fault::Other},
        ErrnoCase{EOVERFLOW, 6, "Overflow", Fault::Other},
        ErrnoCase{EINVAL, 5, "Chiamata di routine o argomento non validi", Fault::Other},
        ErrnoCase{EXDEV, 74, "Impossibile rinominare su un'altra unità", Fault::Other}),
    [](const auto& info) { return CaseName(info.index, info.param.description); });

TEST(ErrnoTableTest, AnUnknownSystemErrorKeepsItsOwnDescription) {
    Status status = StatusFromErrno(EPROTO);
    EXPECT_EQ(status.number(), err::SystemBase + EPROTO);
    // rfind with position 0 can match at the start alone, so a result of 0 means the text begins
    // with this prefix. The prefix is 30 characters long; a size above 30 means that a description
    // follows it.
    EXPECT_EQ(status.description().rfind("Errore del sistema operativo: ", 0), 0u);
    EXPECT_GT(status.description().size(), 30u);
    // The same text under the Italian locale, whose C library translates its
    // own descriptions.
    testing::ScopedCLocale italian(testing::kItalianLocale);
    ASSERT_TRUE(italian.ok()) << "locale it_IT.UTF-8 missing: run scripts/install-deps";
    // status was made before the locale changed, so this compares the texts made under two
    // locales.
    EXPECT_EQ(StatusFromErrno(EPROTO).description(), status.description());
}

// What the program decides on: a name taken, a full quota, an operation the
// file system does not have.
TEST(ErrnoTableTest, TellsTheFaultsTheProgramDecidesOn) {
    EXPECT_EQ(StatusFromErrno(EEXIST).fault(), Fault::Exists);
    EXPECT_EQ(StatusFromErrno(EDQUOT).fault(), Fault::DiskFull);
    EXPECT_EQ(StatusFromErrno(ENAMETOOLONG).fault(), Fault::BadName);
    EXPECT_EQ(StatusFromErrno(EOPNOTSUPP).fault(), Fault::NotSupported);
    // The fault and the number are independent: this code has a fault of its own kind yet keeps a
    // system-based number.
    EXPECT_EQ(StatusFromErrno(EOPNOTSUPP).number(), err::SystemBase + EOPNOTSUPP);
    EXPECT_EQ(StatusFromErrno(EPROTO).fault(), Fault::Other);
}

TEST(ErrnoTableTest, ZeroIsSuccess) {
    EXPECT_TRUE(StatusFromErrno(0).ok());
    EXPECT_EQ(StatusFromErrno(0).fault(), Fault::None);
    EXPECT_TRUE(Status::Ok());
}

}  // namespace
}  // namespace fettafile

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Status.h"
#include "tests/support/CaseName.h"
#include "tests/support/CLocale.h"

namespace fettafile {
namespace {

using testing::CaseName;

struct ErrnoCase {
    int code;
    int number;
    const char* description;
};

class StatusFromErrnoTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(StatusFromErrnoTest, MapsToTheClassicNumbers) {
    Status status = Status::FromErrno(GetParam().code);
    EXPECT_EQ(status.number(), GetParam().number);
    EXPECT_EQ(status.description(), GetParam().description);
    EXPECT_FALSE(status.ok());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, StatusFromErrnoTest,
    ::testing::Values(ErrnoCase{ENOENT, 53, "Impossibile trovare il file"},
                      ErrnoCase{ENOTDIR, 76, "Impossibile trovare il percorso"},
                      ErrnoCase{EACCES, 70, "Autorizzazione negata"},
                      ErrnoCase{EROFS, 70, "Autorizzazione negata"},
                      ErrnoCase{ENOSPC, 61, "Disco pieno"},
                      ErrnoCase{EISDIR, 75, "Errore di accesso al percorso/file"},
                      ErrnoCase{EIO, 57, "Errore di I/O della periferica"},
                      ErrnoCase{EMFILE, 67, "Troppi file"}, ErrnoCase{EOVERFLOW, 6, "Overflow"},
                      ErrnoCase{EINVAL, 5, "Chiamata di routine o argomento non validi"},
                      ErrnoCase{EXDEV, 74, "Impossibile rinominare su un'altra unità"}),
    [](const auto& info) { return CaseName(info.index, info.param.description); });

TEST(StatusTest, AnUnknownSystemErrorKeepsItsOwnDescription) {
    Status status = Status::FromErrno(EPROTO);
    EXPECT_EQ(status.number(), err::SystemBase + EPROTO);
    EXPECT_EQ(status.description().rfind("Errore del sistema operativo: ", 0), 0u);
    EXPECT_GT(status.description().size(), 30u);
    // The same text under the Italian locale, whose C library translates its
    // own descriptions.
    testing::ScopedCLocale italian(testing::kItalianLocale);
    ASSERT_TRUE(italian.ok()) << "locale it_IT.UTF-8 missing: run scripts/install-deps";
    EXPECT_EQ(Status::FromErrno(EPROTO).description(), status.description());
}

TEST(StatusTest, ZeroIsSuccess) {
    EXPECT_TRUE(Status::FromErrno(0).ok());
    EXPECT_TRUE(Status::Ok());
}

}  // namespace
}  // namespace fettafile

#include "platform/Status.h"

#include <gtest/gtest.h>

namespace fettafile {
namespace {

// The faults in the program's own terms, as every adapter reports them when
// its system has no text of its own: the number and the Italian text the
// user sees, and the fault kept for the program.
TEST(StatusTest, AFaultCarriesTheProgramsNumberAndText) {
    struct Case {
        Fault fault;
        int number;
        const char* description;
    };
    const Case cases[] = {
        {Fault::NotFound, 53, "Impossibile trovare il file"},
        {Fault::PathNotFound, 76, "Impossibile trovare il percorso"},
        {Fault::Exists, 75, "Errore di accesso al percorso/file"},
        {Fault::Denied, 70, "Autorizzazione negata"},
        {Fault::DiskFull, 61, "Disco pieno"},
        {Fault::NotSupported, 5, "Chiamata di routine o argomento non validi"},
        {Fault::BadName, 52, "Nome o numero di file non valido"},
        {Fault::Other, 75, "Errore di accesso al percorso/file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Status status = Status::FromFault(c.fault);
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(status.number(), c.number);
        EXPECT_EQ(status.description(), c.description);
        EXPECT_EQ(status.fault(), c.fault);
    }
    EXPECT_TRUE(Status::FromFault(Fault::None).ok());
}

TEST(StatusTest, SuccessHasNoFault) {
    EXPECT_TRUE(Status::Ok());
    EXPECT_EQ(Status::Ok().fault(), Fault::None);
    EXPECT_EQ(Status::Error(err::FileNotFound).fault(), Fault::NotFound);
    EXPECT_EQ(Status::Error(err::DiskFull).fault(), Fault::DiskFull);
    EXPECT_EQ(Status::Error(err::Overflow).fault(), Fault::Other);
}

}  // namespace
}  // namespace fettafile

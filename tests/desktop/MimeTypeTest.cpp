/*
 * Checks that files are recognised as parts by their leading bytes, even under unrelated names.
 * The suite setup installs the type's XML in a temporary data folder and puts that folder first in
 * XDG_DATA_DIRS, which must happen before the MIME database is queried. Each case then writes real
 * bytes to disk and asks Qt for the type's name.
 */
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QMimeType>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace fettafile {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The part-file type installed into a data folder of its own, ahead of the
// system's, as a package installs it.
class MimeTypeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new TempDir;
        const fs::path packages = fs::path(data_->path()) / "mime" / "packages";
        fs::create_directories(packages);
        fs::copy_file(FETTAFILE_MIME_XML, packages / "fettafile.xml");
        // A missing update-mime-database ends the shell with 0, so the assertion below fails only
        // when the tool is there and reports an error.
        const std::string update =
            "command -v update-mime-database >/dev/null || exit 0; update-mime-database '" +
            (*data_ / "mime") + "'";
        ASSERT_EQ(std::system(update.c_str()), 0);
        const char* system = std::getenv("XDG_DATA_DIRS");
        // An empty variable counts as unset: without the fallback the list would name only the
        // test's folder.
        const std::string dirs = data_->path() + ":" + (system && *system ? system : "/usr/share");
        ::setenv("XDG_DATA_DIRS", dirs.c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }

    std::string TypeOf(const char* name, const std::string& bytes) {
        const std::string path = *data_ / name;
        // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed
        // before Qt reads the file.
        std::ofstream(path, std::ios::binary) << bytes;
        return QMimeDatabase().mimeTypeForFile(QString::fromStdString(path)).name().toStdString();
    }

    static TempDir* data_;
};
TempDir* MimeTypeTest::data_ = nullptr;

// Sixteen header characters, index 000 and count 002 among them, then 200 bytes of payload.
const std::string kPart = "SPLITIT000002zip" + std::string(200, '\x7f');

TEST_F(MimeTypeTest, PartsAreKnownByTheirHeaderWhateverTheirName) {
    struct {
        const char* name;
        std::string bytes;
        bool part;
    } cases[] = {
        {"foto.000", kPart, true},
        {"foto.001", "SPLITIT001002zip" + std::string(50, 'x'), true},
        {"rinominata.bin", kPart, true},
        {"senza-estensione", kPart, true},
        // the magic only at the start
        {"altro.bin", "xSPLITIT000002zip" + std::string(50, '\x7f'), false},
        {"quasi.bin", "SPLITIX000002zip" + std::string(50, '\x7f'), false},
    };
    for (const auto& c : cases) {
        const std::string type = TypeOf(c.name, c.bytes);
        EXPECT_EQ(type == "application/x-fettafile-part", c.part) << c.name << ": " << type;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForName("application/x-fettafile-part");
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type.iconName().toStdString(), "application-x-fettafile-part");
    EXPECT_TRUE(type.globPatterns().contains("*.000"));
}

}  // namespace
}  // namespace fettafile

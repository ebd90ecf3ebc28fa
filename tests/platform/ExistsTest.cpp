#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Exists.h"
#include "tests/support/CLocale.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TempDir.h"

namespace fettafile {
namespace {

using testing::TempDir;
using testing::WriteFile;

// A folder with an ordinary file, a hidden file, a subfolder holding only a
// hidden file, an empty subfolder and a link to the ordinary file.
class ExistsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir / "foto.zip", "x");
        WriteFile(dir / ".nascosto", "x");
        std::filesystem::create_directory(dir / "solo-nascosti");
        WriteFile(dir / "solo-nascosti/.a", "x");
        std::filesystem::create_directory(dir / "vuota");
        std::filesystem::create_symlink(dir / "foto.zip", dir / "collegamento");
        std::filesystem::create_symlink(dir / "manca", dir / "rotto");
    }
    TempDir dir;
};

TEST_F(ExistsTest, CountsOrdinaryFilesOnly) {
    struct Case {
        std::string name;
        bool exists;
    } cases[] = {
        {"foto.zip", true},
        {"manca.zip", false},
        {".nascosto", false},       // hidden
        {"vuota", false},           // a folder
        {"vuota/", false},          // a folder without files
        {"solo-nascosti/", false},  // holds only a hidden file
        {"", true},                 // the folder itself, with the trailing "/"
        {"collegamento", true},     // a link to a file
        {"rotto", false},           // a broken link
        {"*.zip", true},            // wildcards match like a file pattern
        {"f?to.*", true},
        {"*.rar", false},
        {"*", true},
        {".nasc*", false},       // a pattern finds no hidden file
        {"foto.zip/x", false},   // a file used as a folder
        {"manca/*.zip", false},  // a folder that does not exist
    };
    for (const Case& c : cases) {
        std::string path = c.name.empty() ? dir.path() + "/" : dir / c.name;
        EXPECT_EQ(Exists(SystemFileSystem(), path), c.exists) << path;
    }
    EXPECT_FALSE(Exists(SystemFileSystem(), ""));
    // A name longer than the system allows cannot be examined.
    EXPECT_FALSE(Exists(SystemFileSystem(), dir / std::string(300, 'a')));
    EXPECT_FALSE(Exists(SystemFileSystem(), dir / (std::string(300, 'a') + "/")));
}

TEST_F(ExistsTest, BracketsAreNotPatterns) {
    WriteFile(dir / "a[1].txt", "x");
    EXPECT_TRUE(Exists(SystemFileSystem(), dir / "a[1].txt"));
    EXPECT_TRUE(Exists(SystemFileSystem(), dir / "a[1]*"));
    EXPECT_FALSE(Exists(SystemFileSystem(), dir / "a[0-9].txt"));
}

// "?" stands for one character, also one of several bytes, under every
// locale of the C library: its own "C" (one byte a character), the run's and
// the Italian one.
class ExistsLocaleTest : public ExistsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExistsLocaleTest, QuestionMarkIsOneCharacter) {
    testing::ScopedCLocale locale(GetParam());
    ASSERT_TRUE(locale.ok()) << "locale " << GetParam() << " missing: run scripts/install-deps";
    WriteFile(dir / "caffè.txt", "x");
    EXPECT_TRUE(Exists(SystemFileSystem(), dir / "caff?.txt"));
    EXPECT_TRUE(Exists(SystemFileSystem(), dir / "c*è.t?t"));
    EXPECT_FALSE(Exists(SystemFileSystem(), dir / "caff??.txt"));
    EXPECT_FALSE(Exists(SystemFileSystem(), dir / "caf?.txt"));
}

INSTANTIATE_TEST_SUITE_P(Locales, ExistsLocaleTest,
                         ::testing::Values("C", testing::kRunLocale, testing::kItalianLocale));

TEST_F(ExistsTest, AFolderThatCannotBeReadCountsAsNotFound) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    std::filesystem::create_directory(dir / "chiusa");
    WriteFile(dir / "chiusa/f.txt", "x");
    ::chmod((dir / "chiusa").c_str(), 0);
    EXPECT_FALSE(Exists(SystemFileSystem(), dir / "chiusa/*.txt"));
    EXPECT_FALSE(Exists(SystemFileSystem(), dir / "chiusa/"));
}

// The lookup goes through the file system it is given, so a folder that
// refuses to be listed or a file that cannot be examined is "not found" for
// root too.
TEST_F(ExistsTest, WhatTheFileSystemRefusesCountsAsNotFound) {
    struct Case {
        const char* what;
        testing::FsOps ops;
        int error;
        std::string path;
    };
    const Case cases[] = {
        {"folder not listed", testing::Ops(testing::FsOp::ListFolder), EACCES, dir / "*.zip"},
        {"folder not listed, trailing slash", testing::Ops(testing::FsOp::ListFolder), EACCES,
         dir.path() + "/"},
        {"file not examined", testing::Ops(testing::FsOp::PathStat), EIO, dir / "foto.zip"},
        {"file in a listed folder not examined", testing::Ops(testing::FsOp::PathStat), EIO,
         dir / "foto.*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::FaultyFileSystem fs;
        EXPECT_TRUE(Exists(fs, c.path));
        fs.FailAlways(c.ops, c.error);
        EXPECT_FALSE(Exists(fs, c.path));
    }
}

}  // namespace
}  // namespace fettafile

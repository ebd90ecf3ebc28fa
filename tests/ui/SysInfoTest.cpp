/*
 * Checks how the "System Info" command finds and starts its program from registry values, and how
 * those values are read and turned into text. Each hive is written as a .reg text file in a
 * temporary folder, and a HiveRegistry is then built over it. Most runs of StartSysInfo get fake
 * launch and existence functions that record the paths they are given, so the order of the search
 * can be checked as well as its outcome. GetKeyValue and FormatGeneral are also called directly
 * for their edge cases. The last test starts a real shell script and waits for the file it leaves
 * behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Launch.h"
#include "platform/posix/HiveRegistry.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "ui/SysInfo.h"

namespace fettafile {
namespace {

using testing::Box;
using testing::ReadFile;
using testing::RecordingUiServices;
using testing::TempDir;
using testing::WriteFile;

const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";
// Ends with a newline so that value lines can be appended directly. The doubled backslashes are
// C++ escapes and become single ones in the hive.
const std::string kPathKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n";
const std::string kFolderKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\n";

// "aa,bb,..." of the bytes of text, for hex(N): values.
std::string Hex(const std::string& text) {
    std::string out;
    // Going through unsigned char keeps bytes from 80 up at two digits. A negative char would be
    // widened to an int such as ffffffc3 and cut short by the four-byte buffer.
    for (unsigned char c : text) {
        char item[4];
        std::snprintf(item, sizeof item, "%02x", c);
        // Puts commas between items only, so "abc" gives "61,62,63" and empty text gives an empty
        // list.
        if (!out.empty())
            out += ',';
        out += item;
    }
    return out;
}

// A registry that also tells how its keys were opened and closed.
class RecordingRegistry : public HiveRegistry {
public:
    using HiveRegistry::HiveRegistry;
    long RegOpenKeyEx(HKEY root, std::string_view keyName, std::uint32_t options,
                      std::uint32_t access, HKEY* result) override {
        // Recorded before the call is passed on, so an open that fails is listed too.
        opens.push_back({options, access});
        return HiveRegistry::RegOpenKeyEx(root, keyName, options, access, result);
    }
    long RegCloseKey(HKEY key) override {
        long result = HiveRegistry::RegCloseKey(key);
        // Keeps the registry's own answer, so a refused close can be told from a good one.
        closes.push_back(result);
        return result;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> opens;
    std::vector<long> closes;
};

// A folder with a program named by a full path (bin/msinfo), a folder that
// holds MSINFO32.EXE (tools) and one that does not (empty).
class SysInfoTest : public ::testing::Test {
protected:
    // The two programs need only exist here, because the fake launch looks no further than that.
    // The test that really starts MSINFO32.EXE rewrites it and sets its mode itself.
    void SetUp() override {
        std::filesystem::create_directories(dir / "bin");
        std::filesystem::create_directories(dir / "tools");
        std::filesystem::create_directories(dir / "empty");
        WriteFile(dir / "bin/msinfo", "#!/bin/sh\n");
        WriteFile(dir / "tools/MSINFO32.EXE", "#!/bin/sh\n");
    }
    // Each call overwrites the same registry.reg, so a test that needs several hives uses them one
    // after another.
    std::string HivePath(const std::string& body) {
        WriteFile(dir / "registry.reg", kHeader + body);
        return dir / "registry.reg";
    }

    // What one press did, copied out because the registry and the user interface live only as long
    // as StartSysInfoOver.
    struct Run {
        std::vector<std::string> launches;
        std::vector<std::string> existsAsked;
        std::vector<Box> boxes;
        std::size_t keysLeftOpen = 0;
    };
    // Presses "System Info" over a hive; launches succeed when the file is
    // there.
    Run StartSysInfoOver(const std::string& body) {
        Run run;
        HiveRegistry registry(HivePath(body));
        RecordingUiServices ui;
        // Notes the path before checking it, so a failed launch is still seen in the list. A
        // missing file is reported as a NotFound fault, which lets a wrong PATH be tested without
        // starting anything.
        auto launch = [&](const std::string& path) {
            run.launches.push_back(path);
            return Exists(SystemFileSystem(), path) ? Status::Ok()
                                                    : Status::FromFault(Fault::NotFound);
        };
        auto exists = [&](const std::string& path) {
            run.existsAsked.push_back(path);
            return Exists(SystemFileSystem(), path);
        };
        // The returned value is not kept; the cases tell success from failure by whether a box was
        // shown.
        StartSysInfo(ui.user, registry, launch, exists);
        run.boxes = ui.boxes;
        run.keysLeftOpen = registry.OpenKeyCount();
        return run;
    }

    TempDir dir;
};

// PATH comes first and is launched without asking whether the file exists, which is why its cases
// expect an empty existsAsked. When PATH is missing, MSINFO32.EXE is joined to the folder value,
// and that path is launched only if it is found to exist. Once PATH has been found, a failed
// launch does not fall back to the folder.
TEST_F(SysInfoTest, LooksInTwoPlacesAndShowsOneBoxWhenNeitherWorks) {
    const std::string program = dir / "bin/msinfo";
    const std::string inTools = dir / "tools/MSINFO32.EXE";
    // The / operator binds tighter than +, so the path is joined before the quotes and the newline
    // are added around it.
    const std::string goodFolder = "\"MSINFO\"=\"" + dir / "tools" + "\"\n";
    // The extra leading slashes still name the same file on a POSIX system, so it is the length,
    // more than 1024 bytes, that makes this value count as missing.
    const std::string tooLong = std::string(1100, '/') + program;
    struct Case {
        const char* what;
        std::string hive;
        std::vector<std::string> launches;
        std::vector<std::string> existsAsked;
        bool box;
    } cases[] = {
        {"PATH with its closing NUL",
         kPathKey + "\"PATH\"=\"" + program + "\"\n",
         {program},
         {},
         false},
        {"PATH without a closing NUL",
         kPathKey + "\"PATH\"=hex(1):" + Hex(program) + "\n",
         {program},
         {},
         false},
        {"key and value names in any case",
         "[hkey_local_machine\\software\\microsoft\\shared tools\\msinfo]\n\"path\"=\"" + program +
             "\"\n",
         {program},
         {},
         false},
        // A wrong PATH ends in the box, although the folder would work.
        {"PATH present but wrong",
         kPathKey + "\"PATH\"=\"" + dir / "bin/manca" + "\"\n" + kFolderKey + goodFolder,
         {dir / "bin/manca"},
         {},
         true},
        {"PATH missing, folder holds MSINFO32.EXE",
         kFolderKey + goodFolder,
         {inTools},
         {inTools},
         false},
        {"PATH key without the value",
         kPathKey + "\"Altro\"=\"x\"\n" + kFolderKey + goodFolder,
         {inTools},
         {inTools},
         false},
        {"PATH missing, folder without MSINFO32.EXE",
         kFolderKey + "\"MSINFO\"=\"" + dir / "empty" + "\"\n",
         {},
         {dir / "empty/MSINFO32.EXE"},
         true},
        {"both missing", "", {}, {}, true},
        // 02 01 00 00 keeps three bytes, "&h000102", which is 258.
        {"PATH as REG_DWORD", kPathKey + "\"PATH\"=hex(4):02,01,00,00\n", {"258"}, {}, true},
        {"folder as REG_DWORD",
         kFolderKey + "\"MSINFO\"=dword:00000102\n",
         {},
         {"258/MSINFO32.EXE"},
         true},
        // Zero bytes: the box at once, the folder is not tried.
        {"PATH of zero bytes",
         kPathKey + "\"PATH\"=hex(1):\n" + kFolderKey + goodFolder,
         {},
         {},
         true},
        {"folder of zero bytes", kFolderKey + "\"MSINFO\"=hex:\n", {}, {}, true},
        // Another type is found with empty text.
        {"PATH of another type",
         kPathKey + "\"PATH\"=hex(2):" + Hex(program) + ",00\n" + kFolderKey + goodFolder,
         {""},
         {},
         true},
        {"folder of another type",
         kFolderKey + "\"MSINFO\"=hex:" + Hex(dir / "tools") + "\n",
         {},
         {"/MSINFO32.EXE"},
         true},
        // More than 1024 bytes count as missing.
        {"PATH over 1024 bytes",
         kPathKey + "\"PATH\"=\"" + tooLong + "\"\n" + kFolderKey + goodFolder,
         {inTools},
         {inTools},
         false},
        {"folder over 1024 bytes", kFolderKey + "\"MSINFO\"=\"" + tooLong + "\"\n", {}, {}, true},
    };
    for (const Case& c : cases) {
        // Adds the case's description to any failure in this pass, since all cases share the same
        // checks.
        SCOPED_TRACE(c.what);
        Run run = StartSysInfoOver(c.hive);
        EXPECT_EQ(run.launches, c.launches);
        EXPECT_EQ(run.existsAsked, c.existsAsked);
        if (c.box) {
            EXPECT_EQ(run.boxes, std::vector<Box>({{"Informazioni sul sistema non disponibili",
                                                    MbStyle::Ok, "Fettafile"}}));
        } else {
            EXPECT_TRUE(run.boxes.empty());
        }
        // Holds for the failing cases too, including the values of zero bytes.
        EXPECT_EQ(run.keysLeftOpen, 0u);
    }
}

// A hive that cannot be found behaves like an empty one: the box is shown and no error escapes.
TEST_F(SysInfoTest, WithoutAHiveFileTheBoxShows) {
    HiveRegistry registry(dir / "manca.reg");
    RecordingUiServices ui;
    int launches = 0;
    auto launch = [&](const std::string&) {
        ++launches;
        return Status::Ok();
    };
    // The existence check says yes to everything, so a launch count of zero shows that no path was
    // even put together.
    EXPECT_FALSE(StartSysInfo(ui.user, registry, launch, [](const std::string&) { return true; }));
    EXPECT_EQ(launches, 0);
    EXPECT_EQ(
        ui.boxes,
        std::vector<Box>({{"Informazioni sul sistema non disponibili", MbStyle::Ok, "Fettafile"}}));
}

// At most one closing NUL is dropped: 61,00,62,00 keeps the inner one and gives three characters.
// Numbers lose a last zero byte in the same way and are then read from the highest byte down. So
// 02,01,00,00 becomes 000102, which is 258, while 01000000 is stored as 00,00,00,01, keeps all
// four bytes and gives 16777216.
TEST_F(SysInfoTest, GetKeyValueReadsTextNumbersAndOtherTypes) {
    // The two sides of the size limit: 1023 characters and the closing NUL make 1024 bytes and are
    // read, while the full text with "y" makes 1025 and is not.
    std::string exact(1024, 'x');
    RecordingRegistry registry(
        HivePath("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Prova]\n"
                 "\"ConNul\"=\"abc\"\n"
                 "\"SenzaNul\"=hex(1):61,62,63\n"
                 "\"NulDentro\"=hex(1):61,00,62,00\n"
                 "\"Dword\"=hex(4):02,01,00,00\n"
                 "\"DwordPieno\"=dword:ffffffff\n"
                 "\"DwordZero\"=dword:00000000\n"
                 "\"DwordAlto\"=dword:01000000\n"
                 "\"Espandibile\"=hex(2):61,00\n"
                 "\"Binario\"=hex:01\n"
                 "\"Giusto\"=\"" +
                 exact.substr(1) + "\"\n" + "\"Grande\"=hex(1):" + Hex(exact + "y") + "\n"));
    struct Case {
        const char* key;
        const char* value;
        bool found;
        std::string text;
        // A non-empty start shows three outcomes apart: replaced by the value, left alone for a
        // type that is not read, or emptied when nothing is found.
        std::string in = "prima";  // what the caller passes in KeyVal
    } cases[] = {
        {"SOFTWARE\\Prova", "ConNul", true, "abc"},
        {"SOFTWARE\\Prova", "SenzaNul", true, "abc"},
        {"SOFTWARE\\Prova", "NulDentro", true, std::string("a\0b", 3)},
        {"SOFTWARE\\Prova", "Dword", true, "258", ""},
        {"SOFTWARE\\Prova", "DwordPieno", true, "4294967295", ""},
        {"SOFTWARE\\Prova", "DwordZero", true, "0", ""},         // three bytes 00 00 00
        {"SOFTWARE\\Prova", "DwordAlto", true, "16777216", ""},  // four bytes, last not NUL
        {"SOFTWARE\\Prova", "Espandibile", true, "prima"},       // left as it was
        {"SOFTWARE\\Prova", "Binario", true, "prima"},
        {"SOFTWARE\\Prova", "Giusto", true, exact.substr(1)},  // 1024 bytes with the NUL
        {"SOFTWARE\\Prova", "Grande", false, ""},              // 1025 bytes
        {"SOFTWARE\\Prova", "Manca", false, ""},
        {"SOFTWARE\\Manca", "ConNul", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // One registry serves all the cases, so both lists are cleared to hold just the calls of
        // this one.
        registry.opens.clear();
        registry.closes.clear();
        std::string text = c.in;
        EXPECT_EQ(GetKeyValue(registry, HKEY_LOCAL_MACHINE, c.key, c.value, text), c.found);
        EXPECT_EQ(text, c.text);
        ASSERT_EQ(registry.opens.size(), 1u);
        EXPECT_EQ(registry.opens[0], (std::pair<std::uint32_t, std::uint32_t>(0, 0x2003F)));
        // The key is closed on every way out; a key that never opened is
        // closed with a null handle, which the registry refuses.
        bool opened = c.key == std::string("SOFTWARE\\Prova");
        // A missing value under an existing key still closes that key with 0. Only the missing key
        // leads to the refused close.
        EXPECT_EQ(registry.closes, std::vector<long>({opened ? 0 : ERROR_INVALID_HANDLE}));
        EXPECT_EQ(registry.OpenKeyCount(), 0u);
    }
}

// GetKeyValue lets this error out to its caller, whereas StartSysInfo turns the same hive into the
// box, as the "PATH of zero bytes" case above shows. The key must already be closed when the
// exception leaves, or the count below would not be zero.
TEST_F(SysInfoTest, AValueOfZeroBytesIsAnErrorAfterTheKeyIsClosed) {
    HiveRegistry registry(HivePath(kPathKey + "\"PATH\"=hex(1):\n"));
    std::string text;
    EXPECT_THROW(GetKeyValue(registry, HKEY_LOCAL_MACHINE, kSysInfoPathKey, "PATH", text),
                 std::exception);
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

// Text is converted only when everything after "&h" is a hexadecimal number of at most 64 bits, as
// in 102 hexadecimal, which is 258. Otherwise it comes back unchanged: a bad digit as in "&h12G4"
// does not yield the part before it, and ordinary paths pass through.
TEST(FormatGeneralTest, HexadecimalTextBecomesDecimal) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&h000102", "258"},
        {"&h0", "0"},
        {"&HfF", "255"},
        {"&hFFFFFFFFFFFFFFFF", "18446744073709551615"},
        {"&h1FFFFFFFFFFFFFFFF", "&h1FFFFFFFFFFFFFFFF"},  // does not fit: kept
        {"&h", "&h"},
        {"&h12G4", "&h12G4"},
        {"/usr/bin/msinfo", "/usr/bin/msinfo"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatGeneral(c.in), c.out) << c.in;
}

// One real launch: the folder in the registry holds a MSINFO32.EXE that
// tells it ran.
TEST_F(SysInfoTest, StartsTheRealProgramFoundInTheFolder) {
    const std::string marker = dir / "avviato";
    // The script writes to a temporary name and then renames it, so the marker appears with its
    // text complete. Writing to the marker directly could let the wait below end on a file that is
    // still empty.
    WriteFile(dir / "tools/MSINFO32.EXE", "#!/bin/sh\necho avviato > '" + marker + ".tmp'\n" +
                                              "mv '" + marker + ".tmp' '" + marker + "'\n");
    // Without the execute permission the system would refuse to start the script.
    ASSERT_EQ(::chmod((dir / "tools/MSINFO32.EXE").c_str(), 0755), 0);
    HiveRegistry registry(HivePath(kFolderKey + "\"MSINFO\"=\"" + dir / "tools" + "\"\n"));
    RecordingUiServices ui;
    auto exists = [&ui](const std::string& path) { return ui.Exists(path); };
    // Here the real Launch is passed in place of a fake, and the existence check goes through the
    // user interface services.
    EXPECT_TRUE(StartSysInfo(ui.user, registry, &Launch, exists));
    EXPECT_TRUE(ui.boxes.empty());
    // The program runs on its own, so its marker may appear after StartSysInfo has returned. The
    // wait ends as soon as the file is there and gives up after 1000 pauses of 10 ms, about ten
    // seconds, so a script that never runs cannot hang the test.
    for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ReadFile(marker), "avviato\n");
}

}  // namespace
}  // namespace fettafile

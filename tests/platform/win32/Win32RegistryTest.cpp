#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Launch.h"
#include "platform/win32/Win32Registry.h"
#include "tests/platform/win32/WineHelpers.h"
#include "ui/SysInfo.h"

namespace fettafile {
namespace {

using testing::ChildrenNamed;
using testing::EndChildren;
using testing::PathExists;
using testing::Reg;
using testing::WaitForChild;

// The values registry-keys.sh writes with "wine reg add".
constexpr char kTestKey[] = "SOFTWARE\\Fettafile\\Prova";

struct ValueCase {
    const char* name;
    const char* key;
    const char* value;
    bool found;
    std::string text;              // KeyVal afterwards
    std::string before = "prima";  // KeyVal before
};

class GetKeyValueTest : public ::testing::TestWithParam<ValueCase> {};

// GetKeyValue through RegOpenKeyExA, RegQueryValueExA and RegCloseKey, with
// its buffer of 1024 bytes and its rules for the closing NUL and the types.
TEST_P(GetKeyValueTest, ReadsTheValueTheWayTheAboutWindowDoes) {
    const ValueCase& c = GetParam();
    Win32Registry registry;
    std::string text = c.before;
    EXPECT_EQ(GetKeyValue(registry, HKEY_LOCAL_MACHINE, c.key, c.value, text), c.found);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(registry.OpenKeyCount(), 0u);  // closed on every way out
}

INSTANTIATE_TEST_SUITE_P(
    Values, GetKeyValueTest,
    ::testing::Values(
        // Stored with its closing NUL, which goes; the accent comes through
        // the code page into UTF-8.
        ValueCase{"Text", kTestKey, "Testo", true, "C:\\Programmi\\Citt\xC3\xA0\\msinfo32.exe"},
        ValueCase{"NameInAnyCase", "software\\FETTAFILE\\prova", "testo", true,
                  "C:\\Programmi\\Citt\xC3\xA0\\msinfo32.exe"},
        ValueCase{"EmptyText", kTestKey, "Vuoto", true, ""},
        // 258 is stored 02 01 00 00; its last byte goes as a closing NUL,
        // and the digits follow what KeyVal held.
        ValueCase{"Number", kTestKey, "Numero", true, "258", ""},
        ValueCase{"NumberAfterText", kTestKey, "Numero", true, "&hprima000102"},
        ValueCase{"OtherTypeKeepsWhatWasThere", kTestKey, "Binario", true, "prima"},
        ValueCase{"FillsTheBuffer", kTestKey, "Limite", true, std::string(1023, '0')},
        ValueCase{"LargerThanTheBuffer", kTestKey, "Lungo", false, ""},
        ValueCase{"MissingValue", kTestKey, "Manca", false, ""},
        ValueCase{"MissingKey", "SOFTWARE\\Fettafile\\NonCe", "Testo", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetKeyValueZeroTest, AValueOfZeroBytesIsAnErrorAfterTheKeyIsClosed) {
    Win32Registry registry;
    std::string text;
    EXPECT_ANY_THROW(GetKeyValue(registry, HKEY_LOCAL_MACHINE, kTestKey, "Nulla", text));
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

// A user interface that keeps the boxes it is shown.
class Boxes : public UserInterface {
public:
    MbAnswer MessageBox(const std::string& prompt, MbStyle style,
                        const std::optional<std::string>& title) override {
        shown.push_back(prompt + "|" + std::to_string(static_cast<unsigned>(style)) + "|" +
                        title.value_or("(omesso)"));
        return MbAnswer::Ok;
    }
    void SetCaption(const std::string&) override {}
    void Refresh() override {}
    std::vector<std::string> shown;
};

struct SysInfoCase {
    const char* name;
    std::vector<std::vector<std::string>> reg;  // reg.exe commands, in order
    std::vector<std::string> launched;          // what was handed to Launch
    bool started;                               // msinfo32.exe runs afterwards
};

const std::string kPathKey = std::string("HKLM\\") + kSysInfoPathKey;
const std::string kFolderKey = std::string("HKLM\\") + kSysInfoFolderKey;
const std::string kBox = std::string(kSysInfoUnavailable) + "|0|(omesso)";

// "System Info" on Windows: the registry written with reg.exe, the program
// started with CreateProcessW, or the box, once. The cases share the two
// keys, so they run one after the other in one test.
TEST(StartSysInfoTest, StartsMsinfo32OrShowsTheBox) {
    const std::string system = "C:\\windows\\system32";
    ASSERT_TRUE(PathExists(system + "\\msinfo32.exe"));
    ASSERT_FALSE(PathExists("C:\\windows\\MSINFO32.EXE"));
    const std::vector<std::string> noPath = {"delete", kPathKey, "/f"};
    const std::vector<std::string> noFolder = {"delete", kFolderKey, "/f"};
    auto path = [](const std::string& value) {
        return std::vector<std::string>{"add", kPathKey, "/v", "PATH", "/d", value, "/f"};
    };
    auto folder = [](const std::string& value) {
        return std::vector<std::string>{"add", kFolderKey, "/v", "MSINFO", "/d", value, "/f"};
    };
    const SysInfoCase cases[] = {
        {"NoKeys", {noPath, noFolder}, {}, false},
        {"Path", {noFolder, path(system + "\\msinfo32.exe")}, {system + "\\msinfo32.exe"}, true},
        // A wrong path ends in the box; the folder is not tried.
        {"WrongPath",
         {path(system + "\\manca.exe"), folder(system)},
         {system + "\\manca.exe"},
         false},
        {"Folder", {noPath, folder(system)}, {system + kSysInfoFile}, true},
        {"FolderWithoutTheProgram", {noPath, folder("C:\\windows")}, {}, false},
    };
    for (const SysInfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& command : c.reg)
            Reg(command);
        Win32Registry registry;
        Boxes boxes;
        std::vector<std::string> launched;
        auto launch = [&](const std::string& program) {
            launched.push_back(program);
            return Launch(program);
        };
        const bool started = StartSysInfo(boxes, registry, launch, PathExists);
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(launched, c.launched);
        EXPECT_EQ(boxes.shown,
                  c.started ? std::vector<std::string>{} : std::vector<std::string>{kBox});
        EXPECT_EQ(WaitForChild("msinfo32.exe", c.started ? 10000 : 0), c.started);
        EndChildren("msinfo32.exe");
        EXPECT_EQ(ChildrenNamed("msinfo32.exe"), 0);
    }
    Reg(noPath);
    Reg(noFolder);
}

// The text is the program's path and nothing else: no shell, no search path,
// no splitting at spaces.
TEST(LaunchTest, StartsOnlyTheProgramTheTextNames) {
    const std::pair<const char*, int> cases[] = {
        {"C:\\windows\\system32\\manca.exe", err::FileNotFound},
        {"C:\\windows\\system32\\cmd.exe /c exit", err::PathNotFound},
        {"msinfo32.exe", err::FileNotFound},
        {"", err::FileNotFound},
    };
    for (const auto& [text, number] : cases) {
        const Status status = Launch(text);
        EXPECT_EQ(status.number(), number) << text;
        EXPECT_EQ(status.description(), ErrorDescription(number)) << text;
    }
    EXPECT_EQ(ChildrenNamed("msinfo32.exe"), 0);
    EXPECT_EQ(ChildrenNamed("cmd.exe"), 0);
}

}  // namespace
}  // namespace fettafile

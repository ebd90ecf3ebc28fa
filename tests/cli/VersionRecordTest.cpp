#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/WideText.h"

namespace fettafile {
namespace {

// What Windows shows of fettafile-cli.exe in its properties: the program's
// description, maker, name and version. The built program, or the one
// FETTAFILE_CLI names (the copy the packages carry).
TEST(VersionRecordTest, TheProgramDescribesItself) {
    const char* named = std::getenv("FETTAFILE_CLI");
    const std::wstring program = Widen(named != nullptr ? named : FETTAFILE_CLI);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> record(size);
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, record.data()));
    auto field = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\041004B0\\") + name;
        if (!::VerQueryValueW(record.data(), path.c_str(), reinterpret_cast<void**>(&value),
                              &length) ||
            !value) {
            return std::string("<manca>");
        }
        return Narrow(std::wstring(value, length > 0 ? length - 1 : 0));
    };
    EXPECT_EQ(field(L"FileDescription"),
              "Programmino in grado di suddividere e riassemblare qualunque tipo di file.");
    EXPECT_EQ(field(L"FileVersion"), "1.00");
    EXPECT_EQ(field(L"ProductVersion"), "1.00");
    EXPECT_EQ(field(L"ProductName"), "Fettafile");
    EXPECT_EQ(field(L"CompanyName"), "Nando Fettucci");
}

}  // namespace
}  // namespace fettafile

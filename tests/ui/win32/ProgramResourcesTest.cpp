// The built program's version record, icons and manifest, read back from
// the executable the way Explorer reads them. FETTAFILE_PROGRAM names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/WideText.h"
#include "platform/win32/WinApi.h"
#include "ui/win32/Resources.h"

namespace fettafile::testing {
namespace {

// Gives an empty string when the variable is unset, because building a string from getenv's null
// would be undefined.
std::wstring Program() {
    const char* path = std::getenv("FETTAFILE_PROGRAM");
    return path != nullptr ? Widen(path) : std::wstring();
}

TEST(ProgramResourcesTest, TellsTheDescriptionVersionsProductAndMaker) {
    const std::wstring program = Program();
    ASSERT_FALSE(program.empty()) << "FETTAFILE_PROGRAM is not set";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // Every pointer VerQueryValueW hands out below points into this buffer, so it has to outlive
    // them all and must not be resized.
    std::vector<BYTE> record(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, record.data()));

    // One entry of the Translation array: two 16-bit words, language first. VerQueryValueW reports
    // this value's length in bytes, hence the comparison with sizeof.
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translations), &length));
    ASSERT_GE(length, sizeof(Translation));
    EXPECT_EQ(translations[0].language, 0x0410);  // Italian
    // The strings sit under a key of eight hex digits, language then code page: 0x0410 with a code
    // page of 0x04b0 would give \StringFileInfo\041004b0\. That is 25 characters at most, so 64
    // leaves ample room.
    wchar_t block[64];
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations[0].language,
             translations[0].codePage);
    // A missing string comes back empty, so the comparison in the loop fails with the field's name
    // and the remaining fields are still checked.
    auto field = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT chars = 0;
        const std::wstring query = std::wstring(block) + name;
        if (!VerQueryValueW(record.data(), query.c_str(), reinterpret_cast<void**>(&value),
                            &chars) ||
            value == nullptr)
            return std::string();
        return Narrow(value);
    };
    const std::pair<const wchar_t*, const char*> expected[] = {
        {L"FileDescription",
         "Programmino in grado di suddividere e riassemblare qualunque tipo di file."},
        {L"FileVersion", "1.00"},
        {L"ProductVersion", "1.00"},
        {L"ProductName", "Fettafile"},
        {L"CompanyName", "Nando Fettucci"},
        {L"OriginalFilename", "fettafile.exe"},
    };
    std::cout << "version record of the built program:\n";
    for (const auto& [name, value] : expected) {
        std::cout << "  " << Narrow(name) << " = " << field(name) << "\n";
        EXPECT_EQ(field(name), value) << Narrow(name);
    }
    // The root block holds the binary version numbers, stored apart from the strings above, so the
    // two can disagree and both are checked.
    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);  // 1.0
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

#pragma pack(push, 2)
// Packed to 2 bytes, an entry takes 14: bytes at offset 8, id at 12. Default alignment would pad
// it to 16 and every entry after the first would be misread.
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
// A 6-byte header, then as many entries as count says; the array of one only marks where they
// start.
struct IconGroup {
    WORD reserved;
    WORD type;
    WORD count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

// The sizes of one icon group of the program, in pixels.
std::set<int> IconSizes(HMODULE module, int id) {
    std::set<int> sizes;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_GROUP_ICON);
    if (found == nullptr)
        return sizes;
    const auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(module, found)));
    // The width is a single byte, so 256 is stored as 0. Images of equal width but different depth
    // fall together in the set.
    for (WORD i = 0; i < group->count; ++i)
        sizes.insert(group->entries[i].width == 0 ? 256 : group->entries[i].width);
    return sizes;
}

TEST(ProgramResourcesTest, HoldsTheProgramsAndThePartsIconsFrom16To256Pixels) {
    // Mapped as data, the program's code doesn't run; only its resources are reachable.
    HMODULE module = LoadLibraryExW(Program().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    const std::set<int> sizes{16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
    EXPECT_EQ(IconSizes(module, IDI_FETTAFILE), sizes);
    EXPECT_EQ(IconSizes(module, IDI_PART), sizes);
    // Explorer shows the first icon for the program, the second (index 1)
    // for the part files.
    EXPECT_EQ(ExtractIconExW(Program().c_str(), -1, nullptr, nullptr, 0), 2u);

    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifest, nullptr);
    // A resource has no terminating NUL, so the length must come from SizeofResource.
    const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                           SizeofResource(module, manifest));
    EXPECT_NE(text.find("PerMonitorV2"), std::string::npos);
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    FreeLibrary(module);
}

}  // namespace
}  // namespace fettafile::testing

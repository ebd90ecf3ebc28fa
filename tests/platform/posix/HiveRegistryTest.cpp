/*
 * Exercises a registry that is read from an exported .reg file and answers through calls in the
 * style of the Windows registry API. The tests write a hive into a temporary folder, build a
 * HiveRegistry on it, then open keys, query values and close the keys, comparing result codes,
 * types and raw bytes. They cover the file format, the order in which its lines take effect,
 * encodings, paths that are not regular files, buffer sizes and the life of handles. Each
 * successful open needs its own close.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/HiveRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/support/Watchdog.h"

namespace fettafile {
namespace {

using testing::FinishesPromptly;
using testing::TempDir;
using testing::WriteFile;

constexpr char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

// bytes stays empty unless the query succeeds, so an expected empty string fits both a failed read
// and an empty value; result tells them apart.
struct Read {
    long result = -1;
    std::uint32_t type = 0;
    std::string bytes;
};

// Opens key under HKEY_LOCAL_MACHINE, reads one value into a 1024-byte
// buffer and closes the key again.
Read ReadValue(Registry& reg, const std::string& key, const std::string& value) {
    Read r;
    HKEY h = 0;
    r.result = reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, 0x2003F, &h);
    if (r.result != ERROR_SUCCESS)
        return r;
    std::vector<char> buffer(1024, '\0');
    std::uint32_t size = 1024;
    r.result = reg.RegQueryValueEx(h, value, &r.type, buffer.data(), &size);
    // size now holds the stored length. Assigning by length keeps the nul bytes inside or at the
    // end of the value, which the tests compare.
    if (r.result == ERROR_SUCCESS)
        r.bytes.assign(buffer.data(), size);
    // Reached after a failed query too, so a missing value does not leave the key open and upset
    // OpenKeyCount.
    EXPECT_EQ(reg.RegCloseKey(h), ERROR_SUCCESS);
    return r;
}

class HiveTest : public ::testing::Test {
protected:
    // Writes to the same path at each call, so a second Load in one test replaces the earlier
    // file.
    HiveRegistry Load(const std::string& text) {
        WriteFile(dir / "registry.reg", text);
        return HiveRegistry(dir / "registry.reg");
    }
    TempDir dir;
};

TEST_F(HiveTest, ReadsEveryKindOfValue) {
    // C++ escaping lies on top of the file's own: the Percorso line holds "C:\\Programmi\\\"x\""
    // in the file and C:\Programmi\"x" once loaded. A backslash at the end of a hex line carries
    // it on to the next, and @ names the default value, read below with an empty name.
    auto reg = Load(std::string(kHeader) +
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Prova]\r\n"
                    "\"Testo\"=\"ciao\"\r\n"
                    "\"Percorso\"=\"C:\\\\Programmi\\\\\\\"x\\\"\"\r\n"
                    "\"Città\"=\"perché\"\r\n"
                    "\"Numero\"=dword:00000102\r\n"
                    "\"Grande\"=DWORD:FFFFFFFE\r\n"
                    "\"Binario\"=hex:01,ff,7F\r\n"
                    "\"Espandibile\"=hex(2):41,00\r\n"
                    "\"Quadrupla\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                    "\"SenzaNul\"=hex(1):2f,62,69,6e\r\n"
                    "\"Vuoto\"=hex(1):\r\n"
                    "\"Spezzato\"=hex:01,02,\\\r\n"
                    "  03,\\\r\n"
                    "  04\r\n"
                    "@=\"predefinito\"\r\n");
    // Lengths are given since a string built from a bare literal stops at the first nul. Quoted
    // text gains a closing nul (ciao is 5 bytes), hex(1) data comes back as written, and a dword
    // comes lowest byte first: 00000102 gives 02 01 00 00.
    struct Case {
        const char* name;
        std::uint32_t type;
        std::string bytes;
    } cases[] = {
        {"Testo", REG_SZ, std::string("ciao\0", 5)},
        {"TESTO", REG_SZ, std::string("ciao\0", 5)},  // names ignore case
        {"Percorso", REG_SZ, std::string("C:\\Programmi\\\"x\"\0", 17)},
        {"città", REG_SZ, std::string("perché\0", 8)},  // only ASCII letters fold
        {"Numero", REG_DWORD, std::string("\x02\x01\x00\x00", 4)},
        {"Grande", REG_DWORD, std::string("\xFE\xFF\xFF\xFF", 4)},
        {"Binario", REG_BINARY, std::string("\x01\xFF\x7F", 3)},
        {"Espandibile", REG_EXPAND_SZ, std::string("A\0", 2)},
        {"Quadrupla", REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8)},
        {"SenzaNul", REG_SZ, "/bin"},
        {"Vuoto", REG_SZ, ""},
        {"Spezzato", REG_BINARY, std::string("\x01\x02\x03\x04", 4)},
        {"", REG_SZ, std::string("predefinito\0", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read r = ReadValue(reg, "Software\\prova", c.name);
        ASSERT_EQ(r.result, ERROR_SUCCESS);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.bytes, c.bytes);
    }
    EXPECT_EQ(reg.OpenKeyCount(), 0u);
}

TEST_F(HiveTest, KeysAndValuesFollowTheFileInOrder) {
    // Sections apply from top to bottom, and the second a\b section adds to the first, as key
    // names ignore case. Uno goes from "1" to "uno", Due is dropped, and the bracketed minus
    // removes Rimossa along with Figlia below it. Values under the unknown root must not fall to
    // the key before it.
    auto reg = Load(std::string(kHeader) +
                    "; a comment line\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\n"
                    "\"Uno\"=\"1\"\n"
                    "\"Due\"=\"2\"\n"
                    "\"Tre\"=qualcosa di illeggibile\n"
                    "\"Quattro\"=dword:123456789\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Rimossa\\Figlia]\n"
                    "\"X\"=\"x\"\n"
                    "[HKEY_LOCAL_MACHINE\\software\\a\\b]\n"
                    "\"Uno\"=\"uno\"\n"
                    "\"Due\"=-\n"
                    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Rimossa]\n"
                    "[HKEY_NOWHERE\\SOFTWARE\\A\\B]\n"
                    "\"Cinque\"=\"5\"\n");
    struct Case {
        const char* key;
        const char* value;
        long result;
        std::string bytes;
    } cases[] = {
        {"SOFTWARE\\A\\B", "Uno", ERROR_SUCCESS, std::string("uno\0", 4)},  // later wins
        {"SOFTWARE\\A\\B", "Due", ERROR_FILE_NOT_FOUND, ""},                // removed with "-"
        {"SOFTWARE\\A\\B", "Tre", ERROR_FILE_NOT_FOUND, ""},      // unreadable line skipped
        {"SOFTWARE\\A\\B", "Quattro", ERROR_FILE_NOT_FOUND, ""},  // nine digits
        {"SOFTWARE\\A\\B", "Cinque", ERROR_FILE_NOT_FOUND, ""},   // under an unknown root
        {"SOFTWARE\\A", "Uno", ERROR_FILE_NOT_FOUND, ""},         // the parent exists, empty
        {"SOFTWARE\\Rimossa", "X", ERROR_FILE_NOT_FOUND, ""},
        {"SOFTWARE\\Rimossa\\Figlia", "X", ERROR_FILE_NOT_FOUND, ""},
        {"SOFTWARE\\Manca", "Uno", ERROR_FILE_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        Read r = ReadValue(reg, c.key, c.value);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.bytes, c.bytes);
    }
    // ReadValue gives the same code for a missing key and a missing value, so these direct opens
    // tell them apart: Rimossa is gone, while A exists as the parent of B.
    HKEY h = 0;
    EXPECT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Rimossa", 0, 0x2003F, &h),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\A", 0, 0x2003F, &h), ERROR_SUCCESS);
    EXPECT_EQ(reg.RegCloseKey(h), ERROR_SUCCESS);
}

TEST_F(HiveTest, AFileWithoutHeaderOrMissingHoldsNoKeys) {
    const std::string body = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"Uno\"=\"1\"\n";
    // No header, a wrong header and an empty file: each still builds a registry, one in which the
    // key is not found.
    for (const std::string& text : {body, "REGEDIT5\n" + body, std::string()}) {
        auto reg = Load(text);
        EXPECT_EQ(ReadValue(reg, "SOFTWARE\\A", "Uno").result, ERROR_FILE_NOT_FOUND);
    }
    HiveRegistry missing(dir / "nessuno.reg");
    EXPECT_EQ(ReadValue(missing, "SOFTWARE\\A", "Uno").result, ERROR_FILE_NOT_FOUND);

    auto old = Load("REGEDIT4\n\n" + body);
    EXPECT_EQ(ReadValue(old, "SOFTWARE\\A", "Uno").bytes, std::string("1\0", 2));
    auto bom = Load("\xEF\xBB\xBF" + std::string(kHeader) + body);
    EXPECT_EQ(ReadValue(bom, "SOFTWARE\\A", "Uno").bytes, std::string("1\0", 2));
}

// Opening a pipe for reading normally waits for a writer, and /dev/zero has no end, so a plain
// read of either would hang the load.
TEST_F(HiveTest, APipeADeviceOrAFolderAtTheHivePathIsMissingAtOnce) {
    const std::string body = std::string(kHeader) +
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n"
                             "\"PATH\"=\"/usr/bin/hardinfo\"\n";
    WriteFile(dir / "vero.reg", body);
    const std::string hive = dir / "registry.reg";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool found;
    } cases[] = {
        {"a named pipe nobody writes to", [&] { ASSERT_EQ(::mkfifo(hive.c_str(), 0644), 0); },
         false},
        {"a folder", [&] { std::filesystem::create_directory(hive); }, false},
        {"a link to a device that never ends",
         [&] { std::filesystem::create_symlink("/dev/zero", hive); }, false},
        {"a link to a pipe",
         [&] {
             ASSERT_EQ(::mkfifo((dir / "tubo").c_str(), 0644), 0);
             std::filesystem::create_symlink(dir / "tubo", hive);
         },
         false},
        {"a link to a regular hive",
         [&] { std::filesystem::create_symlink(dir / "vero.reg", hive); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove deletes a link and not its target, so vero.reg survives; it also accepts a path
        // that does not exist, such as tubo in the first round.
        std::filesystem::remove(hive);
        std::filesystem::remove(dir / "tubo");
        c.make();
        // The optional lets the registry be constructed inside the watched call, where a hang
        // would show.
        std::optional<HiveRegistry> reg;
        EXPECT_TRUE(FinishesPromptly(hive, [&] { reg.emplace(hive); }));
        EXPECT_EQ(ReadValue(*reg, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH").result,
                  c.found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(HiveTest, ReadsAUtf16ExportWithItsByteOrderMark) {
    std::string text =
        std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n\"Città\"=\"è 𝄞\"\r\n";
    std::u16string wide;
    // Decodes one UTF-8 sequence per round. For è (C3 A8) len is 2, the mask 0xFF >> 3 keeps 3 of
    // the first byte, and 3 << 6 | 0x28 gives U+00E8.
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        cp = len == 1 ? c : c & (0xFF >> (len + 1));
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (text[i + k] & 0x3F);
        i += len;
        // Beyond 16 bits a surrogate pair is needed: 𝄞 is U+1D11E, less 0x10000 is 0xD11E, whose
        // top part 0x34 gives D834 and low ten bits 0x11E give DD1E.
        if (cp >= 0x10000) {
            wide += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<char16_t>(cp);
        }
    }
    // FF FE marks little-endian order, so each unit below is written low byte first.
    std::string bytes = "\xFF\xFE";
    for (char16_t u : wide) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    auto reg = Load(bytes);
    // The value comes back as UTF-8: 2 + 1 + 4 bytes and a nul make 8.
    EXPECT_EQ(ReadValue(reg, "SOFTWARE\\A", "CITTà").bytes, std::string("è 𝄞\0", 8));
}

TEST_F(HiveTest, AValueLargerThanTheBufferFailsAndLeavesItAlone) {
    std::string hex;
    // 1025 bytes of 41, one more than the buffer holds; substr(3) below drops the first "41," to
    // leave exactly 1024.
    for (int i = 0; i < 1025; ++i)
        hex += i ? ",41" : "41";
    auto reg =
        Load(std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n" +
             "\"Grande\"=hex(1):" + hex + "\n" + "\"Giusto\"=hex(1):" + hex.substr(3) + "\n");
    HKEY h = 0;
    ASSERT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\A", 0, 0x2003F, &h), 0);
    std::vector<char> buffer(1024, '\0');
    std::uint32_t size = 1024, type = 0;
    EXPECT_EQ(reg.RegQueryValueEx(h, "Grande", &type, buffer.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 1025u);
    EXPECT_EQ(std::string(buffer.data(), 1024), std::string(1024, '\0'));

    // size is both input and output: the failed call left 1025 in it, which would overstate the
    // 1024-byte buffer.
    size = 1024;
    EXPECT_EQ(reg.RegQueryValueEx(h, "Giusto", &type, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1024u);
    EXPECT_EQ(std::string(buffer.data(), 1024), std::string(1024, 'A'));

    // Without a buffer only the size and type are told.
    size = 0;
    type = 0;
    EXPECT_EQ(reg.RegQueryValueEx(h, "Grande", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1025u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(reg.RegQueryValueEx(h, "Grande", &type, buffer.data(), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg.RegCloseKey(h), ERROR_SUCCESS);
}

TEST_F(HiveTest, HandlesAreCheckedAndClosedOnce) {
    auto reg = Load(std::string(kHeader) +
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\n\"Uno\"=\"1\"\n"
                    "[HKEY_CURRENT_USER\\SOFTWARE\\A\\B]\n\"Uno\"=\"utente\"\n");
    HKEY a = 0, b = 0, again = 0;
    ASSERT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\a", 0, 0x2003F, &a), 0);
    ASSERT_EQ(reg.RegOpenKeyEx(a, "B", 0, 0x2003F, &b), 0);  // relative to an open key
    // An empty subkey opens the same key again under a new handle, which needs its own close.
    ASSERT_EQ(reg.RegOpenKeyEx(b, "", 0, 0x2003F, &again), 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, again);
    EXPECT_EQ(reg.OpenKeyCount(), 3u);
    std::uint32_t type = 0, size = 8;
    char buffer[8] = {};
    EXPECT_EQ(reg.RegQueryValueEx(again, "Uno", &type, buffer, &size), 0);
    EXPECT_EQ(std::string(buffer, size), std::string("1\0", 2));

    for (HKEY h : {a, b, again})
        EXPECT_EQ(reg.RegCloseKey(h), ERROR_SUCCESS);
    EXPECT_EQ(reg.OpenKeyCount(), 0u);
    EXPECT_EQ(reg.RegCloseKey(a), ERROR_INVALID_HANDLE);  // already closed
    EXPECT_EQ(reg.RegCloseKey(0), ERROR_INVALID_HANDLE);
    size = 8;
    EXPECT_EQ(reg.RegQueryValueEx(b, "Uno", &type, buffer, &size), ERROR_INVALID_HANDLE);
    // Starts at a nonzero value to show that a failed open sets the handle to 0.
    HKEY h = 99;
    EXPECT_EQ(reg.RegOpenKeyEx(0x1234, "SOFTWARE", 0, 0x2003F, &h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(reg.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, 0x2003F, nullptr),
              ERROR_INVALID_PARAMETER);
    // Each root has its own keys.
    EXPECT_EQ(ReadValue(reg, "SOFTWARE\\A\\B", "Uno").bytes, std::string("1\0", 2));
}

}  // namespace
}  // namespace fettafile

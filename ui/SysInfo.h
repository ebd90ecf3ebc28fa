#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Status.h"

namespace fettafile {

class Registry;
class UiServices;

inline constexpr char kSysInfoUnavailable[] = "Informazioni sul sistema non disponibili";

// Where the system-information program is looked up, in this order: a full
// path, then a folder that must hold kSysInfoFile.
inline constexpr char kSysInfoPathKey[] = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr char kSysInfoPathValue[] = "PATH";
inline constexpr char kSysInfoFolderKey[] = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr char kSysInfoFolderValue[] = "MSINFO";
// Appended to the folder; the separator is this system's.
#ifdef _WIN32
inline constexpr char kSysInfoFile[] = "\\MSINFO32.EXE";
#else
inline constexpr char kSysInfoFile[] = "/MSINFO32.EXE";
#endif

// What StartSysInfo takes from the system; tests put their own in place.
struct SysInfoServices {
    // The registry to read; null reads the installed hive afresh at each
    // press of the button.
    Registry* registry = nullptr;
    // Starts a program without waiting; empty: Launch.
    std::function<Status(const std::string&)> launch;
    // The existence lookup; empty: UiServices::Exists.
    std::function<bool(const std::string&)> exists;
};

// What the general formatting makes of a text: "&h" followed by 1 to 16
// hexadecimal digits becomes the number's decimal digits ("&h000102" gives
// "258"); any other text stays as it is.
std::string FormatGeneral(const std::string& text);

// What "&System Info..." of the About window does, whatever draws the
// window: StartSysInfo and its registry reads.
class SysInfo {
public:
    SysInfo(UiServices& ui, SysInfoServices services = {});
    ~SysInfo();
    SysInfo(const SysInfo&) = delete;
    SysInfo& operator=(const SysInfo&) = delete;

    // Finds the system-information program through the registry and starts
    // it, or shows kSysInfoUnavailable once; nothing escapes from it. True
    // when a program was started, false when the box was shown.
    bool StartSysInfo();
    // Reads one registry value as text into KeyVal: REG_SZ as it stands;
    // REG_DWORD as "&h", what KeyVal held (StartSysInfo passes it empty) and
    // the number's hexadecimal digits, through FormatGeneral; other types
    // leave KeyVal alone. False (KeyVal empty) when the key or the value
    // cannot be read, a value over 1024 bytes included; a value of zero bytes
    // throws, after the key is closed. KeyRoot is a root key handle (HKEY).
    bool GetKeyValue(std::uint32_t KeyRoot, const std::string& KeyName,
                     const std::string& SubKeyRef, std::string& KeyVal);

private:
    Registry& ActiveRegistry();
    bool LaunchProgram(const std::string& path);

    UiServices& ui_;
    SysInfoServices services_;
    std::unique_ptr<Registry> systemRegistry_;
};

}  // namespace fettafile

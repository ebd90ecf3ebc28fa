#pragma once

#include <functional>
#include <string>

#include "platform/Registry.h"
#include "platform/Status.h"
#include "platform/UserInterface.h"

namespace fettafile {

// "System Info": finding the system-information program through the
// registry and starting it, without any window of its own, so that every
// program that offers the button (the About window on each system) shares it.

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
    // The registry to read; null reads the system's (OpenSystemRegistry)
    // afresh at each press of the button.
    Registry* registry = nullptr;
    // Starts a program without waiting; empty: Launch.
    std::function<Status(const std::string&)> launch;
    // The existence lookup; empty: the caller's.
    std::function<bool(const std::string&)> exists;
};

// What the general formatting makes of a text: "&h" followed by 1 to 16
// hexadecimal digits becomes the number's decimal digits ("&h000102" gives
// "258"); any other text stays as it is.
std::string FormatGeneral(const std::string& text);

// Reads one registry value as text into KeyVal: REG_SZ as it stands;
// REG_DWORD as "&h", what KeyVal held (StartSysInfo passes it empty) and the
// number's hexadecimal digits, through FormatGeneral; other types leave
// KeyVal alone. False (KeyVal empty) when the key or the value cannot be
// read, a value over 1024 bytes included; a value of zero bytes throws,
// after the key is closed.
bool GetKeyValue(Registry& registry, HKEY KeyRoot, const std::string& KeyName,
                 const std::string& SubKeyRef, std::string& KeyVal);

// Finds the system-information program through registry and starts it with
// launch, or shows kSysInfoUnavailable once through user; nothing escapes
// from it. exists is the existence lookup of the second location. True when
// the program was started.
bool StartSysInfo(UserInterface& user, Registry& registry,
                  const std::function<Status(const std::string&)>& launch,
                  const std::function<bool(const std::string&)>& exists);

}  // namespace fettafile

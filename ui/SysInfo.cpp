#include "ui/SysInfo.h"

#include <cstdint>
#include <stdexcept>

#include "platform/Text.h"

namespace fettafile {

namespace {

// The rights GetKeyValue asks for.
constexpr std::uint32_t kKeyAccess = KEY_READ | KEY_WRITE | KEY_CREATE_LINK;
static_assert(kKeyAccess == 0x2003F);
// The data buffer of one registry read.
constexpr std::uint32_t kValueBufferSize = 1024;

// A registry value that cannot be read as text; StartSysInfo shows its box.
class RegistryValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

std::string FormatGeneral(const std::string& text) {
    if (text.size() < 3 || text.size() > 18 ||
        (text.compare(0, 2, "&h") != 0 && text.compare(0, 2, "&H") != 0)) {
        return text;
    }
    std::uint64_t n = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0)
            return text;
        n = n * 16 + static_cast<std::uint64_t>(d);
    }
    return std::to_string(n);
}

bool GetKeyValue(Registry& registry, HKEY KeyRoot, const std::string& KeyName,
                 const std::string& SubKeyRef, std::string& KeyVal) {
    HKEY hKey = 0;
    auto failed = [&] {
        KeyVal.clear();
        registry.RegCloseKey(hKey);  // a null handle is refused; that is fine
        return false;
    };

    if (registry.RegOpenKeyEx(KeyRoot, KeyName, 0, kKeyAccess, &hKey) != ERROR_SUCCESS) {
        hKey = 0;
        return failed();
    }
    std::string tmpVal(kValueBufferSize, '\0');
    std::uint32_t KeyValSize = kValueBufferSize;
    std::uint32_t KeyValType = 0;
    if (registry.RegQueryValueEx(hKey, SubKeyRef, &KeyValType, tmpVal.data(), &KeyValSize) !=
            ERROR_SUCCESS ||
        KeyValSize > kValueBufferSize) {
        return failed();
    }

    // The value is cut by its size, less a closing NUL; an empty value has
    // no last character to look at.
    if (KeyValSize == 0) {
        registry.RegCloseKey(hKey);
        throw RegistryValueError("registry value of zero bytes");
    }
    tmpVal.resize(tmpVal[KeyValSize - 1] == '\0' ? KeyValSize - 1 : KeyValSize);

    switch (KeyValType) {
        case REG_SZ:
            KeyVal = tmpVal;
            break;
        case REG_DWORD: {
            // The number's bytes are stored lowest first; its digits come out
            // most significant first.
            static constexpr char kHex[] = "0123456789ABCDEF";
            for (auto i = tmpVal.size(); i-- > 0;) {
                auto byte = static_cast<unsigned char>(tmpVal[i]);
                KeyVal += kHex[byte >> 4];
                KeyVal += kHex[byte & 0xF];
            }
            KeyVal = FormatGeneral("&h" + KeyVal);
            break;
        }
        default:
            break;  // KeyVal stays as the caller passed it
    }
    registry.RegCloseKey(hKey);
    return true;
}

bool StartSysInfo(UserInterface& user, Registry& registry,
                  const std::function<Status(const std::string&)>& launch,
                  const std::function<bool(const std::string&)>& exists) {
    try {
        std::string foundPath;
        if (GetKeyValue(registry, HKEY_LOCAL_MACHINE, kSysInfoPathKey, kSysInfoPathValue,
                        foundPath)) {
            if (launch(foundPath).ok())
                return true;
        } else if (GetKeyValue(registry, HKEY_LOCAL_MACHINE, kSysInfoFolderKey, kSysInfoFolderValue,
                               foundPath)) {
            const std::string program = foundPath + kSysInfoFile;
            if (exists(program) && launch(program).ok())
                return true;
        }
    } catch (const std::exception&) {
        // Any failure ends in the one box below.
    }
    user.MessageBox(kSysInfoUnavailable, MbStyle::Ok);
    return false;
}

}  // namespace fettafile

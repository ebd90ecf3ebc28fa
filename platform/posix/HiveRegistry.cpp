/*
 * Answers registry-style calls from a registry export file held in memory. The constructor reads
 * the file and ParseHive turns it into a map from lower-case key path to values, applying sections
 * and lines in file order so that later ones replace or remove earlier ones. RegOpenKeyEx then
 * hands out a handle that stands for a path in open_, RegQueryValueEx goes from handle to path to
 * value, and RegCloseKey forgets the handle. Lookups ignore ASCII case because both the stored
 * names and the requested ones pass through Lower.
 */
#include "platform/posix/HiveRegistry.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/Text.h"

#ifndef FETTAFILE_SYSCONFDIR
// Used only when the build does not define the directory itself.
#define FETTAFILE_SYSCONFDIR "/etc"
#endif

namespace fettafile {

namespace {

// A hive larger than this is not a registry export the program would ship.
constexpr std::size_t kMaxHiveBytes = 16 * 1024 * 1024;

// Ties a predefined root handle to the name that begins its key paths. The name must be lower
// case, since it is compared with text that has passed through Lower.
struct Root {
    HKEY handle;
    const char* name;  // lower case
};
constexpr Root kRoots[] = {
    {HKEY_CLASSES_ROOT, "hkey_classes_root"},     {HKEY_CURRENT_USER, "hkey_current_user"},
    {HKEY_LOCAL_MACHINE, "hkey_local_machine"},   {HKEY_USERS, "hkey_users"},
    {HKEY_CURRENT_CONFIG, "hkey_current_config"},
};

// Changes A to Z only, which leaves the bytes of multi-byte UTF-8 characters intact and does not
// depend on the locale. Names that differ in the case of an accented letter stay different.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return is dropped at the end only, where lines ending in CR LF leave it after
    // the split at the line feed.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Surrogate pairs in a UTF-16 export give characters above 0xFFFF, which need four bytes:
        // 0x1F600 becomes F0 9F 98 80.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Registry editors write their exports in UTF-16 little endian with a byte
// order mark; the hive's texts are UTF-8.
std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    // A single byte left over at the end is dropped, as unit always reads two.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
                // passes over the low half, which would otherwise be read again as a lone
                // surrogate.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                // A high half without its partner becomes the replacement character; the unit
                // after it is not consumed and is decoded on its own in the next turn.
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// 1 to maxDigits hexadecimal digits, nothing else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view s, std::size_t maxDigits) {
    // Callers pass 2 or 8 as the limit, so the result fits a byte or the 32 bits of n without
    // overflow.
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    std::uint32_t n = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        n = n * 16 + static_cast<std::uint32_t>(d);
    }
    return n;
}

// A quoted text at the start of s with its \\ and \" escapes; *rest receives
// what follows the closing quote.
std::optional<std::string> ParseQuoted(std::string_view s, std::string_view* rest) {
    if (s.empty() || s.front() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            *rest = s.substr(i + 1);
            return out;
        }
        // A backslash before any other character is kept as it stands, so "C:\temp" and "C:\\temp"
        // give the same text.
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[++i];
        } else {
            out += c;
        }
    }
    // The closing quote is missing; *rest has not been written.
    return std::nullopt;
}

// "aa,bb , cc": bytes separated by commas; empty text is no bytes.
std::optional<std::string> ParseHexBytes(std::string_view s) {
    std::string out;
    s = Trim(s);
    if (s.empty())
        return out;
    while (true) {
        auto comma = s.find(',');
        auto item = Trim(s.substr(0, comma));
        // An empty item is an error, so a trailing comma as in "01," makes the whole list
        // unreadable, not just its end.
        auto byte = ParseHexNumber(item, 2);
        if (!byte)
            return std::nullopt;
        out += static_cast<char>(*byte);
        if (comma == std::string_view::npos)
            return out;
        s = s.substr(comma + 1);
    }
}

// The data after "=": a value, or nullopt for "-" (remove) and for a value
// that cannot be read (*bad is set then).
std::optional<HiveRegistry::Value> ParseData(std::string_view s, bool* bad) {
    *bad = false;
    s = Trim(s);
    if (s == "-")
        return std::nullopt;
    HiveRegistry::Value value;
    if (!s.empty() && s.front() == '"') {
        std::string_view rest;
        auto text = ParseQuoted(s, &rest);
        // Anything but blanks after the closing quote makes the value unreadable.
        if (text && Trim(rest).empty()) {
            value.type = REG_SZ;
            value.bytes = *text;
            // The terminating null is part of the data, so RegQueryValueEx reports size 3 for the
            // text "ab".
            value.bytes += '\0';
            return value;
        }
    } else if (Lower(s.substr(0, 6)) == "dword:") {
        if (auto n = ParseHexNumber(Trim(s.substr(6)), 8)) {
            value.type = REG_DWORD;
            // Stored low byte first: dword:00000102 becomes 02 01 00 00.
            for (int i = 0; i < 4; ++i)
                value.bytes += static_cast<char>((*n >> (8 * i)) & 0xFF);
            return value;
        }
    } else if (Lower(s.substr(0, 3)) == "hex") {
        std::string_view rest = s.substr(3);
        // Plain "hex:" is binary, while a number in parentheses is taken as the type:
        // "hex(2):41,00" gives type 2 and the bytes 41 00, stored exactly as listed. A missing ")"
        // or an unreadable number leaves type empty, and the value counts as bad.
        std::optional<std::uint32_t> type = REG_BINARY;
        if (!rest.empty() && rest.front() == '(') {
            auto close = rest.find(')');
            type = close == std::string_view::npos ? std::nullopt
                                                   : ParseHexNumber(rest.substr(1, close - 1), 8);
            rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
        }
        if (type && !rest.empty() && rest.front() == ':') {
            if (auto bytes = ParseHexBytes(rest.substr(1))) {
                value.type = *type;
                value.bytes = std::move(*bytes);
                return value;
            }
        }
    }
    *bad = true;
    return std::nullopt;
}

// Splits text into lines and joins value lines continued with a backslash.
std::vector<std::string> LogicalLines(std::string_view text) {
    std::vector<std::string_view> raw;
    while (!text.empty()) {
        auto nl = text.find('\n');
        // Trimming comes before joining, so the indentation of a continued line does not end up in
        // the middle of the value.
        raw.push_back(Trim(text.substr(0, nl)));
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string line(raw[i]);
        bool isValue = !line.empty() && (line.front() == '"' || line.front() == '@');
        while (isValue && !line.empty() && line.back() == '\\' && i + 1 < raw.size()) {
            line.pop_back();
            line += raw[++i];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

const char* RootName(HKEY root) {
    for (const Root& r : kRoots) {
        if (r.handle == root)
            return r.name;
    }
    return nullptr;
}

bool IsRootName(std::string_view name) {
    return std::any_of(std::begin(kRoots), std::end(kRoots),
                       [&](const Root& r) { return name == r.name; });
}

// "HKEY_LOCAL_MACHINE\A\B" in lower case, or nullopt when the root is not
// known or a name in the path is empty.
std::optional<std::string> KeyPath(std::string_view section) {
    std::string path = Lower(section);
    auto slash = path.find('\\');
    // Without a backslash slash is npos and the whole path is compared, so a bare root name is
    // accepted.
    if (!IsRootName(std::string_view(path).substr(0, slash)))
        return std::nullopt;
    // back() is valid here because a path that passed the root test is not empty.
    if (path.find("\\\\") != std::string::npos || path.back() == '\\')
        return std::nullopt;
    return path;
}

// The bytes of the hive file at path, or nothing when it is not a regular
// file of at most kMaxHiveBytes that can be read.
std::optional<std::string> ReadHiveFile(FileSystem& fs, const std::string& path) {
    // FileSystem::Open never waits on a named pipe put there; what it opens
    // is looked at below.
    FileHandle file = kNoFile;
    if (!fs.Open(path, OpenMode::Read, &file))
        return std::nullopt;
    std::optional<std::string> text;
    FileInfo info;
    // A negative size would turn into a huge unsigned number and fail the limit as well.
    if (fs.FileStat(file, &info) && info.IsRegular() &&
        static_cast<std::uint64_t>(info.size) <= kMaxHiveBytes) {
        text.emplace();
        char chunk[64 * 1024];
        for (;;) {
            std::size_t n = 0;
            // The limit is checked again while reading, since the file may have grown after
            // FileStat. A failed read discards everything, so half a hive is never parsed.
            if (!fs.Read(file, chunk, sizeof chunk, &n) || text->size() + n > kMaxHiveBytes) {
                text.reset();
                break;
            }
            if (n == 0)
                break;
            text->append(chunk, n);
        }
    }
    IgnoreStatus(fs.Close(file), "only read from: what was read is all that counts");
    return text;
}

}  // namespace

std::map<std::string, HiveRegistry::Key> ParseHive(std::string_view text) {
    std::map<std::string, HiveRegistry::Key> keys;
    // Declared outside the branch because text becomes a view into it and is used until the parse
    // ends.
    std::string converted;
    if (text.size() >= 2 && text[0] == '\xFF' && text[1] == '\xFE') {
        converted = Utf16LeToUtf8(text.substr(2));
        text = converted;
    } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }

    bool headerSeen = false;
    HiveRegistry::Key* current = nullptr;
    for (const std::string& line : LogicalLines(text)) {
        if (line.empty())
            continue;
        // The first line that is not empty must be one of the two headers; even a comment before
        // it yields an empty map.
        if (!headerSeen) {
            if (line != "Windows Registry Editor Version 5.00" && line != "REGEDIT4")
                return {};
            headerSeen = true;
            continue;
        }
        if (line.front() == ';')
            continue;
        if (line.front() == '[') {
            // Cleared before the section is checked, so the values under an unreadable or removed
            // section are skipped and do not land in the key before it.
            current = nullptr;
            if (line.back() != ']')
                continue;
            std::string_view section = std::string_view(line).substr(1, line.size() - 2);
            bool remove = !section.empty() && section.front() == '-';
            auto path = KeyPath(remove ? section.substr(1) : section);
            if (!path)
                continue;
            if (remove) {
                // The added backslash limits the match to real subkeys: removing a\b takes a\b\c
                // along but leaves a\bc.
                std::erase_if(keys, [&](const auto& entry) {
                    return entry.first == *path || entry.first.starts_with(*path + "\\");
                });
                continue;
            }
            // A key's parents exist as well, as they do in the registry.
            for (auto slash = path->find('\\'); slash != std::string::npos;
                 slash = path->find('\\', slash + 1)) {
                // operator[] creates a missing parent without values and leaves an existing one as
                // it is.
                keys[path->substr(0, slash)];
            }
            // A section that appears twice adds to the same key. The pointer survives later
            // insertions, as std::map does not move its elements.
            current = &keys[*path];
            continue;
        }
        if (!current)
            continue;
        std::string name;
        std::string_view rest;
        // The default value is stored under the empty name, which is also what a query with an
        // empty valueName looks up.
        if (line.front() == '@') {
            rest = std::string_view(line).substr(1);
        } else if (auto quoted = ParseQuoted(line, &rest)) {
            name = Lower(*quoted);
        } else {
            continue;
        }
        rest = Trim(rest);
        if (rest.empty() || rest.front() != '=')
            continue;
        bool bad = false;
        auto value = ParseData(rest.substr(1), &bad);
        // Three outcomes: a readable value replaces the old one, "-" removes it, and unreadable
        // data leaves an earlier value of that name untouched.
        if (value) {
            (*current)[name] = std::move(*value);
        } else if (!bad) {
            current->erase(name);
        }
    }
    return keys;
}

// A hive that cannot be read is not reported: no keys are loaded, so opening a subkey gives
// ERROR_FILE_NOT_FOUND.
HiveRegistry::HiveRegistry(const std::string& hivePath, FileSystem& fs) {
    if (auto text = ReadHiveFile(fs, hivePath))
        keys_ = ParseHive(*text);
}

// Resolves roots first, then opened handles; null means the handle is unknown. For an opened
// handle the pointer refers into open_ and is valid only until that handle is closed.
const std::string* HiveRegistry::PathOf(HKEY key) const {
    static const std::map<HKEY, std::string> roots = [] {
        std::map<HKEY, std::string> m;
        for (const Root& r : kRoots)
            m[r.handle] = r.name;
        return m;
    }();
    if (auto it = roots.find(key); it != roots.end())
        return &it->second;
    auto it = open_.find(key);
    return it == open_.end() ? nullptr : &it->second;
}

long HiveRegistry::RegOpenKeyEx(HKEY root, std::string_view keyName, std::uint32_t, std::uint32_t,
                                HKEY* result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    const std::string* base = PathOf(root);
    if (!base)
        return ERROR_INVALID_HANDLE;
    std::string path = *base;
    if (!keyName.empty())
        path += "\\" + Lower(keyName);
    // A root opens even if the hive has no section for it; other paths must be keys of the hive.
    if (path != *base && !keys_.contains(path))
        return ERROR_FILE_NOT_FOUND;
    // Finds a free handle: 0 is what a failed open leaves in *result, numbers from
    // HKEY_CLASSES_ROOT up are kept for the roots, and those in open_ are in use. On reaching the
    // roots' range the search wraps to 1.
    while (nextHandle_ == 0 || nextHandle_ >= HKEY_CLASSES_ROOT || open_.contains(nextHandle_)) {
        nextHandle_ = nextHandle_ >= HKEY_CLASSES_ROOT ? 1 : nextHandle_ + 1;
    }
    *result = nextHandle_++;
    open_[*result] = std::move(path);
    return ERROR_SUCCESS;
}

long HiveRegistry::RegQueryValueEx(HKEY key, std::string_view valueName, std::uint32_t* type,
                                   char* data, std::uint32_t* size) {
    const std::string* path = PathOf(key);
    if (!path)
        return ERROR_INVALID_HANDLE;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    // The handle can be good and the key still absent, as with a root the hive does not mention.
    auto k = keys_.find(*path);
    if (k == keys_.end())
        return ERROR_FILE_NOT_FOUND;
    auto v = k->second.find(Lower(valueName));
    if (v == k->second.end())
        return ERROR_FILE_NOT_FOUND;
    const Value& value = v->second;
    auto valueSize = static_cast<std::uint32_t>(value.bytes.size());
    // Set before the size check, so the caller learns the type even when ERROR_MORE_DATA follows.
    if (type)
        *type = value.type;
    if (data) {
        // Nothing is copied when the buffer is too small, but *size receives the bytes needed for
        // a second call. With data null, only the type and size are given.
        if (valueSize > *size) {
            *size = valueSize;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, value.bytes.data(), valueSize);
    }
    if (size)
        *size = valueSize;
    return ERROR_SUCCESS;
}

long HiveRegistry::RegCloseKey(HKEY key) {
    // Roots are not kept in open_, so closing one succeeds without effect and it stays usable.
    // Closing an opened handle a second time gives ERROR_INVALID_HANDLE, unless its number has
    // been handed out again.
    if (RootName(key))
        return ERROR_SUCCESS;
    return open_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

std::string DefaultHivePath() {
    return std::string(FETTAFILE_SYSCONFDIR) + "/fettafile/registry.reg";
}

}  // namespace fettafile

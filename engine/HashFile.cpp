/*
 * Writes and reads hash files in sha256sum's format and matches their lines to the parts of one
 * set. Reading goes in three steps: ReadHashFile loads the text, ParseHashFile turns it into
 * digests by name, and DigestsOfSet puts them in part order. The last two report a problem in the
 * refusal of what they return, so a caller must look at it before using the digests. HashLine is
 * the writing side, and its escapes are undone by the parser.
 */
#include "engine/HashFile.h"

#include <optional>
#include <set>

#include "engine/PartFormat.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace fettafile {

namespace {

// SHA-256 gives 32 bytes, written as two hexadecimal digits each.
constexpr std::size_t kHexLength = 64;
// The largest hash file read: 1000 lines of the longest names, and room over.
constexpr std::int64_t kMaxHashFile = 4 << 20;

std::string MalformedLine(const std::string& hashPath, std::size_t line) {
    return "La riga " + std::to_string(line) + " del file degli hash '" + hashPath +
           "' non è scritta come la scrive sha256sum (lo SHA-256 in 64 cifre esadecimali, due "
           "spazi e il nome del file). Correggi o rimuovi il file degli hash e riprova.";
}

// The name of an escaped line with its escapes undone, or nothing when an
// escape is not one sha256sum writes.
std::optional<std::string> Unescape(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            out += name[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the name escapes
        // nothing and spoils the line.
        if (++i == name.size())
            return std::nullopt;
        if (name[i] == '\\')
            out += '\\';
        else if (name[i] == 'n')
            out += '\n';
        else if (name[i] == 'r')
            out += '\r';
        else
            return std::nullopt;
    }
    return out;
}

}  // namespace

// The suffix goes after the whole name of the first part: film.000 gives film.000.sha256.
std::string HashFilePath(std::string_view firstPart) {
    return std::string(firstPart) + ".sha256";
}

std::string HashLine(std::string_view hexDigest, std::string_view name) {
    std::string escaped;
    bool escapes = false;
    for (char c : name) {
        if (c == '\\') {
            escaped += "\\\\";
            escapes = true;
        } else if (c == '\n') {
            escaped += "\\n";
            escapes = true;
        } else {
            escaped += c;
        }
    }
    // A leading backslash tells the reader that the name holds escapes. Without it a name such as
    // a\b, written a\\b, would be read back with both backslashes.
    std::string line(escapes ? "\\" : "");
    line.append(hexDigest).append("  ").append(escaped).push_back('\n');
    return line;
}

HashList ParseHashFile(std::string_view text, const std::string& hashPath) {
    HashList list;
    std::size_t number = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read: find gives npos, substr takes the rest, and
        // the emptied text ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Comments are counted too, so the number in a refusal is the line's place in the file.
        ++number;
        // sha256sum passes over comments.
        if (!line.empty() && line[0] == '#')
            continue;
        const bool escaped = !line.empty() && line[0] == '\\';
        if (escaped)
            line.remove_prefix(1);
        // 64 digits, two separators and at least one character of name make 67, so the two
        // indexings that follow stay inside the line. An asterisk as second separator is
        // sha256sum's mark for binary mode. A blank line is too short and is refused.
        if (line.size() < kHexLength + 3 || line[kHexLength] != ' ' ||
            (line[kHexLength + 1] != ' ' && line[kHexLength + 1] != '*')) {
            list.refusal = MalformedLine(hashPath, number);
            return list;
        }
        std::string hex;
        for (char c : line.substr(0, kHexLength)) {
            const int digit = HexDigit(c);
            if (digit < 0) {
                list.refusal = MalformedLine(hashPath, number);
                return list;
            }
            // Rebuilding the digit from its value gives the digest one lower-case spelling, which
            // matters because the join compares digests as strings.
            hex += "0123456789abcdef"[digit];
        }
        std::optional<std::string> name(std::string(line.substr(kHexLength + 2)));
        if (escaped)
            name = Unescape(*name);
        if (!name || name->empty()) {
            list.refusal = MalformedLine(hashPath, number);
            return list;
        }
        // The name is compared after its escapes are undone, and a second line for it is refused
        // even when both digests agree.
        if (!list.digests.emplace(*name, hex).second) {
            list.refusal = "Il file degli hash '" + hashPath + "' ha due righe per '" + *name +
                           "'. Correggi o rimuovi il file degli hash e riprova.";
            return list;
        }
    }
    return list;
}

namespace {

// The index a name gives a part when it is stem followed by three digits.
std::optional<std::int64_t> IndexAfter(std::string_view name, std::string_view stem) {
    // The exact length leaves room for three digits and no more: with stem "film.", "film.007"
    // gives 7 and "film.0007" nothing.
    if (name.size() != stem.size() + 3 || name.substr(0, stem.size()) != stem)
        return std::nullopt;
    std::int64_t index = 0;
    for (char c : name.substr(stem.size())) {
        if (c < '0' || c > '9')
            return std::nullopt;
        index = index * 10 + (c - '0');
    }
    return index;
}

// The stem the lines name the parts under: this set's own when a line
// names a part by it, else the one most lines share. A set renamed with its
// hash file keeps the old names in its lines. Nothing when no line names a
// part.
std::optional<std::string> StemOfLines(const HashList& list, const std::string& ownStem) {
    std::map<std::string, int> lines;
    for (const auto& entry : list.digests) {
        const std::string& name = entry.first;
        if (name.size() >= 3 && IndexAfter(name, name.substr(0, name.size() - 3)))
            ++lines[name.substr(0, name.size() - 3)];
    }
    // One line under the set's own stem is enough, even when more lines share another.
    if (lines.count(ownStem))
        return ownStem;
    std::optional<std::string> best;
    int most = 0;
    for (const auto& [stem, count] : lines) {
        // Being strictly greater, the test leaves a tie to the stem that sorts first in the map.
        if (count > most) {
            best = stem;
            most = count;
        }
    }
    return best;
}

}  // namespace

SetDigests DigestsOfSet(const HashList& list, const std::string& hashPath, const std::string& stem,
                        std::int64_t count, const std::string& joinedPath) {
    SetDigests set;
    // A negative count is raised to 0 first; cast as it is, it would ask for an enormous vector.
    set.parts.resize(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    // Lines go with the parts by their number, not by the whole name: a set
    // may be renamed with one common stem, its hash file alike.
    const std::string ownName = NameOf(PartPath(stem, 0));
    const std::string ownStem = ownName.substr(0, ownName.size() - 3);
    const std::optional<std::string> linesStem = StemOfLines(list, ownStem);
    const std::string tail(LastCharacters(joinedPath, 3));
    // In a renamed set the joined file's line keeps the old name as well, so it is rebuilt from
    // the lines' stem: lines under "old." and a joined new.avi look for old.avi.
    const std::string joinedName =
        !linesStem || *linesStem == ownStem ? NameOf(joinedPath) : *linesStem + tail;
    bool namesAPart = false;
    std::string foreign;
    for (const auto& [name, hex] : list.digests) {
        const std::int64_t index = linesStem ? IndexAfter(name, *linesStem).value_or(-1) : -1;
        // Tested before the index, so that a joined name ending in three digits, such as film.264,
        // is not taken for a part.
        if (name == joinedName) {
            set.joined = hex;
        } else if (index >= 0 && index <= count) {
            // An index equal to count is accepted but its digest is not kept. With count 3, 000 to
            // 002 are stored, 003 is passed over and 004 is foreign.
            namesAPart = true;
            if (index < count)
                set.parts[static_cast<std::size_t>(index)] = hex;
        } else if (foreign.empty()) {
            foreign = name;
        }
    }
    const std::string fix = " Correggi o rimuovi il file degli hash e riprova.";
    // The refusals go from the broadest to the narrowest: no part named, then a foreign name, then
    // a missing line. With no parts to name, the first cannot apply.
    if (!namesAPart && count > 0) {
        set.refusal = "Il file degli hash '" + hashPath +
                      "' non nomina nessuna parte di questa suddivisione: appartiene a un'altra." +
                      fix;
    } else if (!foreign.empty()) {
        set.refusal = "Il file degli hash '" + hashPath + "' nomina '" + foreign +
                      "', che non è né una parte di questa suddivisione né il file ricomposto: "
                      "forse appartiene a un'altra suddivisione." +
                      fix;
    } else {
        for (std::int64_t i = 0; i < count && set.refusal.empty(); ++i) {
            // A parsed digest has 64 digits, so an empty entry can only mean that no line named
            // this part.
            if (set.parts[static_cast<std::size_t>(i)].empty()) {
                set.refusal = "Nel file degli hash '" + hashPath + "' manca la riga della parte '" +
                              PartPath(stem, i) + "'." + fix;
            }
        }
        // The joined file's line is required too, although the join takes only the parts' digests
        // from this result.
        if (set.refusal.empty() && set.joined.empty()) {
            set.refusal = "Nel file degli hash '" + hashPath +
                          "' manca la riga del file ricomposto '" + joinedName + "'." + fix;
        }
    }
    return set;
}

// Without a hash file the outcome is Done with *found false, and text is left alone. A failure or
// refusal after the opening returns with the read slot still open, for the caller to close.
Outcome ReadHashFile(FileServices& ui, const std::string& hashPath, bool* found,
                     std::string* text) {
    FileInfo info;
    *found = ui.Describe(hashPath, &info, true).ok();
    if (!*found)
        return Outcome::Done();
    FETTAFILE_TRY(ui.files.OpenForReading(hashPath, kReadSlot));
    std::int64_t length = 0;
    FETTAFILE_TRY(ui.files.Length(kReadSlot, &length));
    // Checked before the read, so that an oversized file is never loaded into memory; exactly
    // 4194304 bytes still pass.
    if (length > kMaxHashFile) {
        return Outcome::Refused("Il file degli hash '" + hashPath +
                                "' è troppo grande per essere quello di una suddivisione. "
                                "Rimuovilo e riprova.");
    }
    FETTAFILE_TRY(ui.files.Read(kReadSlot, static_cast<std::size_t>(length), text));
    // The join opens its parts in this same slot afterwards.
    FETTAFILE_TRY(ui.files.Close(kReadSlot));
    return Outcome::Done();
}

std::string DamagedPartText(const std::string& part, const std::string& hashPath) {
    return "Il file '" + part + "' è danneggiato! Il suo SHA-256 non è quello scritto in '" +
           hashPath + "'.";
}

}  // namespace fettafile

// Fuzzes the reading of part headers and names: whatever bytes a file starts
// with, reading its header never crashes, reads numbers only as the program
// allows (a value or an Overflow error), and never yields a joined path that
// leaves the parts' folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/PartFormat.h"
#include "fuzz/FuzzCheck.h"
#include "platform/Status.h"
#include "platform/Text.h"

using namespace fettafile;

namespace {

void CheckNumber(const Status& status) {
    Check(status.ok() || status.number() == err::Overflow, "a number reads as a value or Overflow");
}

bool AllDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    PartHeader header = PartHeader::FromBytes(bytes);
    Check(header.Bytes().size() == kHeaderLength, "header buffer of 16 bytes");
    Check(header.HasMagic() == (bytes.substr(0, 7) == kMagic), "magic compared exactly");
    std::int16_t index = 0, count = 0;
    Status indexStatus = header.Index(&index);
    Status countStatus = header.Count(&count);
    CheckNumber(indexStatus);
    CheckNumber(countStatus);
    std::string tail = header.TailBytes();
    Check(tail.size() == 3, "tail of three bytes");
    if (size >= 10 && AllDigits(bytes.substr(7, 3))) {
        Check(indexStatus.ok() && index == std::atoi(std::string(bytes.substr(7, 3)).c_str()),
              "three digits read back exactly");
    }

    // The joined path keeps to the folder of the parts.
    const std::string stem = "/tmp/cartella/archivio.";
    JoinedPathResult joined = JoinedPath(stem, tail);
    if (joined.refusal.empty()) {
        Check(joined.path.compare(0, stem.size(), stem) == 0, "joined path starts with stem");
        std::string_view added = std::string_view(joined.path).substr(stem.size());
        for (char c : added) {
            unsigned char u = static_cast<unsigned char>(c);
            Check(c != '/' && c != '\\' && u >= 0x20 && u != 0x7F, "no separator or control");
        }
        Check(CharacterCount(added) == 3, "three characters added");
    } else {
        Check(joined.path.empty(), "no path with a refusal");
    }

    // Any text read as a number, and any path cut by the naming rule.
    std::int16_t value = 0;
    Status whole = ReadNumber(bytes, &value);
    CheckNumber(whole);
    if (size >= 1 && size <= 5 && AllDigits(bytes)) {
        Check(whole.ok() == (std::atoi(std::string(bytes).c_str()) <= 32767), "digits in range");
    }
    auto stemOfInput = Stem(bytes);
    if (stemOfInput) {
        Check(CharacterCount(*stemOfInput) + 3 == CharacterCount(bytes), "stem drops three");
        Check(bytes.substr(0, stemOfInput->size()) == *stemOfInput, "stem is a prefix");
    }
    TailResult tailOf = TailOf(bytes);
    if (tailOf.refusal.empty() && CharacterCount(bytes) >= 3) {
        Check(tailOf.bytes.size() == 3, "a written tail has three bytes");
    }

    // Headers the program writes read back exactly.
    if (size >= 4) {
        int i = (data[0] | (data[1] << 8)) % 999;
        int n = (data[2] | (data[3] << 8)) % 999;
        PartHeader made = PartHeader::Make(i, n, tail);
        std::int16_t i2 = -1, n2 = -1;
        Check(made.HasMagic() && made.Index(&i2).ok() && made.Count(&n2).ok(), "made header reads");
        Check(i2 == i && n2 == n && made.TailBytes() == tail, "made header round-trips");
    }
    return 0;
}

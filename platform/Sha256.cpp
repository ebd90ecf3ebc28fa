/*
 * Writes each digest byte as two hexadecimal digits, high half first: 0x0a becomes "0a", 64
 * characters altogether.
 */
#include "platform/Sha256.h"

namespace fettafile {

std::string Sha256::Hex(const Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (unsigned char byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

}  // namespace fettafile

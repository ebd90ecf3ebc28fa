#include "engine/PartFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/Text.h"

namespace fettafile {

std::string FormatIndex(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string HeaderBuffer(std::string_view text) {
    std::string buffer(text.substr(0, kHeaderLength));
    buffer.resize(kHeaderLength, ' ');
    return buffer;
}

namespace {

// Character classes by hand: the C library's follow the user's locale, and
// a header must read the same everywhere.
bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of c as a digit of base 8 or 16, or -1.
int DigitValue(char c, int base) {
    const int value = HexDigit(c);
    return value < base ? value : -1;
}

// What strtod gives for a decimal form beyond a double's range: HUGE_VAL
// when it is too large, 0 when too small. The order of magnitude decides.
double BeyondDouble(const std::string& number) {
    std::size_t e = number.find('E');
    std::string_view mantissa = std::string_view(number).substr(0, e);
    std::size_t point = mantissa.find('.');
    if (point == std::string_view::npos)
        point = mantissa.size();
    std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos)
        return 0;
    long long order = first < point ? static_cast<long long>(point - first)
                                    : -static_cast<long long>(first - point - 1);
    long long exponent = 0;
    bool negative = false;
    for (std::size_t i = e + 1; e != std::string::npos && i < number.size(); ++i) {
        if (number[i] == '-')
            negative = true;
        else if (IsDecimalDigit(number[i]) && exponent < 100000)
            exponent = exponent * 10 + (number[i] - '0');
    }
    return order + (negative ? -exponent : exponent) > 0 ? HUGE_VAL : 0.0;
}

// The value of the number at the start of s (blanks already removed).
double LeadingValue(const std::string& s) {
    std::size_t i = 0;
    if (!s.empty() && s[0] == '&') {
        if (s.size() < 2)
            return 0;
        char kind = s[1];
        int base = (kind == 'H' || kind == 'h') ? 16 : (kind == 'O' || kind == 'o') ? 8 : 0;
        if (base == 0)
            return 0;
        double value = 0;
        for (i = 2; i < s.size() && DigitValue(s[i], base) >= 0; ++i)
            value = value * base + DigitValue(s[i], base);
        return value;
    }
    // Copy the decimal form, with D as exponent written E, for from_chars,
    // which reads a point as the decimal separator whatever the locale.
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    std::string number;
    bool digits = false;
    while (i < s.size() && IsDecimalDigit(s[i])) {
        number += s[i++];
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        number += s[i++];
        while (i < s.size() && IsDecimalDigit(s[i])) {
            number += s[i++];
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < s.size() && std::strchr("EeDd", s[i]) != nullptr) {
        std::size_t j = i + 1;
        std::string exponent = "E";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exponent += s[j++];
        bool expDigits = false;
        while (j < s.size() && IsDecimalDigit(s[j])) {
            exponent += s[j++];
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    double value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range)
        value = BeyondDouble(number);
    return negative ? -value : value;
}

}  // namespace

Status ReadNumber(std::string_view text, std::int16_t* value) {
    std::string compact;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n')
            compact += c;
    }
    // nearbyint rounds a half to the even neighbour in the default mode.
    double rounded = std::nearbyint(LeadingValue(compact));
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        return Status::Error(err::Overflow);
    *value = static_cast<std::int16_t>(rounded);
    return Status::Ok();
}

PartHeader PartHeader::Make(std::int64_t index, std::int64_t count, std::string_view tailBytes) {
    std::string text(kMagic);
    text += FormatIndex(index);
    text += FormatIndex(count);
    text += tailBytes;
    return PartHeader(HeaderBuffer(text));
}

PartHeader PartHeader::FromBytes(std::string_view bytes) {
    return PartHeader(HeaderBuffer(bytes));
}

bool PartHeader::HasMagic() const {
    return std::string_view(buffer_).substr(0, 7) == kMagic;
}

Status PartHeader::Index(std::int16_t* index) const {
    return ReadNumber(std::string_view(buffer_).substr(7, 3), index);
}

Status PartHeader::Count(std::int16_t* count) const {
    return ReadNumber(std::string_view(buffer_).substr(10, 3), count);
}

std::string PartHeader::TailBytes() const {
    return buffer_.substr(13, 3);
}

std::optional<std::string> PartLengthProblem(std::int64_t index, std::int64_t count,
                                             std::int64_t length, std::int64_t firstPayload) {
    const auto header = static_cast<std::int64_t>(kHeaderLength);
    if (length < header) {
        return "È più corto della sua intestazione: " + std::to_string(length) + " byte su " +
               std::to_string(header) + ".";
    }
    const std::int64_t payload = length - header;
    const std::string holds = "Contiene " + std::to_string(payload) + " byte dopo l'intestazione";
    if (index == 0 && payload % 1024 != 0) {
        return holds + ", che non sono un numero intero di Kb come in ogni prima parte.";
    }
    if (index < count - 1 && payload != firstPayload) {
        return holds + ", la prima parte " + std::to_string(firstPayload) +
               ": ogni parte tranne l'ultima ne contiene quanti la prima.";
    }
    if (index == count - 1 && payload > firstPayload) {
        return holds + ", più dei " + std::to_string(firstPayload) +
               " della prima parte: l'ultima parte non ne contiene di più.";
    }
    return std::nullopt;
}

std::optional<std::string> Stem(std::string_view path) {
    if (CharacterCount(path) < 3)
        return std::nullopt;
    return std::string(DropLastCharacters(path, 3));
}

std::string PartPath(std::string_view stem, std::int64_t index) {
    return std::string(stem) + FormatIndex(index);
}

TailResult TailOf(std::string_view path) {
    auto bytes = ToWindows1252(LastCharacters(path, 3));
    if (!bytes) {
        return {{},
                "Il nome del file termina con caratteri che non si possono registrare nelle "
                "parti. Rinomina il file e riprova."};
    }
    return {*bytes, {}};
}

JoinedPathResult JoinedPath(std::string_view stem, std::string_view tailBytes) {
    static const std::string kRefusal =
        "Il nome del file da ricomporre, scritto nella prima parte, contiene caratteri non "
        "validi in un nome di file. Il file non è stato ricomposto.";
    for (char c : tailBytes) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\')
            return {{}, kRefusal};
    }
    auto tail = FromWindows1252(tailBytes);
    if (!tail)
        return {{}, kRefusal};
    return {std::string(stem) + *tail, {}};
}

}  // namespace fettafile

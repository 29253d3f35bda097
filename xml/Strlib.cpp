/*
 * Provides text helpers: trimming on the XML whitespace set, ASCII case folding and
 * case-insensitive comparison, splitting, and number conversion that ignores the locale. Each
 * number reader has a Try form that returns false on bad text and writes the output only on
 * success. ConvertOrRaise and ConvertOrDefault turn that form into the raising and defaulting
 * variants. TryStrToFloat checks the syntax itself, passes only the unsigned number to ParseDouble
 * and applies the sign afterwards. FloatToStr takes 18 significant digits from Scientific, then
 * does the rounding to 15 and the layout itself.
 */
#include "xml/Strlib.h"

#include "common/Errors.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

// The browser build's C++ library has no floating-point from_chars and to_chars; there the C
// library converts, which reads and writes "." as well since no locale is ever set.
std::errc ParseDouble(std::string_view number, double& parsed, bool& whole) {
#ifdef __EMSCRIPTEN__
    const std::string text(number);
    char* end = nullptr;
    errno = 0;
    parsed = std::strtod(text.c_str(), &end);
    // strtod reports overflow and underflow alike through ERANGE; TryStrToFloat tells them apart.
    whole = end == text.c_str() + text.size();
    return errno == ERANGE ? std::errc::result_out_of_range : std::errc();
#else
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed,
                                     std::chars_format::general);
    // A parse that stops early leaves whole false, which the caller treats as a rejection even
    // when ec reports success.
    whole = ptr == number.data() + number.size();
    return ec;
#endif
}

// value in scientific notation with digits after the point, as "d.ddde+XX"; returns the end.
char* Scientific(char* buf, size_t size, double value, int digits) {
#ifdef __EMSCRIPTEN__
    const int n = std::snprintf(buf, size, "%.*e", digits, value);
    // snprintf returns the length it wanted, which may exceed the buffer, so the end is clamped to
    // the last byte before the terminating zero; a negative result gives an empty text.
    return buf + (n < 0 ? 0 : std::min(static_cast<size_t>(n), size - 1));
#else
    return std::to_chars(buf, buf + size, value, std::chars_format::scientific, digits).ptr;
#endif
}

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for any byte that is not a hexadecimal digit, which TryStrToInt treats as a
// rejection.
int HexDigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    char l = AsciiLower(c);
    if (l >= 'a' && l <= 'f') return l - 'a' + 10;
    return -1;
}

template <typename T>
T ConvertOrRaise(std::string_view s, bool (*tryConvert)(std::string_view, T&), const char* what) {
    T value{};
    // The message quotes the text exactly as given, for example "'abc' is not a valid integer
    // value".
    if (!tryConvert(s, value))
        throw EConvertError("'" + std::string(s) + "' is not a valid " + what + " value");
    return value;
}

template <typename T>
T ConvertOrDefault(std::string_view s, bool (*tryConvert)(std::string_view, T&), T defaultValue) {
    T value{};
    return tryConvert(s, value) ? value : defaultValue;
}

} // namespace

std::string Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

std::string TrimLeft(std::string_view s) {
    size_t first = 0;
    while (first < s.size() && IsXmlWhitespace(s[first])) ++first;
    return std::string(s.substr(first));
}

std::string TrimRight(std::string_view s) {
    size_t end = s.size();
    while (end > 0 && IsXmlWhitespace(s[end - 1])) --end;
    return std::string(s.substr(0, end));
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = AsciiLower(c);
    return r;
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = AsciiUpper(c);
    return r;
}

int CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
        auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter one sorts first, so "ab" comes before
    // "ABC".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
    // The length test rules out texts of different sizes before any byte is compared.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(std::string_view prefix, std::string_view s) {
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
    return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

std::vector<std::string> SplitString(std::string_view s, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(separator, start);
        if (at == std::string_view::npos) break;
        parts.emplace_back(s.substr(start, at - start));
        start = at + 1;
    }
    // The text after the last separator is always added, so "a,,b" gives "a", "", "b", and an
    // empty text gives one empty part.
    parts.emplace_back(s.substr(start));
    return parts;
}

bool TryStrToInt(std::string_view s, int32_t& value) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

    int base = 10;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digits after it, is rejected.
    if (i == s.size()) return false;

    // One past the largest magnitude a signed 32-bit value can take; accumulation stops there
    // so that long digit runs cannot overflow.
    constexpr int64_t limit = int64_t{1} << 31;
    int64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        int digit = base == 16 ? HexDigitValue(s[i]) : IsDigit(s[i]) ? s[i] - '0' : -1;
        if (digit < 0) return false;
        // Clamping at limit + 1 keeps magnitude * 16 + 15 far inside int64 and still marks the
        // value as too large.
        magnitude = std::min(magnitude * base + digit, limit + 1);
    }
    // Negatives may reach 2^31, positives only 2^31 - 1: "$80000000" is rejected, while
    // "-$80000000" gives -2147483648.
    if (magnitude > (negative ? limit : limit - 1)) return false;
    // The negation happens in int64 before the cast, so -2^31 converts exactly.
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

int32_t StrToInt(std::string_view s) {
    return ConvertOrRaise(s, TryStrToInt, "integer");
}

int32_t StrToIntDef(std::string_view s, int32_t defaultValue) {
    return ConvertOrDefault(s, TryStrToInt, defaultValue);
}

std::string IntToStr(int64_t value) {
    return std::to_string(value);
}

namespace {

// Decimal exponent of the first non-zero digit of intPart.fracPart ("5" gives 0, "0.05"
// gives -2), or none for zero.
std::optional<int64_t> LeadingExponent(std::string_view intPart, std::string_view fracPart) {
    // Position k in intPart is worth 10^(size - k - 1): in "120" the '1' at k = 0 gives 2.
    for (size_t k = 0; k < intPart.size(); ++k)
        if (intPart[k] != '0') return static_cast<int64_t>(intPart.size() - k - 1);
    for (size_t k = 0; k < fracPart.size(); ++k)
        if (fracPart[k] != '0') return -static_cast<int64_t>(k + 1);
    return std::nullopt;
}

} // namespace

bool TryStrToFloat(std::string_view s, double& value) {
    size_t begin = 0, end = s.size();
    while (begin < end && IsXmlWhitespace(s[begin])) ++begin;
    while (end > begin && IsXmlWhitespace(s[end - 1])) --end;
    const std::string_view t = s.substr(begin, end - begin);

    // Check the form first: std::from_chars would also take "inf", "nan" and hexadecimal
    // floats, and it rejects a leading "+".
    size_t i = 0;
    // The sign is recorded here and left out of the text passed to ParseDouble; it is applied at
    // the end.
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const size_t numberStart = i;
    auto digitRun = [&] {
        size_t from = i;
        while (i < t.size() && IsDigit(t[i])) ++i;
        return t.substr(from, i - from);
    };
    const std::string_view intPart = digitRun();
    std::string_view fracPart;
    if (i < t.size() && t[i] == '.') {
        ++i;
        fracPart = digitRun();
    }
    // A lone "." or sign fails this test; "5." and ".5" pass it.
    if (intPart.empty() && fracPart.empty()) return false;
    int64_t exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool expNegative = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::string_view expDigits = digitRun();
        if (expDigits.empty()) return false;
        // Capped: anything this large is out of range either way.
        for (char c : expDigits) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1 << 30);
        if (expNegative) exponent = -exponent;
    }
    // Any leftover byte, such as a unit or a second '.', rejects the text.
    if (i != t.size()) return false;

    double parsed = 0;
    const std::string_view number = t.substr(numberStart);
    bool whole = false;
    const std::errc ec = ParseDouble(number, parsed, whole);
    if (!whole) return false;
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double is zero; too large is no value at all.
        std::optional<int64_t> leading = LeadingExponent(intPart, fracPart);
        // A first digit worth 10^0 or more means the number is at least 1, so the range error is
        // overflow. "1e400" gives 0 + 400 and is rejected, while "1e-400" gives -400 and becomes
        // zero. All-zero digits have no leading exponent and are taken as zero.
        if (leading && *leading + exponent >= 0) return false;
        parsed = 0;
    } else if (ec != std::errc()) {
        return false;
    }
    // The sign is applied after the range check, so "-1e-400" gives negative zero.
    value = negative ? -parsed : parsed;
    return true;
}

double StrToFloat(std::string_view s) {
    return ConvertOrRaise(s, TryStrToFloat, "floating point");
}

double StrToFloatDef(std::string_view s, double defaultValue) {
    return ConvertOrDefault(s, TryStrToFloat, defaultValue);
}

std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";

    constexpr int Precision = 15;
    constexpr int Intermediate = 18;
    // "-d.ddddddddddddddddde-XXX" fits easily.
    char buf[64];
    // Using fabs keeps the sign out of the digits; one leading digit plus 17 after the point gives
    // the 18 digits.
    const char* end = Scientific(buf, sizeof buf, std::fabs(value), Intermediate - 1);
    std::string_view text(buf, static_cast<size_t>(end - buf));
    size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits += c;
    int exponent = 0;
    // The exponent text looks like "e+01" or "e-05". from_chars does not accept '+', so it is
    // skipped; a '-' is read as part of the number.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);

    // Round the 18 digits to 15, half away from zero; a carry out of the first digit moves
    // the exponent.
    bool roundUp = digits[Precision] >= '5';
    // 0.1 comes out as 1.00000000000000006e-01: digit 16 is '0', so there is no round-up, and
    // stripping zeros leaves "1" with exponent -1.
    digits.resize(Precision);
    if (roundUp) {
        int k = Precision - 1;
        while (k >= 0 && digits[static_cast<size_t>(k)] == '9')
            digits[static_cast<size_t>(k--)] = '0';
        if (k >= 0) {
            ++digits[static_cast<size_t>(k)];
        } else {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    // 1e15 has exponent 15 and is written "1E15"; 123456789012345 has exponent 14 and stays in
    // fixed notation.
    if (exponent >= Precision || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        // -exponent - 1 zeros go between the point and the digits: exponent -3 with digits "5"
        // gives "0.005".
        out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        // intLen digits go before the point: digits "12345" with exponent 2 give "123.45", and
        // digits "12" with exponent 3 are padded to "1200".
        auto intLen = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intLen) {
            out += digits + std::string(intLen - digits.size(), '0');
        } else {
            out += digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    }
    return out;
}

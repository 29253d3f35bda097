#pragma once
// String and number helpers shared by the whole kit. Text is 8-bit: letter case is folded for
// ASCII letters only, and numbers are always written and read with "." as the decimal
// separator, whatever locale the process runs in.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The XML whitespace set: TAB, LF, CR and space.
constexpr bool IsXmlWhitespace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Names of elements and attributes: ASCII letters, ':' and '_' or any byte of a character
// beyond ASCII start them; digits, '-' and '.' may follow.
constexpr bool IsXmlNameStart(char c) {
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
           static_cast<unsigned char>(c) >= 0x80;
}
constexpr bool IsXmlNameChar(char c) {
    return IsXmlNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Remove XML whitespace from both ends, the start or the end.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII case folding; bytes 128..255 are left as they are.
std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
// Case-insensitive (ASCII) comparison: <0, 0 or >0 like strcmp, bytes compared unsigned.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Case-insensitive (ASCII) prefix and suffix tests, for file extensions and keywords.
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);

// Splits at every separator; n separators give n + 1 parts, empty ones included.
std::vector<std::string> SplitString(std::string_view s, char separator);

// Integers: leading spaces, an optional sign, then decimal digits or a hexadecimal prefix
// ("$", "x", "X", "0x", "0X") followed by hexadecimal digits; nothing may follow. The value
// must lie in the signed 32-bit range (hexadecimal included: "$FFFFFFFF" is out of range).
// StrToInt raises EConvertError "'<s>' is not a valid integer value".
bool TryStrToInt(std::string_view s, int32_t& value);
int32_t StrToInt(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t defaultValue);
std::string IntToStr(int64_t value);

// Decimals as documents hold them: optional surrounding whitespace, an optional sign, digits
// with an optional "." and fraction, an optional exponent ("1e-3", "2.5E+2"). Empty text,
// trailing garbage, "nan", "inf" and values beyond the double range are rejected; values too
// small for a double become zero. StrToFloat raises EConvertError
// "'<s>' is not a valid floating point value".
bool TryStrToFloat(std::string_view s, double& value);
double StrToFloat(std::string_view s);
double StrToFloatDef(std::string_view s, double defaultValue);

// General decimal format with up to 15 significant digits, as the editor writes numbers:
// trailing zeros and a needless "." are dropped; fixed notation while the value has at most
// 15 digits before the point and is not below 0.0001 in magnitude, otherwise "d.dddE<exp>"
// with the exponent unpadded and signed only when negative (1E20, 4.2E-5). The value is first
// taken to 18 significant digits and then rounded half away from zero to 15, so a float
// widened to double keeps its binary noise (1.7f gives "1.70000004768372"). Zero (either
// sign) gives "0"; NaN and infinities give "NAN", "INF" and "-INF".
std::string FloatToStr(double value);

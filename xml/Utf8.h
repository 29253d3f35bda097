#pragma once
// Text in memory is UTF-8. These helpers step through it a character at a time, build it from
// code points, and read the 8-bit text older documents hold (Latin-1, with the printable
// characters of Windows-1252 in 128..159, as the font always drew them).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Stands for a character the text cannot hold or show.
constexpr uint32_t ReplacementCharacter = 0xFFFD;

// Decodes the character that starts at s[i] and moves i past it. A byte that starts no valid
// sequence (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF,
// a sequence cut short) gives false with i moved past that one byte.
bool NextUtf8(std::string_view s, size_t& i, uint32_t& code);
bool IsValidUtf8(std::string_view s);
// The characters in s: each UTF-8 sequence, and each byte that starts none, counts one.
size_t Utf8Length(std::string_view s);
void AppendUtf8(std::string& out, uint32_t code);

// The character an 8-bit byte of older text stands for; bytes 128..159 that Windows-1252
// leaves empty stand for themselves.
uint32_t Windows1252Char(uint8_t byte);
std::string Latin1ToUtf8(std::string_view s);

// Characters XML 1.0 documents may hold: TAB, LF, CR, U+0020..U+D7FF, U+E000..U+FFFD and
// U+10000..U+10FFFF.
constexpr bool IsXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

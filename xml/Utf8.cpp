/*
 * Converts between UTF-8 text and code points, and turns 8-bit text into UTF-8. NextUtf8 is the
 * one decoder: IsValidUtf8 and Utf8Length loop over it, with IsValidUtf8 passing ASCII runs eight
 * bytes at a time. AppendUtf8 is the encoder, and Latin1ToUtf8 feeds it each byte mapped through
 * Windows1252Char.
 */
#include "xml/Utf8.h"

#include <cstring>

namespace {

// Windows-1252's characters in 128..159; 0 where the code page has none.
constexpr uint16_t Windows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

// The caller must keep i below s.size(), since s[i] is read unchecked. i is already past the lead
// byte when any check fails, so a failure moves i by exactly one byte.
bool NextUtf8(std::string_view s, size_t& i, uint32_t& code) {
    const auto lead = static_cast<uint8_t>(s[i]);
    ++i;
    code = lead;
    if (lead < 0x80) return true;
    size_t more = 0;
    uint32_t least = 0;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads from 0xF5 up would
    // pass U+10FFFF, so they fall to the else branch with the continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1, least = 0x80, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2, least = 0x800, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3, least = 0x10000, code = lead & 0x07u;
    } else {
        return false;
    }
    if (s.size() - i < more) return false;
    uint32_t value = code;
    for (size_t k = 0; k < more; ++k) {
        const auto next = static_cast<uint8_t>(s[i + k]);
        if ((next & 0xC0) != 0x80) return false;
        value = value << 6 | (next & 0x3Fu);
    }
    // least rejects longer-than-needed forms; for example, E0 80 80 decodes to 0, which is below
    // 0x800.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    code = value;
    i += more;
    return true;
}

bool IsValidUtf8(std::string_view s) {
    uint32_t code = 0;
    for (size_t i = 0; i < s.size();) {
        // Plain ASCII, most of every document, is passed eight bytes at a time.
        if (s.size() - i >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, s.data() + i, 8);
            // The mask keeps the top bit of every byte, so zero means all eight bytes are ASCII
            // whatever the byte order.
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (!NextUtf8(s, i, code)) return false;
    }
    return true;
}

size_t Utf8Length(std::string_view s) {
    size_t count = 0;
    uint32_t code = 0;
    // Failures are ignored on purpose, because NextUtf8 still moves i one byte; a lone "\xC3"
    // counts as 1.
    for (size_t i = 0; i < s.size(); ++count) NextUtf8(s, i, code);
    return count;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = ReplacementCharacter;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        // For example, U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

uint32_t Windows1252Char(uint8_t byte) {
    // Byte 0x80 gives 0x20AC; byte 0x81 has a 0 entry and so gives 0x81.
    if (byte >= 128 && byte < 160 && Windows1252[byte - 128] != 0) return Windows1252[byte - 128];
    return byte;
}

std::string Latin1ToUtf8(std::string_view s) {
    std::string out;
    // The extra eighth allows for bytes of 128 and above that grow to two or three bytes.
    out.reserve(s.size() + s.size() / 8);
    for (char c : s) AppendUtf8(out, Windows1252Char(static_cast<uint8_t>(c)));
    return out;
}

/*
 * Decodes bytes into code points one at a time and re-encodes the ones worth keeping, so what
 * comes out is valid UTF-8 whatever went in. Sanitize runs that loop through Next, IsControl and
 * Append. Length and PopBack don't decode; they look for bytes outside the 10xxxxxx continuation
 * pattern, so they count on text that is already valid.
 */
#include "core/utf8.h"

#include <cstdint>

namespace furrow::utf8 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i` (advanced past it); malformed input reads as U+FFFD and
// advances by one byte, so the next byte is tried afresh.
char32_t Next(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = 0;
    char32_t cp = 0, min = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // The last byte needed sits at i + extra: a three-byte form at i = 3 reads up to index 5, so
    // the size must be at least 6.
    if (i + static_cast<size_t>(extra) >= s.size()) {  // cut short
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    // min catches overlong forms: C0 AF decodes to 0x2F, below 0x80. By now i is past the whole
    // sequence, so it gives a single U+FFFD.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029;
}

}  // namespace

std::string Sanitize(std::string_view text, size_t maxCharacters) {
    std::string out;
    size_t count = 0;
    for (size_t i = 0; i < text.size() && count < maxCharacters;) {
        const char32_t cp = Next(text, i);
        // Skipped before counting, so dropped characters don't use up the limit: a, tab, b with a
        // limit of 2 gives "ab".
        if (IsControl(cp)) continue;
        Append(out, cp);
        ++count;
    }
    return out;
}

size_t Length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Drops bytes from the end until a lead byte has gone too: C3 A9 loses A9, then C3.
void PopBack(std::string& text) {
    while (!text.empty()) {
        const bool lead = (static_cast<unsigned char>(text.back()) & 0xC0) != 0x80;
        text.pop_back();
        if (lead) return;
    }
}

}  // namespace furrow::utf8

// UTF-8 text that players type: kept valid, limited by characters (code points), never cut
// inside one.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace furrow::utf8 {

// `text` as valid UTF-8 of at most `maxCharacters` code points: a malformed, overlong or
// surrogate sequence becomes U+FFFD, control characters (line breaks and tabs included) are
// dropped, and whatever lies past the limit is cut off at a code point's boundary.
std::string Sanitize(std::string_view text, size_t maxCharacters);
// Code points in valid UTF-8 text.
size_t Length(std::string_view text);
// Removes the last code point of valid UTF-8 text (nothing when empty).
void PopBack(std::string& text);

}  // namespace furrow::utf8

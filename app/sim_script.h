// The words of a `furrow sim` script line, and the values in them. Pure text work with no engine,
// so the runner and the fuzz target share it; every fault comes back as a reason, never a throw.
#pragma once
#include <string>
#include <vector>

#include "core/reflection.h"

namespace furrow {

// Splits one script line into words: '#' outside quotes starts a comment, blanks separate words,
// a double-quoted word keeps its blanks and its quotes ("Day one"). False with `error` set when a
// quote is not closed.
bool SplitSimLine(const std::string& line, std::vector<std::string>& words, std::string& error);

// A value word: JSON when it reads as JSON ("x", 3, 1.5, true, [1, 2, 3], null), `none` as null,
// anything else the bare word as a string (a path, a scene name).
Json ParseSimValue(const std::string& word);

// A text word: a quoted word is a JSON string ("Motto \u00e9"), any other word is itself. False
// with `error` set when the quoted word is not a valid JSON string.
bool DecodeSimText(const std::string& word, std::string& out, std::string& error);

// Strict numbers: decimal int32 / a finite float, the whole word.
bool ParseSimInt(const std::string& word, int& out);
bool ParseSimFloat(const std::string& word, float& out);

}  // namespace furrow

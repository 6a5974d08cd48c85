// Shared pieces of the settings store tests: a temporary folder, a log capture, file helpers and
// an exact comparison of stored values.
#pragma once
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/prefs.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace furrow::test {

// Equality that tells -0.0 from 0.0 and lets any NaN equal any NaN.
inline bool SameBits(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        float fb = std::get<float>(b);
        if (std::isnan(*fa) || std::isnan(fb)) return std::isnan(*fa) && std::isnan(fb);
        return std::memcmp(fa, &fb, sizeof fb) == 0;
    }
    return a == b;
}

}  // namespace furrow::test

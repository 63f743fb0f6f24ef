#pragma once
// Checks shared by the fuzz targets.

#include <cstddef>
#include <string_view>

#include "base/text_rules.h"

namespace fuzz {

// Whether `s` is well-formed UTF-8. The decoder turns malformed input into
// U+FFFD too; only its own three bytes are the real one.
inline bool valid_utf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t before = pos;
        if (vantrel::text::decode_utf8(s, pos) == 0xFFFD && s.substr(before, pos - before) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

}  // namespace fuzz

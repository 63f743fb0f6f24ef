#pragma once
// What a reader of the input gives: the bytes, or a refusal in the program's
// own words.

#include <string>
#include <variant>

#include "base/field_value.h"

namespace vantrel {

// A refusal with the program's own message.
struct InputError {
    std::string message;
};
using InputResult = std::variant<Bytes, InputError>;

}  // namespace vantrel

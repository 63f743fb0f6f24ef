#pragma once
// Formatting on the decoders' hot paths: a compiled format into a stack buffer,
// then a single allocation for the result. Use with FMT_COMPILE("...").

#include <fmt/compile.h>
#include <fmt/format.h>

#include <string>

namespace vantrel {

template <class S, class... A>
std::string format_text(const S& format, const A&... args) {
    fmt::basic_memory_buffer<char, 128> buf;
    fmt::format_to(fmt::appender(buf), format, args...);
    return std::string(buf.data(), buf.size());
}

}  // namespace vantrel

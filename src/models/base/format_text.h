#pragma once
// Formatting on the decoders' hot paths: a compiled format into a stack buffer,
// then a single allocation for the result. Use with FMT_COMPILE("...").

#include <fmt/compile.h>
#include <fmt/format.h>

#include <charconv>
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>

namespace vantrel {

namespace joined_detail {
inline std::size_t reserve_for(std::string_view s) {
    return s.size();
}
template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
constexpr std::size_t reserve_for(I) {
    return 20;
}
// A string's append(pointer, count) is its fast path; a fmt buffer has only
// append(begin, end).
template <class Out>
void append(Out& out, std::string_view s) {
    if constexpr (requires { out.append(s.data(), s.size()); })
        out.append(s.data(), s.size());
    else
        out.append(s.data(), s.data() + s.size());
}
template <class Out, class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
void append(Out& out, I v) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    append(out, std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}
}  // namespace joined_detail

// Appends texts and integers end to end to a string or a fmt buffer. Loops
// that build many node texts of that shape use it: even a compiled format
// costs several times as much, moving its arguments about the stack.
template <class Out, class... Parts>
void append_joined(Out& out, const Parts&... parts) {
    (joined_detail::append(out, parts), ...);
}

// Sets `out` to texts and integers put end to end, with one allocation.
template <class... Parts>
void assign_joined(std::pmr::string& out, const Parts&... parts) {
    out.clear();
    out.reserve((joined_detail::reserve_for(parts) + ...));
    append_joined(out, parts...);
}

template <class S, class... A>
std::string format_text(const S& format, const A&... args) {
    fmt::basic_memory_buffer<char, 128> buf;
    fmt::format_to(fmt::appender(buf), format, args...);
    return std::string(buf.data(), buf.size());
}

}  // namespace vantrel

#pragma once
// Code tables kept as arrays sorted by a key: the order checked at compile
// time, a row found by halving.

#include <algorithm>
#include <array>
#include <cstddef>

namespace vantrel {

// Every row's key is above the one before: sorted, and no key twice.
template <class Row, std::size_t N, class Key>
constexpr bool keys_ascend(const std::array<Row, N>& rows, Key Row::*key) {
    for (std::size_t i = 1; i < N; ++i)
        if (!(rows[i - 1].*key < rows[i].*key)) return false;
    return true;
}

// The row whose key equals `value`, or nullptr.
template <class Row, std::size_t N, class Key, class Value>
const Row* find_row(const std::array<Row, N>& rows, Key Row::*key, const Value& value) {
    const auto it =
        std::lower_bound(rows.begin(), rows.end(), value, [key](const Row& r, const Value& v) { return r.*key < v; });
    return it != rows.end() && (*it).*key == value ? &*it : nullptr;
}

}  // namespace vantrel

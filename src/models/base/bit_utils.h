#pragma once
// Bit picking for the byte-packed EDID fields.

namespace vantrel {

// Bit `i` of `v`.
constexpr bool bit(unsigned v, unsigned i) {
    return ((v >> i) & 1u) != 0;
}

// Bits `hi` down to `lo` of `v`, shifted down to bit 0.
constexpr unsigned bits(unsigned v, unsigned hi, unsigned lo) {
    return (v >> lo) & ((1u << (hi - lo + 1u)) - 1u);
}

}  // namespace vantrel

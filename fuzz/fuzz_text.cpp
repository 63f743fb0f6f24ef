// Arbitrary text through every reader of text: the file routing by name, the
// text file decoding, the text dump finder, the XML block scan, the hex parse,
// the number readers, every encoder and the timing specs. The input is used both as it is and
// as decoded from a text file.
//
// Checks besides the sanitizers: an encoder gives exactly its field's length
// or refuses with InvalidValue; a hex parse that succeeds gives at least 128
// bytes, and the canonical dump of those bytes parses back to the same bytes;
// the XML scan gives blocks of hex digits and the dump finder hex digits
// only; the text decoding gives valid UTF-8.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/text_rules.h"
#include "codecs/edid_fields.h"
#include "fuzz_support.h"
#include "io/input_rules.h"
#include "io/text_dump.h"
#include "io/xml_blocks.h"
#include "timing/timing_calc.h"

namespace {

using fuzz::valid_utf8;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_text: %s\n", what);
    std::abort();
}

template <class F>
void encode(const F& f, const std::string& s, std::size_t length) {
    try {
        if (f(s).size() != length) fail("an encoder gave the wrong number of bytes");
    } catch (const vantrel::InvalidValue&) {
    }
}

// A timing spec as `set --add-dtd` takes it: worked out or refused, and a
// descriptor of exactly 18 bytes or a refusal.
void timing_spec(const std::string& s) {
    try {
        const vantrel::VideoTiming t = vantrel::calculate_timing(vantrel::parse_timing_spec(s));
        if (vantrel::timing_descriptor(t).size() != 18) fail("a timing descriptor is not 18 bytes");
    } catch (const vantrel::InvalidValue&) {
    }
}

std::string dump(const vantrel::Bytes& bytes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        s += DIGITS[bytes[i] >> 4];
        s += DIGITS[bytes[i] & 15];
        s += i % 16 == 15 ? '\n' : ' ';
    }
    return s;
}

// The round trip holds for every part of 128 bytes or more of a result; a
// '*' line can make a 4 KB input a dump of 32 MiB, and the whole of it would
// spend the target's time on its own check.
constexpr std::size_t ROUND_TRIP_BYTES = 64 * 1024;

void check_hex_parse(std::string_view text) {
    const vantrel::InputResult r = vantrel::parse_hex_text(text);
    if (const auto* bytes = std::get_if<vantrel::Bytes>(&r)) {
        if (bytes->size() < 128) fail("hex parse gave fewer than 128 bytes");
        const vantrel::Bytes part(
            bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(std::min(bytes->size(), ROUND_TRIP_BYTES)));
        const vantrel::InputResult again = vantrel::parse_hex_text(dump(part));
        const auto* same = std::get_if<vantrel::Bytes>(&again);
        if (!same || *same != part) fail("the dump of parsed bytes does not parse back");
    } else if (std::get<vantrel::InputError>(r).message.empty()) {
        fail("a refusal without a message");
    }
}

// Without a branch a character: a dump runs to 64 million digits.
bool all_hex_digits(std::string_view s) {
    static const std::array<std::uint8_t, 256> other = [] {
        std::array<std::uint8_t, 256> t{};
        for (std::size_t c = 0; c < t.size(); ++c) t[c] = vantrel::text::hex_value(static_cast<char32_t>(c)) < 0;
        return t;
    }();
    const std::uint8_t* is_other = other.data();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    unsigned any = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8)
        any |= is_other[p[i]] | is_other[p[i + 1]] | is_other[p[i + 2]] | is_other[p[i + 3]] | is_other[p[i + 4]] |
               is_other[p[i + 5]] | is_other[p[i + 6]] | is_other[p[i + 7]];
    for (; i < s.size(); ++i) any |= is_other[p[i]];
    return any == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string text = vantrel::text::decode_text_file(bytes);
    if (!valid_utf8(text)) fail("decoded text is not UTF-8");
    const std::string raw(reinterpret_cast<const char*>(data), size);

    // Every route a file can take, by a name for each.
    for (const char* name : {"in.bin", "in.TXT", "in.edid", "in.xml"}) {
        const vantrel::InputResult r = vantrel::read_edid_input(name, bytes);
        if (const auto* b = std::get_if<vantrel::Bytes>(&r); b && b->size() < 128)
            fail("a loaded input under 128 bytes");
    }
    // The input as a path.
    (void)vantrel::route_by_extension(raw);
    (void)vantrel::file_name_of(raw);

    for (const std::string* s : {&text, &raw}) {
        if (s == &raw && raw == text) break;  // most inputs decode to themselves: read them once
        check_hex_parse(*s);
        if (const auto found = vantrel::find_text_dump(*s)) {
            if (const auto* dump = std::get_if<vantrel::TextDump>(&*found)) {
                if (!all_hex_digits(dump->hex)) fail("a text dump gave a non-hex digit");
                check_hex_parse(dump->hex);
            } else if (std::get<vantrel::InputError>(*found).message.empty()) {
                fail("a refusal without a message");
            }
        }
        const vantrel::InputResult pasted = vantrel::read_hex_text(*s);
        if (const auto* b = std::get_if<vantrel::Bytes>(&pasted); b && b->size() < 128)
            fail("a pasted text under 128 bytes");
        (void)vantrel::is_hex_line(*s);
        (void)vantrel::contains_hex_digit(*s);
        if (const auto blocks = vantrel::scan_xml_blocks(*s)) {
            if (const auto* hex = std::get_if<std::string>(&*blocks)) {
                // Whole blocks, the last one perhaps shorter: an even number of digits, 256 at least.
                if (!all_hex_digits(*hex) || hex->size() < 256 || hex->size() % 2 != 0)
                    fail("XML scan gave other than blocks of hex digits");
                check_hex_parse(*hex);
            } else if (std::get<vantrel::InputError>(*blocks).message.empty()) {
                fail("a refusal without a message");
            }
        }

        (void)vantrel::text::trim(*s);
        (void)vantrel::text::parse_decimal(*s);
        (void)vantrel::text::parse_prefixed_hex(*s);
        (void)vantrel::text::parse_real(*s);
        timing_spec(*s);

        encode(vantrel::encode_manufacturer_id, *s, 2);
        encode(vantrel::encode_product_code, *s, 2);
        encode(vantrel::encode_serial_number, *s, 4);
        for (const int revision : {3, 4})
            encode([revision](const std::string& t) { return vantrel::encode_manufacture_week(t, revision); }, *s, 1);
        encode(vantrel::encode_manufacture_year, *s, 1);
        encode(vantrel::encode_edid_version, *s, 1);
        encode(vantrel::encode_edid_revision, *s, 1);
        encode(vantrel::encode_extension_count, *s, 1);
        encode(vantrel::encode_screen_size, *s, 2);
        encode(vantrel::encode_gamma, *s, 1);
        encode(vantrel::encode_standard_timing, *s, 2);
        encode(vantrel::encode_display_text, *s, 13);
        encode(vantrel::encode_cta_capabilities, *s, 1);
        // The text descriptors' encoders keep the slot's header bytes: give them a slot cut from the input.
        std::array<std::uint8_t, 18> slot{};
        std::copy_n(bytes.begin(), std::min<std::size_t>(size, slot.size()), slot.begin());
        for (const std::uint8_t tag : {std::uint8_t{0xFC}, std::uint8_t{0xFE}, std::uint8_t{0xFF}})
            encode(vantrel::make_text_encoder(tag, slot), *s, 18);
    }
    return 0;
}

// Display descriptors of the four 18-byte slots: texts, range limits and tagged blocks.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bit_utils.h"
#include "base/format_text.h"
#include "base/text_rules.h"
#include "base/value_parsers.h"
#include "codecs/edid_fields.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {

constexpr std::size_t PAYLOAD = DESCRIPTOR_PAYLOAD;
constexpr std::size_t TEXT_LENGTH = DESCRIPTOR_TEXT_LENGTH;

// The text as stored, blanks and all, so that the tree never shows another
// text than the bytes hold and the encoder writes back what it shows.
std::string decode_descriptor_text(ByteSpan payload) {
    return text::ascii_text(payload.first(descriptor_text_layout(payload).text_end));
}

Bytes payload_bytes(ByteSpan data) {
    return Bytes(data.begin() + PAYLOAD, data.end());
}

}  // namespace

DisplayDescriptor decode_display_descriptor(FixedBytes<18> data, int edid_revision) {
    const std::uint8_t tag = data[3];
    switch (tag) {
        case TAG_SERIAL:
        case TAG_NAME:
        case TAG_TEXT: {
            std::string text = decode_descriptor_text(data.subspan<PAYLOAD, TEXT_LENGTH>());
            std::string display = text;
            const char* type = tag == TAG_SERIAL ? "Monitor Serial Number"
                               : tag == TAG_NAME ? "Monitor Name"
                                                 : "Unspecified Text";
            return {Value(std::move(text)), std::move(display), type};
        }
        case TAG_RANGE_LIMITS: {
            Value limits(_decode_range_limits(data, edid_revision));
            std::string display = format_range_limits(limits);
            return {std::move(limits), std::move(display), "Monitor Range Limits"};
        }
        case TAG_DUMMY:
            return {Value(), std::string(), "Dummy Descriptor"};
        case TAG_EST_TIMINGS_III:
            return {Value(payload_bytes(data)), "Established Timings III", "Established Timings III"};
        default:
            return {Value(payload_bytes(data)), format_text(FMT_COMPILE("Tag 0x{:02X}"), tag),
                    format_text(FMT_COMPILE("Unknown Descriptor (0x{:02X})"), tag)};
    }
}

RangeLimitRates read_range_limits(FixedBytes<18> data, int edid_revision) {
    RangeLimitRates r{data[5], data[6], data[7], data[8], data[9] * 10};
    if (edid_revision >= 4) {
        // 01 is reserved and adds nothing.
        const unsigned flags = data[4];
        if (bits(flags, 1, 0) >= 2) r.max_v_hz += 255;
        if (bits(flags, 1, 0) == 3) r.min_v_hz += 255;
        if (bits(flags, 3, 2) >= 2) r.max_h_khz += 255;
        if (bits(flags, 3, 2) == 3) r.min_h_khz += 255;
    }
    return r;
}

Record _decode_range_limits(FixedBytes<18> data, int edid_revision) {
    const RangeLimitRates r = read_range_limits(data, edid_revision);
    return Record{{"min_v_hz", r.min_v_hz},
                  {"max_v_hz", r.max_v_hz},
                  {"min_h_khz", r.min_h_khz},
                  {"max_h_khz", r.max_h_khz},
                  {"max_pixel_clock_mhz", r.max_pixel_clock_mhz}};
}

std::string format_range_limits(const Value& record) {
    const auto i = [&](std::string_view key) { return record.get_int(key, 0); };
    return format_text(FMT_COMPILE("V: {}-{} Hz, H: {}-{} kHz, Max: {} MHz"), i("min_v_hz"), i("max_v_hz"),
                       i("min_h_khz"), i("max_h_khz"), i("max_pixel_clock_mhz"));
}

Bytes encode_range_limit(RangeLimit which, const std::string& text, FixedBytes<18> slot, int edid_revision) {
    constexpr std::size_t FLAGS = 4, CLOCK = 9;
    if (which == RangeLimit::max_pixel_clock_mhz) {
        const std::optional<std::int64_t> mhz = parse_count_with_unit(text, "MHz");
        if (!mhz || *mhz < 0 || *mhz > 2550 || *mhz % 10 != 0)
            throw InvalidValue("Max pixel clock must be 0-2550 MHz, in steps of 10 MHz");
        return Bytes{static_cast<std::uint8_t>(*mhz / 10)};
    }
    const bool vertical = which == RangeLimit::min_v_hz || which == RangeLimit::max_v_hz;
    const bool minimum = which == RangeLimit::min_v_hz || which == RangeLimit::min_h_khz;
    const std::size_t k = 5 + static_cast<std::size_t>(which);
    const std::string_view unit = vertical ? "Hz" : "kHz";
    const bool offsets = edid_revision >= 4;
    const std::int64_t most = offsets ? 510 : 255;
    const std::optional<std::int64_t> rate = parse_count_with_unit(text, unit);
    if (!rate || *rate < 0 || *rate > most)
        throw InvalidValue(
            offsets ? format_text(FMT_COMPILE("Rate must be 0-{} {}"), most, unit)
                    : format_text(FMT_COMPILE("Rate must be 0-{} {}: EDID 1.3 has no offset for more"), most, unit));
    std::array<std::uint8_t, DESCRIPTOR_LENGTH> d{};
    std::copy(slot.begin(), slot.end(), d.begin());
    const bool over = *rate > 255;
    if (offsets) {
        const unsigned shift = vertical ? 0 : 2;
        const unsigned flags = bits(d[FLAGS], shift + 1, shift);
        bool max_offset = flags >= 2, min_offset = flags == 3;
        const std::string_view kind = vertical ? "vertical" : "horizontal";
        if (minimum) {
            min_offset = over;
            if (min_offset && !max_offset)
                throw InvalidValue(format_text(
                    FMT_COMPILE("A minimum {} rate above 255 {} needs the maximum above 255 {} too: set the maximum "
                                "first"),
                    kind, unit, unit));
        } else {
            max_offset = over;
            if (min_offset && !max_offset)
                throw InvalidValue(format_text(
                    FMT_COMPILE("The minimum {} rate is above 255 {}: the maximum must be above 255 {} too"), kind,
                    unit, unit));
        }
        const unsigned stored = max_offset ? (min_offset ? 3u : 2u) : 0u;
        d[FLAGS] = static_cast<std::uint8_t>((d[FLAGS] & ~(3u << shift)) | (stored << shift));
    }
    d[k] = static_cast<std::uint8_t>(over ? *rate - 255 : *rate);
    static_assert(CLOCK > FLAGS);
    return Bytes(d.begin() + FLAGS, d.begin() + static_cast<std::ptrdiff_t>(k) + 1);
}

void _add_range_limits_children(FieldTree& tree, EdidField& node, const Value& record, std::size_t offset,
                                int edid_revision) {
    const ByteSpan raw(node.raw_bytes.data(), node.raw_bytes.size());
    // Each rate is its own byte and, from EDID 1.4 on, its offset flag in byte 4.
    constexpr std::size_t FLAGS = 4;
    std::array<std::uint8_t, DESCRIPTOR_LENGTH> slot{};
    if (raw.size() == DESCRIPTOR_LENGTH) std::copy(raw.begin(), raw.end(), slot.begin());
    const auto leaf = [&](std::string_view name, StaticText description, RangeLimit which) -> EdidField& {
        const std::size_t k = 5 + static_cast<std::size_t>(which);
        const std::size_t first = k == 9 ? k : FLAGS;
        EdidField& f =
            tree.make(NodeKind::range_limit, name, offset + first, k + 1 - first, raw.subspan(first, k + 1 - first));
        if (first != k) f.set_ranges({{offset + FLAGS, 1}, {offset + k, 1}});
        f.describe(description);
        if (raw.size() == DESCRIPTOR_LENGTH)
            f.encoder = [which, slot, edid_revision](const std::string& text) {
                return encode_range_limit(which, text, slot, edid_revision);
            };
        return node.add(f);
    };
    const auto i = [&](std::string_view key) { return record.get_int(key, 0); };
    node.children.reserve(node.children.size() + 5);
    assign_joined(
        leaf("Min Vertical Rate", "Minimum vertical refresh rate supported", RangeLimit::min_v_hz).display_value,
        i("min_v_hz"), " Hz");
    assign_joined(
        leaf("Max Vertical Rate", "Maximum vertical refresh rate supported", RangeLimit::max_v_hz).display_value,
        i("max_v_hz"), " Hz");
    assign_joined(
        leaf("Min Horizontal Rate", "Minimum horizontal line rate supported", RangeLimit::min_h_khz).display_value,
        i("min_h_khz"), " kHz");
    assign_joined(
        leaf("Max Horizontal Rate", "Maximum horizontal line rate supported", RangeLimit::max_h_khz).display_value,
        i("max_h_khz"), " kHz");
    assign_joined(leaf("Max Pixel Clock", "Maximum supported pixel clock frequency", RangeLimit::max_pixel_clock_mhz)
                      .display_value,
                  i("max_pixel_clock_mhz"), " MHz");
}

std::string_view _get_descriptor_description(std::uint8_t tag) {
    switch (tag) {
        case TAG_SERIAL:
            return "Contains the monitor's serial number as ASCII text.";
        case TAG_TEXT:
            return "Unspecified ASCII text string.";
        case TAG_RANGE_LIMITS:
            return "Specifies the monitor's supported frequency ranges and maximum pixel clock.";
        case TAG_NAME:
            return "Contains the monitor's name as ASCII text (up to 13 characters).";
        case TAG_WHITE_POINT:
            return "Additional white point data.";
        case TAG_STANDARD_TIMINGS:
            return "Additional standard timing identifiers.";
        case TAG_EST_TIMINGS_III:
            return "Established Timings III - additional standard VESA timings.";
        case TAG_DUMMY:
            return "Dummy descriptor used as a placeholder.";
        default:
            return "Manufacturer-defined descriptor.";
    }
}

Bytes encode_display_text(const std::string& text) {
    // Counted in characters of the UTF-8 input: up to 13, then LF, then space padding.
    Bytes out;
    out.reserve(TEXT_LENGTH);
    for (std::size_t pos = 0; pos < text.size();) {
        // A byte as the tree shows one that is not printable ASCII: \xNN.
        const std::optional<std::uint8_t> escaped = text::escaped_byte(text, pos);
        char32_t c = 0;
        if (escaped) {
            c = *escaped;
            pos += 4;
        } else {
            c = text::decode_utf8(text, pos);  // malformed input decodes to U+FFFD
        }
        if (out.size() == TEXT_LENGTH)
            throw InvalidValue(format_text(FMT_COMPILE("Text must be at most {} characters"), TEXT_LENGTH));
        if (!escaped && c > 0x7F) throw InvalidValue("Text must be ASCII characters only (or a byte as \\xNN)");
        // Read back, a line feed would end the text there.
        if (c == 0x0A) throw InvalidValue("Text cannot hold a line feed: it ends the text");
        out.push_back(static_cast<std::uint8_t>(c));
    }
    // Without a line feed, trailing NULs read back as padding.
    if (out.size() == TEXT_LENGTH && out.back() == 0x00)
        throw InvalidValue(
            format_text(FMT_COMPILE("A text of {} characters cannot end in NUL: it reads as padding"), TEXT_LENGTH));
    if (out.size() < TEXT_LENGTH) out.push_back(0x0A);
    out.resize(TEXT_LENGTH, 0x20);
    return out;
}

Encoder make_text_encoder(std::uint8_t /*tag*/, FixedBytes<18> slot_bytes) {
    // The header bytes (00 00 00, tag, 00) are kept as they were when the tree was built.
    std::array<std::uint8_t, PAYLOAD> header{};
    std::copy_n(slot_bytes.begin(), PAYLOAD, header.begin());
    return [header](const std::string& text) {
        const Bytes payload = encode_display_text(text);
        Bytes out(header.begin(), header.end());
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    };
}

}  // namespace vantrel

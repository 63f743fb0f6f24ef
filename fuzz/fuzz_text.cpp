// Arbitrary text through every reader of text: the hex parse, the text dump
// filter, the XML block scan, and every encoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "edid_fields.h"
#include "input_rules.h"
#include "text_rules.h"

namespace {
template <class F>
void encode(F f, const std::string& s, std::size_t length) {
    try {
        if (f(s).size() != length) std::abort();
    } catch (const vantrel::InvalidValue&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = vantrel::text::decode_text_file({data, size});
    const std::string raw(reinterpret_cast<const char*>(data), size);
    for (const std::string* s : {&text, &raw}) {
        (void)vantrel::parse_hex_text(*s);
        (void)vantrel::filter_text_dump(*s);
        (void)vantrel::scan_xml_blocks(*s);
        encode(vantrel::encode_manufacturer_id, *s, 2);
        encode(vantrel::encode_product_code, *s, 2);
        encode(vantrel::encode_serial_number, *s, 4);
        encode(vantrel::encode_manufacture_week, *s, 1);
        encode(vantrel::encode_manufacture_year, *s, 1);
        encode(vantrel::encode_edid_version, *s, 1);
        encode(vantrel::encode_edid_revision, *s, 1);
        encode(vantrel::encode_extension_count, *s, 1);
        encode(vantrel::encode_screen_size, *s, 2);
        encode(vantrel::encode_gamma, *s, 1);
        encode(vantrel::encode_standard_timing, *s, 2);
        encode(vantrel::encode_display_text, *s, 13);
        encode(vantrel::encode_cta_capabilities, *s, 1);
    }
    return 0;
}

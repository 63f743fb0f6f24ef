#pragma once
// The timing calculator: a timing from a size and a rate by the VESA
// formulas (CVT 1.2 with standard blanking, reduced blanking v1 and v2; GTF
// with its default parameters), or from a code of a timing table (a DMT ID,
// a CTA-861 video code, an HDMI VIC); and a timing as the fields of an
// 18-byte detailed timing descriptor. The window's add-timing dialog and
// vantrel-cli share it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codecs/edid_fields.h"
#include "tables/timing_tables.h"
#include "tables/video_timing.h"
#include "timing/range_limits.h"

namespace vantrel {

enum class TimingMethod : std::uint8_t { cvt, cvt_rb, cvt_rb2, gtf, dmt, cta_vic, hdmi_vic };

struct TimingMethodInfo {
    TimingMethod method;
    std::string_view key;    // as vantrel-cli takes it: "cvt-rb2"
    std::string_view label;  // as the dialog lists it: "CVT reduced blanking v2"
    bool formula;            // from a size and a rate; otherwise from a code of a table
};
// In the dialog's order: the formulas, then the tables.
std::span<const TimingMethodInfo> timing_methods();
const TimingMethodInfo& method_info(TimingMethod method);
// nullptr when no method has that key.
const TimingMethodInfo* find_timing_method(std::string_view key);

// The formulas take the frame's width and height and, as VESA defines them,
// the frame rate: an interlaced frame is two fields, so its field rate is
// twice the rate asked for. A size or rate a formula cannot serve is refused
// with InvalidValue, which says why; so is an odd interlaced height, which
// no two fields of equal lines make. CVT rounds the width down to a
// multiple of 8 (reduced blanking v2 keeps it), GTF to the nearest one.
VideoTiming cvt_timing(int width, int height, double refresh_hz, bool interlaced = false);
VideoTiming cvt_rb_timing(int width, int height, double refresh_hz, bool interlaced = false);
VideoTiming cvt_rb2_timing(int width, int height, double refresh_hz);
VideoTiming gtf_timing(int width, int height, double refresh_hz, bool interlaced = false);

struct TimingRequest {
    TimingMethod method = TimingMethod::cvt;
    int width = 0, height = 0;
    // The rate as every timing shows it: of fields for an interlaced
    // request, so 1920x1080i@60 is 60 fields (30 frames) a second.
    double refresh_hz = 0;
    bool interlaced = false;
    int code = 0;  // the DMT ID or video code of a table method
};
// The timing a request asks for; InvalidValue, saying why, where there is
// none. The formulas get the frame rate: half an interlaced request's rate.
VideoTiming calculate_timing(const TimingRequest& request);

// "WIDTHxHEIGHT@HZ", with "i" after the height for an interlaced frame
// ("1920x1080i@60", 60 fields a second); the rate may have a fraction.
// InvalidValue otherwise.
void parse_size_and_rate(std::string_view text, TimingRequest& request);
// A table's code, decimal or 0x hex; InvalidValue otherwise.
int parse_table_code(std::string_view text);
// "METHOD:WIDTHxHEIGHT@HZ" for a formula ("cvt-rb2:2560x1080@75") or
// "METHOD:CODE" for a table ("dmt:0x52", "vic:97"); InvalidValue otherwise.
TimingRequest parse_timing_spec(std::string_view spec);

// What a request names, as the lists and vantrel-cli show it: "CVT reduced
// blanking v2 2560x1080@75", "DMT 0x52: 1920x1080 @ 60 Hz", "VIC 97:
// 3840x2160p @ 59.94/60 Hz 16:9", "HDMI VIC 1: ..."; a code without a row
// is named by its number alone.
std::string request_name(const TimingRequest& request);

// "2560x1080p @ 75.00 Hz": the frame's active size and the field rate, as a
// detailed timing's text gives them.
std::string timing_summary(const VideoTiming& t);

// The detailed timing descriptor's fields for `t`, the clock rounded to its
// 10 kHz step; a value its field cannot hold is refused with InvalidValue
// naming the field ("pixel clock 1188.00 MHz does not fit a detailed timing
// descriptor (655.35 MHz at most)"), and so is a timing that
// impossible_timing_reason refuses.
NewTiming descriptor_fields(const VideoTiming& t, int h_image_mm = 0, int v_image_mm = 0);
Bytes timing_descriptor(const VideoTiming& t, int h_image_mm = 0, int v_image_mm = 0);
// The timing a descriptor's fields describe; the back porch is what the
// blanking leaves after front porch and sync (negative where they overrun it).
VideoTiming video_timing_of(const NewTiming& t);

// What a new timing for an EDID takes from it: the image size from the
// screen size (bytes 21-22, whole centimetres; 0 where not given) and the
// range limits.
struct TimingContext {
    int h_image_mm = 0, v_image_mm = 0;
    std::optional<RangeLimits> limits;
};
// `edid` starts with the base block; anything shorter gives an empty context.
TimingContext timing_context(std::span<const std::uint8_t> edid);
// The fields a new timing for the EDID of `context` starts from, in the
// add-timing dialog and in `vantrel-cli set --add-dtd`: the parameters'
// initial values, with the image size of the screen where it has one.
NewTiming new_timing_start(const TimingContext& context);
// Where `t` lies outside the range limits, the line that says so:
// "Outside the display's range limits: vertical 75.00 Hz above the maximum
// 60 Hz". Empty inside them or without limits.
std::string range_warning(const TimingContext& context, const VideoTiming& t);

}  // namespace vantrel

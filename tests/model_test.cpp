/*
 * Decodes an 18-byte timing descriptor into display text, then encodes the same timing from
 * numbers and expects exactly those bytes back.
 */
#include <gtest/gtest.h>

#include "edid_fields.h"

using namespace vantrel;

TEST(DetailedTiming, DecodesReferenceDescriptor) {
    const Bytes d{0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x0F, 0x28, 0x21, 0x00, 0x00, 0x1E};
    const auto r = decode_detailed_timing(d);
    EXPECT_EQ(r.display, "1920x1080p @ 60.00 Hz, 148.50 MHz");
    EXPECT_EQ(encode_detailed_timing(148.5, 1920, 280, 1080, 45, 88, 44, 4, 5, 527, 296), d);
}

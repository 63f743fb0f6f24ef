// DisplayID detailed timings (type I in 1.x, type VII in 2.x) added, edited
// and deleted through the edit session: the 20 bytes read back by the
// standard's layout, the section's length, the data block's payload length
// and both checksums right, each one undo step.

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "blocks/displayid/displayid_timing.h"
#include "document/edit_session.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// 1920x1080p60 (148.5 MHz, blanking 280 x 45, sync 88/44 and 4/5, both positive).
constexpr std::array<std::uint8_t, 18> DTD_1080P = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                                    0x2C, 0x45, 0x00, 0x50, 0x1D, 0x74, 0x00, 0x00, 0x1E};
// 1280x720p60 (74.25 MHz).
constexpr std::array<std::uint8_t, 18> DTD_720P = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                                                   0x28, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E};

unsigned le(const Bytes& b, std::size_t k, std::size_t n) {
    unsigned v = 0;
    for (std::size_t i = n; i-- > 0;) v = v << 8 | b[k + i];
    return v;
}

// DisplayID 1.3 and 2.0: the section's bytes 1 to 5 + length sum to 0; so does the block.
bool sums_right(const Bytes& b, std::size_t s) {
    return std::accumulate(b.begin() + long(s), b.begin() + long(s + 128), 0u) % 256 == 0 &&
           std::accumulate(b.begin() + long(s + 1), b.begin() + long(s + 6 + b[s + 2]), 0u) % 256 == 0;
}

// A type VII timing (1 kHz clock) of 3840x2160, preferred, aspect 16:9, clock 594.001 MHz.
Bytes type7_4k() {
    Bytes t(20, 0);
    const auto put16 = [&](std::size_t k, unsigned v) {
        t[k] = std::uint8_t(v);
        t[k + 1] = std::uint8_t(v >> 8);
    };
    const unsigned clock = 594001 - 1;
    put16(0, clock & 0xFFFF);
    t[2] = std::uint8_t(clock >> 16);
    t[3] = 0x84;  // preferred, 16:9
    put16(4, 3839);
    put16(6, 559);
    put16(8, 175 | 0x8000);
    put16(10, 87);
    put16(12, 2159);
    put16(14, 89);
    put16(16, 7 | 0x8000);
    put16(18, 9);
    return t;
}

struct Opened {
    EditSession session;
    explicit Opened(Bytes b) { session.open(std::make_shared<Bytes>(std::move(b))); }
    const Bytes& bytes() const { return *session.document()->raw; }
    const EdidField& root() const { return *session.document()->extension_blocks.at(0); }
    const EdidField& first(NodeKind k) const {
        const EdidField* f = root().find(k);
        if (!f) throw std::runtime_error("no node of the kind");
        return *f;
    }
};

TEST(DisplayIdTimings, AddMakesTheVersionsDataBlockWhereThereIsNone) {
    for (const auto& [version, tag, clock] : {std::tuple{0x13, 0x03, 14850u - 1}, {0x20, 0x22, 148500u - 1}}) {
        SCOPED_TRACE(version);
        const Bytes edid = make_edid({make_displayid_block(std::uint8_t(version), {}, 0)});
        Opened o(edid);
        const EditResult r = o.session.add_displayid_timing(o.root(), DTD_1080P);
        ASSERT_TRUE(r.done()) << r.message;
        const Bytes& b = o.bytes();
        EXPECT_EQ(b[128 + 2], 23);  // the section: one data block of one timing
        EXPECT_EQ(b[128 + 5], tag);
        EXPECT_EQ(b[128 + 7], 20);
        const std::size_t t = 128 + 8;
        EXPECT_EQ(le(b, t, 3), clock);
        EXPECT_EQ(b[t + 3], 4);                    // 16:9, not preferred, progressive
        EXPECT_EQ(le(b, t + 4, 2), 1919u);         // h active less one
        EXPECT_EQ(le(b, t + 6, 2), 279u);          // h blank
        EXPECT_EQ(le(b, t + 8, 2), 87u | 0x8000);  // h sync offset, positive
        EXPECT_EQ(le(b, t + 12, 2), 1079u);
        EXPECT_EQ(le(b, t + 16, 2), 3u | 0x8000);
        EXPECT_TRUE(sums_right(b, 128));
        EXPECT_EQ(o.first(NodeKind::displayid_timing).display_value, "1920x1080p @ 60.00 Hz, 148.50 MHz");
        ASSERT_TRUE(o.session.undo().done());
        EXPECT_EQ(o.bytes(), edid);
    }
}

TEST(DisplayIdTimings, AddToABlockMovesWhatFollowsIntoThePadding) {
    // A type VII block of one timing, then a 3-byte data block, in a section padded to 121 bytes.
    Bytes data = {0x22, 0x00, 20};
    const Bytes t = type7_4k();
    data.insert(data.end(), t.begin(), t.end());
    data.insert(data.end(), {0x7E, 0x00, 0x00});
    const Bytes edid = make_edid({make_displayid_block(0x20, data)});
    Opened o(edid);
    const EditResult r = o.session.add_displayid_timing(o.first(NodeKind::displayid_timings), DTD_720P);
    ASSERT_TRUE(r.done()) << r.message;
    const Bytes& b = o.bytes();
    EXPECT_EQ(b[128 + 2], 121);  // the padding gave the room
    EXPECT_EQ(b[128 + 7], 40);
    EXPECT_TRUE(std::equal(t.begin(), t.end(), b.begin() + 128 + 8));
    EXPECT_EQ(le(b, 128 + 28, 3), 74250u - 1);
    EXPECT_EQ(b[128 + 48], 0x7E);  // the data block behind moved
    EXPECT_TRUE(sums_right(b, 128));
}

TEST(DisplayIdTimings, EditKeepsWhatTheDialogDoesNotShow) {
    Bytes data = {0x22, 0x00, 20};
    const Bytes t = type7_4k();
    data.insert(data.end(), t.begin(), t.end());
    const Bytes edid = make_edid({make_displayid_block(0x20, data, 23)});
    Opened o(edid);
    const EdidField& timing = o.first(NodeKind::displayid_timing);
    // The dialog opens on it as a descriptor; given back unchanged, nothing changes, clock included.
    std::string why;
    const auto shown = dtd_of_displayid_timing(std::span<const std::uint8_t, 20>(t.data(), 20), 1, &why);
    ASSERT_TRUE(shown) << why;
    ASSERT_TRUE(o.session.replace_displayid_timing(timing, *shown).done());
    EXPECT_EQ(o.bytes(), edid);
    // Another size: the preferred flag and 16:9 stay.
    ASSERT_TRUE(o.session.replace_displayid_timing(o.first(NodeKind::displayid_timing), DTD_1080P).done());
    EXPECT_EQ(o.bytes()[128 + 8 + 3], 0x84);
    EXPECT_EQ(le(o.bytes(), 128 + 8 + 4, 2), 1919u);
    EXPECT_EQ(le(o.bytes(), 128 + 8, 3), 148500u - 1);
    EXPECT_TRUE(sums_right(o.bytes(), 128));
    ASSERT_TRUE(o.session.undo().done());
    EXPECT_EQ(o.bytes(), edid);
}

TEST(DisplayIdTimings, DeleteTakesTheTwentyBytesOut) {
    Bytes data = {0x03, 0x00, 40};
    const Bytes t = type7_4k();
    data.insert(data.end(), t.begin(), t.end());
    data.insert(data.end(), t.begin(), t.end());
    data.back() = 0x33;  // tell the second apart
    const Bytes edid = make_edid({make_displayid_block(0x13, data, 43)});
    Opened o(edid);
    const EdidField& second = *o.first(NodeKind::displayid_timings).children.back();
    ASSERT_TRUE(second.is(NodeKind::displayid_timing));
    ASSERT_TRUE(o.session.delete_displayid_timing(*o.first(NodeKind::displayid_timing).parent->children[1]).done());
    const Bytes& b = o.bytes();
    EXPECT_EQ(b[128 + 7], 20);
    EXPECT_EQ(b[128 + 8 + 19], 0x33);  // the second moved into the first's place
    EXPECT_EQ(b[128 + 2], 43);         // the section keeps its length, zero-padded
    EXPECT_TRUE(std::all_of(b.begin() + 128 + 28, b.begin() + 128 + 48, [](std::uint8_t x) { return x == 0; }));
    EXPECT_TRUE(sums_right(b, 128));
    ASSERT_TRUE(o.session.undo().done());
    EXPECT_EQ(o.bytes(), edid);
}

TEST(DisplayIdTimings, Refusals) {
    // A section whose data fill it to the last byte: no room.
    Bytes full_data = {0x7F, 0x00, 118};
    full_data.resize(121, 0x11);
    Bytes zero_blank(DTD_1080P.begin(), DTD_1080P.end());
    zero_blank[3] = 0;  // h blank 0
    zero_blank[4] &= 0xF0;
    struct Case {
        const char* what;
        Bytes edid;
        Bytes dtd;
        const char* words;
    };
    const Case cases[] = {
        {"no room", make_edid({make_displayid_block(0x20, full_data)}), Bytes(DTD_1080P.begin(), DTD_1080P.end()),
         "no room"},
        {"a count of 0", make_edid({make_displayid_block(0x20, {}, 0)}), zero_blank, "h_blank is 0"},
        // A section longer than its block has no checksum's place to keep.
        {"a section past its block", make_edid({make_displayid_block(0x20, {}, 125)}),
         Bytes(DTD_1080P.begin(), DTD_1080P.end()), "does not fit its block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o(c.edid);
        const EditResult r = o.session.add_displayid_timing(o.root(), c.dtd);
        EXPECT_EQ(r.outcome, EditResult::Outcome::refused);
        EXPECT_NE(r.message.find(c.words), std::string::npos) << r.message;
        EXPECT_EQ(o.bytes(), c.edid);
    }
    // Not a DisplayID block at all.
    Opened cta(make_edid({make_cta_block(4)}));
    EXPECT_EQ(cta.session.add_displayid_timing(cta.root(), DTD_1080P).outcome, EditResult::Outcome::refused);
}

}  // namespace

namespace {

// From a timing's numbers, which may pass what a descriptor holds; each field of the 20 bytes bounds them.
TEST(DisplayIdTimings, NumbersPastADescriptorFitTheTwentyBytes) {
    DetailedTiming t{};
    t.pixel_clock_khz = 2068660;
    t.h_active = 7680;
    t.h_blank = 80;
    t.h_sync_offset = 8;
    t.h_sync_width = 32;
    t.v_active = 4320;
    t.v_blank = 124;
    t.v_sync_offset = 84;
    t.v_sync_width = 8;
    t.h_sync_positive = true;
    std::string why;
    const auto vii = displayid_timing_from(t, DISPLAYID_TAG_TYPE_VII, nullptr, &why);
    ASSERT_TRUE(vii) << why;
    EXPECT_EQ(le(Bytes(vii->begin(), vii->end()), 0, 3), 2068659u);
    EXPECT_EQ(le(Bytes(vii->begin(), vii->end()), 4, 2), 7679u);
    // Type I counts 10 kHz: the nearest step.
    const auto one = displayid_timing_from(t, DISPLAYID_TAG_TYPE_I, nullptr, &why);
    ASSERT_TRUE(one) << why;
    EXPECT_EQ(le(Bytes(one->begin(), one->end()), 0, 3), 206866u - 1);
    struct Case {
        const char* what;
        void (*spoil)(DetailedTiming&);
        const char* words;
    };
    const Case cases[] = {
        {"h_active past 16 bits", [](DetailedTiming& x) { x.h_active = 70000; }, "h_active 70000 is above"},
        {"a sync offset past 15 bits", [](DetailedTiming& x) { x.v_sync_offset = 40000; }, "v_sync_offset 40000"},
        {"no blanking", [](DetailedTiming& x) { x.h_blank = 0; }, "h_blank is 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DetailedTiming bad = t;
        c.spoil(bad);
        EXPECT_FALSE(displayid_timing_from(bad, DISPLAYID_TAG_TYPE_VII, nullptr, &why));
        EXPECT_NE(why.find(c.words), std::string::npos) << why;
    }
}

}  // namespace

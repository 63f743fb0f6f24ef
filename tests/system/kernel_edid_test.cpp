#include "system/kernel_edid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "system/safe_files.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;
using ::testing::HasSubstr;
namespace sys = vantrel::system;

namespace {

Bytes with_displayid() {
    return make_edid({make_displayid_block(0x20, {0x26, 0x00, 0x00})});
}

TEST(KernelEdid, TakesOnlyWholeBlocksWithEveryChecksumRight) {
    Bytes bad_header = make_edid({make_cta_block(4)});
    bad_header[1] = 0x00;
    fix_checksum(bad_header, 0);
    Bytes bad_block = make_edid({make_cta_block(4)});
    bad_block[128 + 127] ^= 1;
    Bytes bad_base = make_edid();
    bad_base[127] ^= 1;
    Bytes bad_section = with_displayid();
    bad_section[128 + 5 + 121] ^= 1;  // the section checksum, then the block's made right again
    fix_checksum(bad_section, 1);
    Bytes long_section = with_displayid();
    long_section[128 + 2] = 122;
    fix_checksum(long_section, 1);
    const Bytes cta = make_cta_block(4);
    Bytes most = make_edid();
    for (int i = 0; i < 255; ++i) most.insert(most.end(), cta.begin(), cta.end());
    Bytes many = most;
    many.insert(many.end(), cta.begin(), cta.end());

    struct Case {
        const char* name;
        Bytes bytes;
        const char* problem;  // nullptr: taken
    };
    const Case cases[] = {
        {"base block", make_edid(), nullptr},
        {"CTA-861", make_edid({make_cta_block(4)}), nullptr},
        {"DisplayID", with_displayid(), nullptr},
        {"256 blocks", most, nullptr},
        {"empty", {}, "it is empty"},
        {"short",
         [] {
             Bytes b = make_edid();
             b.pop_back();
             return b;
         }(),
         "127 bytes are no whole number of 128-byte blocks"},
        {"a byte more",
         [] {
             Bytes b = make_edid();
             b.push_back(0);
             return b;
         }(),
         "129 bytes are no whole number of 128-byte blocks"},
        {"257 blocks", many, "257 blocks are more than an EDID has (256 at most)"},
        {"header", bad_header, "the base block does not start with the EDID header 00 FF FF FF FF FF FF 00"},
        {"base checksum", bad_base, "block 0's checksum is wrong (byte 0x007F)"},
        {"extension checksum", bad_block, "block 1's checksum is wrong (byte 0x00FF)"},
        {"section checksum", bad_section, "block 1's DisplayID section checksum is wrong (byte 0x00FE)"},
        {"section length", long_section, "block 1's DisplayID section runs past the block (length 122)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> problem = sys::kernel_edid_problem(c.bytes);
        if (c.problem)
            EXPECT_EQ(problem, std::string(c.problem));
        else
            EXPECT_EQ(problem, std::nullopt);
    }
}

TEST(KernelEdid, TheFileIsARegularFileReadOnce) {
    TempDir dir("vantrel-kernel-edid");
    const std::string good = dir.write("good.bin", make_edid({make_cta_block(4)}));
    EXPECT_EQ(sys::read_kernel_edid(good), make_edid({make_cta_block(4)}));

    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Bytes big = make_edid();
    big.resize(257 * 128 + 1, 0);
    const struct {
        std::string path;
        const char* message;
    } refusals[] = {
        {fifo, ": not a regular file"},  // refused without waiting for a writer
        {dir.path().string(), ": not a regular file"},
        {(dir.path() / "missing.bin").string(), ": No such file or directory"},
        {dir.write("big.bin", big), ": larger than an EDID (256 blocks of 128 bytes at most)"},
        {dir.write("text.txt", "00 FF FF FF FF FF FF 00\n"),
         ": not an EDID the kernel may be given: 24 bytes are no whole number of 128-byte blocks"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.path);
        try {
            sys::read_kernel_edid(r.path);
            ADD_FAILURE() << "taken";
        } catch (const sys::SystemError& e) {
            EXPECT_EQ(std::string(e.what()), r.path + r.message);
        }
    }
}

}  // namespace

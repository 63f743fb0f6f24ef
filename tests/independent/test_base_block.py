"""The base block's editors through `vantrel-cli set` on real EDIDs, read back
by base_block.py: the range limits with their EDID 1.4 offsets, a custom mode
in an unused descriptor slot, a slot made another descriptor, a timing made
preferred (base and CTA-861 blocks), the feature support flags and the color
encodings, the video input definition and the established timings. Every checksum stays right and `check` finds no new error."""
from __future__ import annotations

import json
import unittest

import base_block as bb
from edid_bytes import CORPUS, CTA_TAG, Cli, all_checksums_ok, blocks, cta_dtds

RANGE = "EDID Base Block > Descriptor Blocks > Monitor Range Limits > "
SLOTS = "EDID Base Block > Descriptor Blocks > "


class BaseBlockEdits(unittest.TestCase):
    cli = Cli()

    def edit(self, name: str, *options: str) -> tuple[bytes, bytes]:
        source = CORPUS / name
        before = source.read_bytes()
        after = self.cli.set(source, *options)
        self.assertEqual(all_checksums_ok(after), [])
        self.assertLessEqual(self.cli.errors(after), self.cli.errors(before))
        self.assertEqual(len(after), len(before))
        return before, after

    def test_range_limits(self):
        # (file, leaf=value, what the saved range limits read)
        cases = [
            ("023.bin", "Max Vertical Rate=360 Hz", lambda r: (r.max_v_hz, r.flags & 3), (360, 2)),
            ("059.bin", "Max Vertical Rate=144", lambda r: (r.max_v_hz, r.min_v_hz, r.flags & 3), (144, 0, 0)),
            ("023.bin", "Max Horizontal Rate=300 kHz", lambda r: (r.max_h_khz, r.flags >> 2 & 3), (300, 2)),
            ("071.bin", "Max Vertical Rate=165 Hz", lambda r: (r.max_v_hz, r.flags), (165, 0)),
            ("071.bin", "Max Pixel Clock=600 MHz", lambda r: r.max_clock_mhz, 600),
        ]
        for name, edit, read, expected in cases:
            with self.subTest(name=name, edit=edit):
                _, after = self.edit(name, "--field", RANGE + edit)
                self.assertEqual(read(bb.first_range_limits(after[:128])[1]), expected)

    def test_a_minimum_above_255_takes_both_offsets(self):
        _, after = self.edit("023.bin", "--field", RANGE + "Max Vertical Rate=400", "--field",
                             RANGE + "Min Vertical Rate=300")
        r = bb.first_range_limits(after[:128])[1]
        self.assertEqual((r.min_v_hz, r.max_v_hz, r.flags & 3), (300, 400, 3))

    def test_custom_mode_in_an_unused_slot(self):
        before, after = self.edit("108.bin", "--edit-dtd", SLOTS + "Dummy Descriptor [2]=cvt-rb:1920x1080@60")
        d = bb.slot(after, 3)
        self.assertTrue(bb.is_timing(d))
        t = bb.timing(d)
        self.assertEqual((t.h_active, t.v_active), (1920, 1080))
        self.assertAlmostEqual(t.v_hz, 60, delta=0.1)
        self.assertEqual(after[128:], before[128:])

    def test_slot_made_another_descriptor(self):
        cases = [
            ("dummy", bb.TAG_DUMMY, None),
            ("name:Bench 27", bb.TAG_NAME, "Bench 27"),
            ("serial:A1B2", bb.TAG_SERIAL, "A1B2"),
            ("text:left desk", bb.TAG_TEXT, "left desk"),
        ]
        for spec, tag, text in cases:
            with self.subTest(spec=spec):
                _, after = self.edit("045.bin", "--set-descriptor", SLOTS + "Detailed Timing 2=" + spec)
                d = bb.slot(after, 2)
                self.assertEqual(bb.descriptor_tag(d), tag)
                if text is not None:
                    self.assertEqual(bb.descriptor_text(d), text)
        # Range limits that cover the timings the base block keeps.
        _, after = self.edit("108.bin", "--edit-dtd", SLOTS + "Dummy Descriptor [1]=dmt:0x52", "--set-descriptor",
                             SLOTS + "Dummy Descriptor [2]=range-limits")
        t = bb.timing(bb.slot(after, 1))
        r = bb.range_limits(bb.slot(after, 4), bb.revision(after))
        self.assertTrue(r.min_v_hz <= t.v_hz <= r.max_v_hz and r.min_h_khz <= t.h_khz <= r.max_h_khz)
        self.assertGreaterEqual(r.max_clock_mhz * 1000, t.clock_khz)

    def test_make_preferred(self):
        before, after = self.edit("045.bin", "--make-preferred", SLOTS + "Detailed Timing 2")
        self.assertEqual(bb.slot(after, 1), bb.slot(before, 2))
        self.assertEqual(bb.slot(after, 2), bb.slot(before, 1))
        before, after = self.edit("097.bin", "--make-preferred",
                                  "CTA-861 Extension Block > Detailed Timing Descriptors > Extension DTD 3")
        cta_before = [b for b in blocks(before)[1:] if b[0] == CTA_TAG][0]
        cta_after = [b for b in blocks(after)[1:] if b[0] == CTA_TAG][0]
        old = cta_dtds(cta_before)
        self.assertEqual(cta_dtds(cta_after), [old[2], old[0], old[1]])

    def test_feature_support_and_color_encodings(self):
        fs = "EDID Base Block > Basic Display Parameters > Feature Support > "
        cases = [
            # 096.bin: EDID 1.4 digital with both YCrCb encodings; Force RGB's part of the base block.
            ("096.bin", "Color Encodings=RGB 4:4:4", lambda f: f.bits_4_3, 0),
            ("031.bin", "Color Encodings=RGB 4:4:4, YCrCb 4:4:4", lambda f: f.bits_4_3, 1),
            ("071.bin", "Display Type=Non-RGB color", lambda f: f.bits_4_3, 2),
            ("071.bin", "DPMS Standby=No", lambda f: (f.standby, f.suspend, f.active_off), (False, True, True)),
            ("023.bin", "Continuous Frequency=No", lambda f: f.continuous, False),
            ("023.bin", "sRGB Default=No", lambda f: f.srgb, False),
        ]
        for name, edit, read, expected in cases:
            with self.subTest(name=name, edit=edit):
                before, after = self.edit(name, "--field", fs + edit)
                self.assertEqual(read(bb.features(after)), expected)
                self.assertEqual([i for i in range(127) if before[i] != after[i]], [24])

    def test_video_input(self):
        vi = "EDID Base Block > Basic Display Parameters > Video Input Definition"
        cases = [
            ("096.bin", vi + " > Color Bit Depth=10 bits per color", 0x70, 0x30),
            ("096.bin", vi + " > Digital Interface=HDMIa", 0x0F, 0x02),
            ("105.bin", vi + " > Sync on Green=Yes", 0x02, 0x02),
            ("105.bin", vi + "=Digital", 0xFF, 0x80),
        ]
        for name, edit, mask, bits in cases:
            with self.subTest(name=name, edit=edit):
                _, after = self.edit(name, "--field", edit)
                self.assertEqual(after[20] & mask, bits)

    def test_established_timing_flags(self):
        et = "EDID Base Block > Established Timings > "
        before, after = self.edit("071.bin", "--field", et + "800x600 @ 56 Hz=Not supported", "--field",
                                  et + "720x400 @ 88 Hz (XGA)=Supported")
        self.assertEqual(bb.established(after) ^ bb.established(before), {"800x600@56", "720x400@88"})
        self.assertIn("720x400@88", bb.established(after))
        # The established timings III descriptor of 058.bin (slot 3).
        before, after = self.edit("058.bin", "--field", SLOTS + "Established Timings III > 1600x1200 @ 60 Hz=Not supported",
                                  "--field", SLOTS + "Established Timings III > 1920x1200 @ 60 Hz=Supported")
        self.assertEqual(bb.established_iii(bb.slot(after, 3)) ^ bb.established_iii(bb.slot(before, 3)),
                         {"1600x1200@60", "1920x1200@60"})

    def test_horizontal_rate_of_every_detailed_timing(self):
        """The leaf of each base block and CTA-861 detailed timing, against the clock over the horizontal total."""
        checked = 0
        for source in sorted(CORPUS.glob("*.bin")):
            edid = source.read_bytes()
            tree = json.loads(self.cli.run("dump", "--json", str(source)).stdout)[0]
            shown = {}

            def walk(node):
                if node["name"] == "Horizontal Rate":
                    shown[node["offset"]] = node["display"]
                for child in node.get("children", []):
                    walk(child)

            for block in tree["blocks"]:
                walk(block)
            for offset, text in shown.items():
                t = bb.timing(edid[offset:offset + 18])
                self.assertEqual(text, f"{t.h_khz:.2f} kHz", f"{source.name} at {offset}")
                checked += 1
        self.assertGreater(checked, 200)


if __name__ == "__main__":
    unittest.main()

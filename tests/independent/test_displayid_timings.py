"""DisplayID type I and type VII timings added, edited and deleted by
vantrel-cli set on real EDIDs, read back by the standards: the timing asked
for, the others as they were, every checksum right, no new error."""
from __future__ import annotations

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from displayid import timings  # noqa: E402
from edid_bytes import BLOCK, CORPUS, Cli, all_checksums_ok  # noqa: E402

TYPE_I = "DisplayID Extension Block > Data Blocks > Type I Detailed Timing Data Block"
FIELDS = ("clock=74.25,h_active=1280,h_blank=370,h_sync_offset=110,h_sync_width=40,"
          "v_active=720,v_blank=30,v_sync_offset=5,v_sync_width=5,h_sync_positive=yes,v_sync_positive=no")


def block(edid: bytes, n: int) -> bytes:
    return edid[BLOCK * n:BLOCK * (n + 1)]


class DisplayIdTimings(unittest.TestCase):
    cli = Cli()

    def check_sound(self, before: bytes, after: bytes):
        self.assertEqual(all_checksums_ok(after), [])
        self.assertLessEqual(self.cli.errors(after), self.cli.errors(before))

    def check_720p(self, t):
        self.assertEqual((t.clock_khz, t.h_active, t.h_blank, t.h_sync_offset, t.h_sync_width),
                         (74250, 1280, 370, 110, 40))
        self.assertEqual((t.v_active, t.v_blank, t.v_sync_offset, t.v_sync_width), (720, 30, 5, 5))
        self.assertEqual((t.h_positive, t.v_positive, t.interlaced), (True, False, False))

    def test_add(self):
        # 108: a DisplayID 1.2 block 1 (type I); 097: a 2.0 block 2 (type VII).
        for name, number in (("108.bin", 1), ("097.bin", 2)):
            with self.subTest(file=name):
                edid = (CORPUS / name).read_bytes()
                out = self.cli.set(CORPUS / name, "--block", str(number), "--add-dtd", FIELDS)
                self.check_sound(edid, out)
                before, after = timings(block(edid, number)), timings(block(out, number))
                self.assertEqual(after[:-1], before)
                self.check_720p(after[-1])

    def test_a_formula_past_what_a_descriptor_holds(self):
        # 7680 pixels and a clock above 2 GHz: no 18-byte descriptor holds them, a DisplayID timing does.
        for name, number in (("108.bin", 1), ("097.bin", 2)):
            with self.subTest(file=name):
                edid = (CORPUS / name).read_bytes()
                out = self.cli.set(CORPUS / name, "--block", str(number), "--add-dtd", "cvt-rb2:7680x4320@60")
                self.check_sound(edid, out)
                t = timings(block(out, number))[-1]
                self.assertEqual((t.h_active, t.v_active, t.interlaced), (7680, 4320, False))
                rate = t.clock_khz * 1000 / ((t.h_active + t.h_blank) * (t.v_active + t.v_blank))
                self.assertAlmostEqual(rate, 60.0, delta=0.05)

    def test_without_block_the_refusal_names_the_displayid_block(self):
        r = self.cli.run("set", str(CORPUS / "108.bin"), "--add-dtd", FIELDS, "--output", "/dev/null", check=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("--block 1 adds a DisplayID timing", r.stderr)

    def test_edit_and_delete(self):
        edid = (CORPUS / "108.bin").read_bytes()
        before = timings(block(edid, 1))
        out = self.cli.set(CORPUS / "108.bin", "--edit-dtd", f"{TYPE_I} > Timing 2={FIELDS}")
        self.check_sound(edid, out)
        after = timings(block(out, 1))
        self.check_720p(after[1])
        self.assertEqual(after[1].preferred, before[1].preferred)
        self.assertEqual([after[0]] + after[2:], [before[0]] + before[2:])

        out = self.cli.set(CORPUS / "108.bin", "--delete-dtd", f"{TYPE_I} > Timing 1")
        self.check_sound(edid, out)
        self.assertEqual(timings(block(out, 1)), before[1:])
        out = self.cli.set(CORPUS / "108.bin", "--block", "1", "--delete-dtd", str(len(before)))
        self.assertEqual(timings(block(out, 1)), before[:-1])


if __name__ == "__main__":
    unittest.main()

"""Extension blocks added and deleted, and checksums fixed, by vantrel-cli
set on real EDIDs, read back by the standards: the block where it belongs,
counted where the EDID counts (byte 126 or its HF-EEODB), mapped where block
1 is a block map, every checksum right, no new error from check."""
from __future__ import annotations

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from edid_bytes import BLOCK, CORPUS, DISPLAYID_TAG, Cli, all_checksums_ok, cta_data_blocks, displayid_section  # noqa: E402
from extensions import block_map_tags, extension_count, extension_tags  # noqa: E402

KINDS = {"cta-861": (0x02, None), "displayid-1.3": (DISPLAYID_TAG, 0x13), "displayid-2.0": (DISPLAYID_TAG, 0x20)}


class ExtensionBlocks(unittest.TestCase):
    cli = Cli()

    def assert_sound(self, before: bytes, after: bytes):
        self.assertEqual(all_checksums_ok(after), [])
        self.assertLessEqual(self.cli.errors(after), self.cli.errors(before))

    def test_add_block(self):
        # No extension; a full CTA block; an HF-EEODB; a block map; DisplayID beside CTA.
        for name in ("010.bin", "047.bin", "071.bin", "093.bin", "103.bin"):
            source = CORPUS / name
            edid = source.read_bytes()
            count, at = extension_count(edid)
            held = min(count, len(edid) // BLOCK - 1)
            for kind, (tag, version) in KINDS.items():
                with self.subTest(file=name, kind=kind):
                    out = self.cli.set(source, "--add-block", kind)
                    self.assert_sound(edid, out)
                    new_count, new_at = extension_count(out)
                    self.assertEqual(new_at, at)
                    self.assertEqual(new_count, held + 1)
                    if at != 126:
                        self.assertEqual(out[126], edid[126])
                    self.assertEqual(extension_tags(out), extension_tags(edid)[:held] + [tag])
                    block = out[BLOCK * (held + 1):BLOCK * (held + 2)]
                    if version is None:
                        self.assertEqual(block[1], 3)
                        self.assertEqual(cta_data_blocks(block), [])
                    else:
                        section = displayid_section(block)
                        self.assertEqual((section.version, section.length), (version, 0))
                    mapped = block_map_tags(edid)
                    if mapped is not None:
                        self.assertEqual(block_map_tags(out)[held - 1], tag)
                        self.assertEqual(block_map_tags(out)[:held - 1], mapped[:held - 1])

    def test_delete_block(self):
        for name, number in (("103.bin", 2), ("103.bin", 1), ("093.bin", 2), ("130.bin", 1), ("071.bin", 1)):
            with self.subTest(file=name, block=number):
                source = CORPUS / name
                edid = source.read_bytes()
                out = self.cli.set(source, "--delete-block", str(number))
                self.assert_sound(edid, out)
                count, at = extension_count(edid)
                tags = extension_tags(edid)
                new_count, _ = extension_count(out)
                self.assertEqual(new_count, len(tags) - 1)
                self.assertEqual(extension_tags(out), tags[:number - 1] + tags[number:])
                # The blocks behind move up, byte for byte.
                start = BLOCK * number
                self.assertEqual(out[start:start + BLOCK * (len(tags) - number)],
                                 edid[start + BLOCK:start + BLOCK * (len(tags) - number + 1)])
                mapped = block_map_tags(edid)
                if mapped is not None and number > 1:
                    self.assertEqual(block_map_tags(out), mapped[:number - 2] + mapped[number - 1:] + [0])

    def test_fix_checksums(self):
        edid = (CORPUS / "103.bin").read_bytes()
        broken = bytearray(edid)
        broken[127] ^= 0x11                    # the base block's checksum
        broken[BLOCK + 40] ^= 0x01             # a byte of the CTA block
        section_end = 2 * BLOCK + 5 + broken[2 * BLOCK + 2]
        broken[section_end] ^= 0x22            # the DisplayID section's checksum
        self.assertNotEqual(all_checksums_ok(bytes(broken)), [])
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "broken.bin"
            path.write_bytes(bytes(broken))
            out = self.cli.set(path, "--fix-checksums")
        self.assertEqual(all_checksums_ok(out), [])
        # The checksums alone: the spoilt byte of the CTA block stays.
        differ = [i for i in range(len(out)) if out[i] != broken[i]]
        self.assertEqual(differ, [127, BLOCK + 127, section_end])

    def test_a_timing_without_room_names_the_option_then_takes_the_new_block(self):
        source = CORPUS / "047.bin"  # its CTA block is full
        edid = source.read_bytes()
        r = self.cli.run("set", str(source), "--add-dtd", "cvt:1920x1080@60", "--output", "/dev/null", check=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("--add-block cta-861", r.stderr)
        out = self.cli.set(source, "--add-block", "cta-861", "--add-dtd", "cvt:1920x1080@60")
        self.assert_sound(edid, out)
        added = out[2 * BLOCK:3 * BLOCK]
        # CVT 1920x1080 at 60 Hz: 173.00 MHz, 1920 active pixels, 1080 active lines (bytes 0-1, 2 and 4, 5 and 7).
        self.assertEqual(added[4] | added[5] << 8, 17300)
        self.assertEqual(added[6] | (added[8] & 0xF0) << 4, 1920)
        self.assertEqual(added[9] | (added[11] & 0xF0) << 4, 1080)

    def test_refusals_say_why(self):
        for args, words in ((("--delete-block", "1"), "base block only"), (("--add-block", "cta"), "cta-861")):
            with self.subTest(args=args):
                r = self.cli.run("set", str(CORPUS / "010.bin"), *args, "--output", "/dev/null", check=False)
                self.assertEqual(r.returncode, 1)
                self.assertIn(words, r.stderr)


if __name__ == "__main__":
    unittest.main()

"""The CTA-861 editors on real EDIDs: vantrel-cli set writes each value, an
independent reading of the saved bytes finds it, every checksum is right and
check finds no new error."""
from __future__ import annotations

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import cta  # noqa: E402
from edid_bytes import CORPUS, Cli, all_checksums_ok, blocks, cta_data_blocks  # noqa: E402

HF = "CTA-861 Extension Block > Data Blocks > Vendor-Specific Data Block (HDMI Forum (HDMI 2.x))"
HDMI = "CTA-861 Extension Block > Data Blocks > Vendor-Specific Data Block (HDMI Licensing (HDMI 1.x))"
FREESYNC = "CTA-861 Extension Block > Data Blocks > Vendor-Specific Data Block (AMD FreeSync)"
HDR = "CTA-861 Extension Block > Data Blocks > HDR Static Metadata Data Block"


class CtaEdits(unittest.TestCase):
    cli = Cli()

    def edit(self, name: str, *options: str) -> bytes:
        source = CORPUS / name
        before = source.read_bytes()
        after = self.cli.set(source, *options)
        self.assertEqual(all_checksums_ok(after), [], options)
        self.assertLessEqual(self.cli.errors(after), self.cli.errors(before), options)
        return after

    def test_hdmi_forum_fields(self):
        after = self.edit("071.bin", "--field", f"{HF} > Max TMDS Character Rate=500 Mcsc",
                          "--field", f"{HF} > Max FRL Rate=8 Gbps x 4 lanes",
                          "--field", f"{HF} > VRR Min=40 Hz", "--field", f"{HF} > VRR Max=165",
                          "--field", f"{HF} > ALLM=No", "--field", f"{HF} > SCDC Present=Yes")
        p = cta.vendor_block(blocks(after)[1], cta.OUI_HDMI_FORUM).payload
        self.assertEqual(cta.hf_max_tmds_mcsc(p), 500)
        self.assertEqual(cta.hf_max_frl(p), 4)
        self.assertEqual(cta.hf_vrr(p), (40, 165))
        self.assertFalse(cta.hf_allm(p))
        self.assertTrue(cta.hf_scdc(p))

    def test_hdmi_block(self):
        after = self.edit("071.bin", "--field", f"{HDMI} > CEC Physical Address=2.1.0.0",
                          "--field", f"{HDMI} > Max TMDS Clock=300 MHz",
                          "--field", f"{HDMI} > HDMI Capabilities=DC 30-bit")
        p = cta.vendor_block(blocks(after)[1], cta.OUI_HDMI).payload
        self.assertEqual(cta.hdmi_physical_address(p), (2, 1, 0, 0))
        self.assertEqual(cta.hdmi_max_tmds_mhz(p), 300)
        self.assertFalse(cta.hdmi_dc_y444(p))

    def test_freesync_range(self):
        # 071.bin carries a version 3 block with the 10-bit maximum.
        after = self.edit("071.bin", "--field", f"{FREESYNC} > Minimum Refresh Rate=30",
                          "--field", f"{FREESYNC} > Maximum Refresh Rate=360 Hz")
        p = cta.vendor_block(blocks(after)[1], cta.OUI_AMD).payload
        self.assertEqual(cta.freesync_range(p), (30, 360))
        self.assertEqual(p[3 + 3], 255, "byte 3 holds 255 past its reach")

    def test_hdr_luminance(self):
        after = self.edit("071.bin", "--field", f"{HDR} > Max Luminance=1000 cd/m2",
                          "--field", f"{HDR} > Min Luminance=0.05 nits",
                          "--field", f"{HDR} > Supported EOTFs=SMPTE ST 2084 (PQ / HDR10)")
        body = cta.extended_block(blocks(after)[1], cta.EXT_HDR_STATIC).body
        self.assertEqual(body[0] & 0x0F, 0x04)
        self.assertAlmostEqual(cta.hdr_max_cd_m2(body[2]), 1000, delta=1000 * 0.011)
        self.assertAlmostEqual(cta.hdr_min_cd_m2(body[4], body[2]), 0.05, delta=0.01)

    def test_speakers_colorimetry_video_capability(self):
        db = "CTA-861 Extension Block > Data Blocks"
        after = self.edit("049.bin", "--field", f"{db} > Speaker Allocation Data Block > Front Center (FC)=Yes",
                          "--field", f"{db} > Speaker Allocation Data Block > Low Frequency Effects (LFE)=yes",
                          "--field", f"{db} > Colorimetry Data Block > Colorimetry Standards=BT2020RGB, opRGB",
                          "--field", f"{db} > Video Capability Data Block > RGB Quantization Range Selectable=No",
                          "--field", f"{db} > Video Capability Data Block > CE Scan=Always underscanned",
                          "--field", f"{HDMI} > Max TMDS Clock=600")
        b = blocks(after)[1]
        speakers = [d for d in cta_data_blocks(b) if d.tag == cta.TAG_SPEAKER][0].payload
        # CTA-861 7.5.3: bit 0 FL/FR, bit 1 LFE, bit 2 FC.
        self.assertEqual(speakers[0] & 0x07, 0x07)
        self.assertEqual(cta.extended_block(b, cta.EXT_COLORIMETRY).body[0], 0x90)  # bit 7 BT2020RGB, bit 4 opRGB
        vcdb = cta.extended_block(b, cta.EXT_VIDEO_CAPABILITY).body[0]
        self.assertEqual(vcdb & 0x40, 0)        # QS
        self.assertEqual(vcdb & 0x80, 0x80)     # QY stays
        self.assertEqual(vcdb & 0x03, 2)        # S_CE: always underscanned
        self.assertEqual(cta.hdmi_max_tmds_mhz(cta.vendor_block(b, cta.OUI_HDMI).payload), 600)

    def test_add_sad(self):
        before = cta.sads(blocks((CORPUS / "049.bin").read_bytes())[1])
        after = self.edit("049.bin", "--add-sad", "AC-3, 6ch, 32/44.1/48 kHz, max 640 kbps")
        got = cta.sads(blocks(after)[1])
        self.assertEqual(got[:-1], before)
        self.assertEqual(cta.sad_reading(got[-1]),
                         {"format": 2, "channels": 6, "rates_khz": [32, 44.1, 48], "max_kbps": 640})

    def test_add_data_block(self):
        after = self.edit("049.bin", "--add-data-block", "E2 00 C0")
        found = [db for db in cta_data_blocks(blocks(after)[1]) if db.extended_tag == cta.EXT_VIDEO_CAPABILITY]
        self.assertEqual(found[-1].payload, bytes([0x00, 0xC0]))

    def test_ycbcr420_blocks(self):
        after = self.edit("071.bin", "--ycbcr420-map", "118,97")
        self.assertEqual(sorted(cta.ycbcr420_map_codes(blocks(after)[1])), [97, 118])
        before_map = cta.ycbcr420_map_codes(blocks((CORPUS / "071.bin").read_bytes())[1])
        after = self.edit("071.bin", "--ycbcr420-vdb", "118 117")
        b = blocks(after)[1]
        self.assertEqual(list(cta.extended_block(b, cta.EXT_YCBCR420_VIDEO).body), [118, 117])
        self.assertNotIn(118, cta.video_codes(b))
        # The map marks the same codes at their new places.
        self.assertEqual(cta.ycbcr420_map_codes(b), before_map)

    def test_force_rgb(self):
        for name in ("049.bin", "071.bin"):
            with self.subTest(name):
                after = self.edit(name, "--preset", "force-rgb")
                base = blocks(after)[0]
                if base[18] == 1 and base[19] >= 4 and base[20] & 0x80:
                    self.assertEqual(base[24] & 0x18, 0, "colour encodings")
                for b in blocks(after)[1:]:
                    if b[0] != 0x02:
                        continue
                    self.assertEqual(b[3] & 0x30, 0)
                    exts = [db.extended_tag for db in cta_data_blocks(b)]
                    self.assertNotIn(cta.EXT_YCBCR420_VIDEO, exts)
                    self.assertNotIn(cta.EXT_YCBCR420_MAP, exts)
                    hdmi = cta.vendor_block(b, cta.OUI_HDMI)
                    if hdmi:
                        self.assertFalse(cta.hdmi_dc_y444(hdmi.payload))
                    hf = cta.vendor_block(b, cta.OUI_HDMI_FORUM)
                    if hf:
                        self.assertEqual(cta.hf_dc_420(hf.payload), 0)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/seeds/<target>/,
leaving the inputs kept by hand in fuzz/seeds/<target>/found/ alone.

Seeds come from the samples in samples/ and from small crafted inputs that
reach the odd corners at once: CTA layouts at the edges of the descriptor
area, data blocks that run past it, texts with bytes above 7F, hex text in
every separator style. Run it again after changing it; it is deterministic.
"""
import random
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SEEDS = ROOT / "fuzz" / "seeds"
HEADER = bytes([0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00])


def fix_checksum(block: bytearray) -> bytearray:
    block[127] = (-sum(block[:127])) % 256
    return block


def base_block(extensions: int = 0, descriptors: bytes = b"") -> bytearray:
    b = bytearray(128)
    b[0:8] = HEADER
    b[8:12] = bytes([0x04, 0x43, 0x34, 0x12])  # ABC, 0x1234
    b[18], b[19] = 1, 4
    b[20] = 0xA5  # digital, 8 bits, DisplayPort
    b[21], b[22], b[23] = 60, 34, 120
    b[38:54] = bytes([0x01] * 16)
    b[54:54 + len(descriptors)] = descriptors
    b[126] = extensions
    return fix_checksum(b)


def dtd(clock_10khz=24150, h=2560, hb=160, v=1440, vb=41) -> bytes:
    d = bytearray(18)
    d[0], d[1] = clock_10khz & 0xFF, clock_10khz >> 8
    d[2], d[3], d[4] = h & 0xFF, hb & 0xFF, (h >> 8) << 4 | hb >> 8
    d[5], d[6], d[7] = v & 0xFF, vb & 0xFF, (v >> 8) << 4 | vb >> 8
    d[8:12] = bytes([48, 32, 0x35, 0x00])
    d[12], d[13], d[14] = 0x55, 0x50, 0x21
    d[17] = 0x1A
    return bytes(d)


def text_descriptor(tag: int, payload: bytes) -> bytes:
    return bytes([0, 0, 0, tag, 0]) + (payload + b"\n" + b" " * 13)[:13]


def cta_block(d: int, data_blocks: bytes = b"", dtds: bytes = b"", caps: int = 0xF1, tag: int = 0x02) -> bytearray:
    b = bytearray(128)
    b[0], b[1], b[2], b[3] = tag, 3, d, caps
    data_blocks = data_blocks[:123]
    b[4:4 + len(data_blocks)] = data_blocks
    start = d if d >= 4 else 4
    if start < 127:
        dtds = dtds[:127 - start]
        b[start:start + len(dtds)] = dtds
    return fix_checksum(b)


def edid(*extensions: bytes, descriptors: bytes = b"") -> bytes:
    out = bytes(base_block(len(extensions), descriptors))
    for e in extensions:
        out += bytes(e)
    return out


VDB = bytes([0x47, 0x90, 0x04, 0x03, 0x02, 0x01, 0x1F, 0x13])
ADB = bytes([0x23, 0x09, 0x07, 0x07])
SPEAKER = bytes([0x83, 0x01, 0x00, 0x00])
HDMI_VSDB = bytes([0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x38, 0x44])
HF_VSDB = bytes([0x67, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0x80, 0x03])
EXTENDED = bytes([0xE2, 0x00, 0xCF,  # video capability
                  0xE3, 0x06, 0x0D, 0x01,  # HDR static metadata, short
                  0xE3, 0x05, 0xC3, 0x00,  # colorimetry
                  0xE4, 0x0F, 0x00, 0x00, 0x08,  # 4:2:0 capability map
                  0xE1, 0x78])  # a short extended tag block
DESCRIPTORS = (dtd() + text_descriptor(0xFD, bytes([0x30, 0x4B, 0x1E, 0x5A, 0x19, 0x01, 0x0A]))
               + text_descriptor(0xFC, b"OFFICE 27") + text_descriptor(0xFF, b"A1B2C3D4"))


def displayid_block(version: int, data_blocks: bytes, length: int = 121) -> bytearray:
    b = bytearray(128)
    b[0], b[1], b[2] = 0x70, version, length
    data_blocks = data_blocks[:121]
    b[5:5 + len(data_blocks)] = data_blocks
    if 5 + length < 127:
        b[5 + length] = (-sum(b[1:5 + length])) % 256
    return fix_checksum(b)


def displayid_data_block(tag: int, payload: bytes, revision: int = 0) -> bytes:
    return bytes([tag, revision, len(payload)]) + payload


TYPE_1 = bytes([0x01, 0x3A, 0x00, 0x84, 0x7F, 0x07, 0x17, 0x01, 0x57, 0x80,
                0x2B, 0x00, 0x37, 0x04, 0x2C, 0x00, 0x03, 0x80, 0x04, 0x00])
TILED = bytes([0x82, 0x10, 0x00, 0x00, 0xFF, 0x09, 0x3F, 0x0B, 0, 0, 0, 0, 0, 0x41, 0x50, 0x50, 0x3B, 0xAE, 1, 2, 3, 4])
# Every DisplayID 1.x and 2.x tag this program decodes, in four sections.
DISPLAYID_1A = (displayid_data_block(0x00, b"APP" + bytes([1, 0, 1, 2, 3, 4, 12, 30, 4]) + b"NAME")
                + displayid_data_block(0x01, bytes([0x40, 0x17, 0x14, 0x0D, 0x00, 0x14, 0x40, 0x0B, 0x10, 0x78, 0x4E, 0xBB]))
                + displayid_data_block(0x03, TYPE_1, 1)
                + displayid_data_block(0x04, bytes([0x01, 0x3A, 0x00, 0x0C, 0xEF, 0x44, 0xA4, 0x37, 0x04, 0x2C, 0x34]))
                + displayid_data_block(0x05, bytes([0x94, 0xEF, 0x3B, 0x08, 0x7F, 0xC9]))
                + displayid_data_block(0x06, bytes([0x10, 0x60]), 0x40)
                + displayid_data_block(0x07, bytes([0x09, 0x80]))
                + displayid_data_block(0x08, bytes([0xFF])))
DISPLAYID_1B = (displayid_data_block(0x09, bytes([0xA7, 0x61, 0, 0xBF, 0x27, 9, 30, 90, 0, 0, 48, 75, 0, 0, 0x60]))
                + displayid_data_block(0x0A, b"SN1") + displayid_data_block(0x0B, b"text")
                + displayid_data_block(0x0F, bytes([0xA4, 0x12, 0, 0, 0, 0]))
                + displayid_data_block(0x12, TILED) + displayid_data_block(0x7F, bytes([0x00, 0x10, 0xFA, 1]))
                + displayid_data_block(0x81, VDB + ADB) + displayid_data_block(0x29, bytes(4)))
DISPLAYID_2A = (displayid_data_block(0x20, bytes([0, 0x10, 0xFA, 1, 0, 1, 2, 3, 4, 12, 30, 0]))
                + displayid_data_block(0x21, bytes([0xB8, 0x0B, 0x9A, 0x06, 0x00, 0x0F, 0x70, 0x08]) + bytes(13)
                                       + bytes([0x40, 0x5E, 0xB0, 0x60, 0x66, 0x2A, 0x00, 0x78]), 0x80)
                + displayid_data_block(0x22, TYPE_1 * 2)
                + displayid_data_block(0x23, bytes([1, 0, 4, 0]), 0x88))
DISPLAYID_2B = (displayid_data_block(0x24, bytes([0x02, 0xFF, 0x0E, 0x6F, 0x08, 0x3B]))
                + displayid_data_block(0x25, bytes([0xA7, 0x61, 0x00, 0xBF, 0x27, 0x09, 0x30, 0x2C, 0x81]), 1)
                + displayid_data_block(0x26, bytes([0x06, 0x02, 0x00, 0x06, 0x02, 0x00, 0x21, 0x00, 0x00]))
                + displayid_data_block(0x28, TILED) + displayid_data_block(0x29, bytes(range(16)))
                + displayid_data_block(0x2A, bytes([0x01, 0xFF, 0x0E, 0x6F, 0x08, 0xEF, 0x00]), 0x10)
                + displayid_data_block(0x2B, bytes([0x01, 0x00, 0x30, 0xEF, 0x00, 0x00]))
                + displayid_data_block(0x7E, bytes([0x3A, 0x02, 0x92, 1, 2])) + displayid_data_block(0x81, HF_VSDB))


def load_seeds() -> dict:
    s = {}
    for p in sorted((ROOT / "samples").glob("*.bin")):
        s["sample-" + p.stem] = p.read_bytes()
    s["zeros-128"] = bytes(128)
    s["ff-announces-255"] = bytes(HEADER) + bytes([0xFF]) * 1016
    s["header-only"] = edid()
    s["text-high-bytes"] = edid(descriptors=text_descriptor(0xFC, bytes([0xC3, 0xA9, 0x80, 0xFF, 0x00, 0x09]))
                                + text_descriptor(0xFE, b"  \x1f\x0b  x") + text_descriptor(0x10, b"")
                                + text_descriptor(0xF7, b"\xff" * 6))
    s["cta-full"] = edid(cta_block(4 + len(VDB + ADB + SPEAKER + HDMI_VSDB + HF_VSDB + EXTENDED),
                                   VDB + ADB + SPEAKER + HDMI_VSDB + HF_VSDB + EXTENDED, dtd() + dtd(7425, 1920, 280, 1080, 45)),
                         descriptors=DESCRIPTORS)
    s["cta-d0"] = edid(cta_block(0, b"", dtd()))
    s["cta-d127"] = edid(cta_block(127, (VDB + HDMI_VSDB + EXTENDED) * 6))
    s["cta-d255-covers-checksum"] = edid(cta_block(255, bytes(100) + bytes([0x5F]) + bytes(22)))
    s["cta-vdb-past-d"] = edid(cta_block(10, bytes([0x4F]) + bytes(range(1, 16)), dtd()))
    s["cta-svd31"] = edid(cta_block(36, bytes([0x5F]) + bytes(range(1, 32)), dtd()))
    s["cta-last-slot-ends-126"] = edid(cta_block(19, bytes([0x4E]) + bytes(range(1, 15)), dtd() * 5 + bytes(1)))
    s["other-tags"] = edid(cta_block(4, b"", dtd(), tag=0x70), cta_block(0, b"", b"", tag=0xF0), base_block())
    s["missing-and-trailing"] = edid(cta_block(4, b"", dtd()))[:200] + bytes(100)
    s["displayid-1x"] = edid(displayid_block(0x13, DISPLAYID_1A), displayid_block(0x13, DISPLAYID_1B))
    s["displayid-2x"] = edid(displayid_block(0x20, DISPLAYID_2A), displayid_block(0x21, DISPLAYID_2B))
    s["displayid-overruns"] = edid(displayid_block(0x12, displayid_data_block(0x03, TYPE_1), 12),
                                   displayid_block(0x20, displayid_data_block(0x22, TYPE_1 * 6), 200))
    s["block-map"] = edid(fix_checksum(bytearray([0xF0, 0x02, 0x70, 0x10] + [0] * 124)), cta_block(4, b"", dtd()),
                          displayid_block(0x12, displayid_data_block(0x03, TYPE_1)), cta_block(4, tag=0x10))
    return s


def edit_seeds() -> dict:
    rng = random.Random(6)
    s = {}
    for name, content in load_seeds().items():
        blocks, trailing = len(content) // 128, len(content) % 128
        if not 1 <= blocks <= 4 or trailing > 2:
            continue
        selector = (blocks - 1) | trailing << 2
        s[name] = bytes([selector]) + content + bytes(rng.randrange(256) for _ in range(160))
    return s


def text_seeds() -> dict:
    rows = [bytes(range(i, i + 16)) for i in range(0, 128, 16)]
    s = {}
    for p in sorted((ROOT / "samples").glob("*.txt")) + sorted((ROOT / "samples").glob("*.xml")):
        s["sample-" + p.name] = p.read_bytes()
    s["spaced"] = " ".join(f"{b:02x}" for b in HEADER + bytes(120)).encode()
    s["comma-0x"] = ",".join(f"0x{b:X}" for b in HEADER + bytes(120)).encode()
    s["semicolon-mixed"] = "; ".join(f"{b:x}" for b in range(128)).encode()
    s["unbroken"] = ("00FFFFFFFFFFFF00" + "0" * 240).encode()
    s["report-crlf"] = b"EDID report\r\n" + b"\r\n".join(b" ".join(b"%02X" % x for x in r) for r in rows) + b"\r\nend\r\n"
    s["address-column"] = b"\n".join(b"%04x: " % (i * 16) + b" ".join(b"%02x" % x for x in r) for i, r in enumerate(rows))
    s["unicode-breaks"] = "00 FF\u2028FF FF\u0085AA BB\u3000CC\u00a0DD\x1c11 22".encode()
    s["xml-blocks"] = b"<BLOCK0>" + b"00" * 128 + b"</BLOCK7><block1>00</block1><BLOCK2>0 0</BLOCK2><BLOCK>00</BLOCK>"
    s["invalid-utf8"] = b"\xff\xfe\xc3\x28\xe2\x82\x0d\x0a\xf0\x9f\x98\xc0\x80 41 42"
    for i, t in enumerate(["ABC", "0x1234", "0x1234 (4660)", "12345678", "Week 52", "2021", "255", "1.4",
                           "60 cm x 34 cm", "2.20", "1920x1080 @ 60Hz", "Not used", "OFFICE 27",
                           "Underscan, Basic Audio, YCbCr 4:4:4, YCbCr 4:2:2, 1 native DTD", "-0", "1e999",
                           "  \u00a0 42 \u3000", "0X7FFFFFFFFFFFFFFFF"]):
        s[f"field-{i:02d}"] = t.encode()
    return s


def write(target: str, seeds: dict) -> None:
    # Replaces the seeds this script makes; found/ holds inputs kept by hand
    # (what fuzzing found, texts copied from tools), which libFuzzer reads too.
    folder = SEEDS / target
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        if old.is_file():
            old.unlink()
    for name, content in seeds.items():
        (folder / name).write_bytes(content)


def main() -> None:
    write("fuzz_load", load_seeds())
    write("fuzz_edits", edit_seeds())
    write("fuzz_text", text_seeds())


if __name__ == "__main__":
    main()

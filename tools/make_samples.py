#!/usr/bin/env python3
"""Builds the project's own sample EDIDs in samples/.

The displays are made up; every byte comes from the tables below, so the
files can be regenerated at will (the output is the same on every run):

  office27-dp.bin/.txt/.xml  EDID 1.4 DisplayPort monitor with one CTA-861 block
  crt-analog-13.bin          EDID 1.3 analog CRT, no extension
  tv-4block.bin              EDID 1.4 HDMI TV with three CTA-861 blocks (1.3 would need a block map)

Usage: tools/make_samples.py [OUTPUT_DIR]   (default: samples/ of the checkout)
"""

import sys
from pathlib import Path

HEADER = bytes([0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00])


def manufacturer_id(letters):
    assert len(letters) == 3 and letters.isalpha() and letters.isupper()
    code = 0
    for ch in letters:
        code = (code << 5) | (ord(ch) - ord("A") + 1)
    return code.to_bytes(2, "big")


def chromaticity(rx, ry, gx, gy, bx, by, wx, wy):
    v = [round(c * 1024) for c in (rx, ry, gx, gy, bx, by, wx, wy)]
    lo1 = ((v[0] & 3) << 6) | ((v[1] & 3) << 4) | ((v[2] & 3) << 2) | (v[3] & 3)
    lo2 = ((v[4] & 3) << 6) | ((v[5] & 3) << 4) | ((v[6] & 3) << 2) | (v[7] & 3)
    return bytes([lo1, lo2] + [c >> 2 for c in v])


ASPECT_BITS = {"16:10": 0, "4:3": 1, "5:4": 2, "16:9": 3}


def standard_timings(timings):
    out = bytearray()
    for h_active, aspect, refresh in timings:
        out += bytes([h_active // 8 - 31, (ASPECT_BITS[aspect] << 6) | (refresh - 60)])
    while len(out) < 16:
        out += b"\x01\x01"  # unused slot
    return bytes(out)


def dtd(clock_mhz, h_active, h_blank, v_active, v_blank, h_sync_off, h_sync_w, v_sync_off, v_sync_w,
        h_mm, v_mm, flags=0x1E):
    clock = round(clock_mhz * 100)
    return bytes([
        clock & 0xFF, clock >> 8,
        h_active & 0xFF, h_blank & 0xFF, ((h_active >> 8) << 4) | (h_blank >> 8),
        v_active & 0xFF, v_blank & 0xFF, ((v_active >> 8) << 4) | (v_blank >> 8),
        h_sync_off & 0xFF, h_sync_w & 0xFF, ((v_sync_off & 0xF) << 4) | (v_sync_w & 0xF),
        ((h_sync_off >> 8) << 6) | ((h_sync_w >> 8) << 4) | ((v_sync_off >> 4) << 2) | (v_sync_w >> 4),
        h_mm & 0xFF, v_mm & 0xFF, ((h_mm >> 8) << 4) | (v_mm >> 8),
        0, 0, flags,
    ])


def text_descriptor(tag, text):
    payload = text.encode("ascii")[:13]
    if len(payload) < 13:
        payload += b"\n"
    payload = payload.ljust(13, b" ")
    return bytes([0, 0, 0, tag, 0]) + payload


def range_limits(min_v_hz, max_v_hz, min_h_khz, max_h_khz, max_clock_mhz, timing_support=0x01):
    return (bytes([0, 0, 0, 0xFD, 0, min_v_hz, max_v_hz, min_h_khz, max_h_khz, max_clock_mhz // 10,
                   timing_support]) + b"\n" + b" " * 6)


def with_checksum(block127):
    assert len(block127) == 127, len(block127)
    return bytes(block127) + bytes([(-sum(block127)) % 256])


def base_block(*, manufacturer, product, serial, week, year, revision, video_input, size_cm, gamma,
               features, chroma, established, standard, descriptors, extensions):
    assert len(descriptors) == 4 and all(len(d) == 18 for d in descriptors)
    b = bytearray(HEADER)
    b += manufacturer_id(manufacturer)
    b += product.to_bytes(2, "little")
    b += serial.to_bytes(4, "little")
    b += bytes([week, year - 1990, 1, revision])
    b += bytes([video_input, size_cm[0], size_cm[1], round(gamma * 100) - 100, features])
    b += chroma
    b += bytes(established)
    b += standard
    for d in descriptors:
        b += d
    b += bytes([extensions])
    return with_checksum(b)


def data_block(tag, payload):
    assert len(payload) <= 31
    return bytes([(tag << 5) | len(payload)]) + bytes(payload)


def cta_block(capabilities, data_blocks, dtds, revision=3):
    collection = b"".join(data_blocks)
    b = bytearray([0x02, revision, 4 + len(collection), capabilities])
    b += collection
    for d in dtds:
        b += d
    assert len(b) <= 127, len(b)
    b += bytes(127 - len(b))
    return with_checksum(b)


# Data block payloads (CTA-861 tags: 1 audio, 2 video, 3 vendor, 4 speaker, 7 extended).
def video_block(vics, native=()):
    return data_block(2, [(0x80 | v) if v in native else v for v in vics])


def lpcm_sad(channels, rates=0x07, sizes=0x07):
    return bytes([(1 << 3) | (channels - 1), rates, sizes])


def hdmi_vsdb(address, flags, max_tmds_mhz, extra=b""):
    a, b, c, d = address
    return data_block(3, bytes([0x03, 0x0C, 0x00, (a << 4) | b, (c << 4) | d, flags, max_tmds_mhz // 5]) + extra)


SRGB = (0.640, 0.330, 0.300, 0.600, 0.150, 0.060, 0.3127, 0.3290)

# CVT reduced blanking 2560x1440: 241.50 MHz over 2720 x 1481 gives 59.95 Hz.
DTD_2560X1440_RB = dtd(241.5, 2560, 160, 1440, 41, 48, 32, 3, 5, 597, 336, flags=0x1A)
DTD_1920X1080_60 = dtd(148.5, 1920, 280, 1080, 45, 88, 44, 4, 5, 597, 336)
DTD_1280X720_60 = dtd(74.25, 1280, 370, 720, 30, 110, 40, 5, 5, 597, 336)


def office27_dp():
    base = base_block(
        manufacturer="ABC", product=0x1234, serial=12345678, week=12, year=2021, revision=4,
        video_input=0xA5,  # digital, 8 bits per color, DisplayPort
        size_cm=(60, 34), gamma=2.2, features=0x2E,  # active-off, RGB + YCbCr 4:4:4, sRGB, preferred timing
        chroma=chromaticity(*SRGB),
        established=(0x21, 0x08, 0x00),  # 640x480@60, 800x600@60, 1024x768@60
        standard=standard_timings([(1920, "16:9", 60), (1680, "16:10", 60), (1280, "5:4", 60),
                                   (1280, "16:9", 60)]),
        descriptors=[DTD_2560X1440_RB, range_limits(48, 75, 30, 90, 250),
                     text_descriptor(0xFC, "OFFICE 27"), text_descriptor(0xFF, "A1B2C3D4")],
        extensions=1)
    cta = cta_block(
        capabilities=0xF1,  # underscan, basic audio, YCbCr 4:4:4 and 4:2:2, 1 native DTD
        data_blocks=[
            video_block([16, 4, 3, 2, 1, 31, 19], native={16}),
            data_block(1, lpcm_sad(2)),
            data_block(4, [0x01, 0x00, 0x00]),  # front left/right
            hdmi_vsdb((1, 0, 0, 0), 0x38, 340),
            data_block(7, [0x06, 0x05, 0x01, 0x6E, 0x5A, 0x40]),  # HDR static: SDR + PQ, type 1
        ],
        dtds=[DTD_1920X1080_60, DTD_1280X720_60])
    return base + cta


def crt_analog_13():
    return base_block(
        manufacturer="XYZ", product=0x0A13, serial=0, week=40, year=2003, revision=3,
        video_input=0x0E,  # analog +0.7/-0.3 V, separate and composite sync, sync on green
        size_cm=(32, 24), gamma=2.2, features=0xEA,  # standby, suspend, active-off, RGB colour, preferred
        chroma=chromaticity(0.625, 0.340, 0.285, 0.605, 0.150, 0.065, 0.2831, 0.2971),
        established=(0xAF, 0xCF, 0x00),
        standard=standard_timings([(1280, "5:4", 85), (1024, "4:3", 85), (800, "4:3", 85),
                                   (1152, "4:3", 75), (640, "4:3", 85)]),
        descriptors=[dtd(157.5, 1280, 448, 1024, 48, 64, 160, 1, 3, 300, 240),  # 1280x1024 at 85.02 Hz
                     range_limits(50, 160, 30, 96, 160, timing_support=0x00),
                     text_descriptor(0xFC, "CRT 17 ANALOG"),  # 13 characters: no line feed
                     text_descriptor(0xFF, "CRT0001")],
        extensions=0)


def tv_4block():
    base = base_block(
        manufacturer="VTL", product=0x6500, serial=1, week=30, year=2019, revision=4,
        video_input=0x80, size_cm=(143, 80), gamma=2.2, features=0x0A,
        chroma=chromaticity(*SRGB),
        established=(0x21, 0x08, 0x00),
        standard=standard_timings([(1920, "16:9", 60), (1280, "16:9", 60)]),
        descriptors=[dtd(148.5, 1920, 280, 1080, 45, 88, 44, 4, 5, 1430, 800),
                     dtd(74.25, 1280, 370, 720, 30, 110, 40, 5, 5, 1430, 800),
                     text_descriptor(0xFC, "LIVING TV 65"), range_limits(24, 120, 15, 135, 600)],
        extensions=3)
    cta1 = cta_block(
        capabilities=0xF2,
        data_blocks=[
            video_block([16, 31, 4, 19, 5, 20, 3, 18, 2, 17, 1, 32, 33, 34, 93, 94, 95, 96, 97], native={16}),
            data_block(1, lpcm_sad(2) + lpcm_sad(8) + bytes([0x15, 0x07, 0x50])),  # plus AC-3
            data_block(4, [0x4F, 0x00, 0x00]),
            hdmi_vsdb((2, 0, 0, 0), 0xB8, 300, extra=b"\x00"),
            data_block(3, [0xD8, 0x5D, 0xC4, 0x01, 0x78, 0x00, 0x00]),  # HDMI Forum
            data_block(7, [0x05, 0xC0, 0x80]),  # colorimetry: BT2020 YCC and RGB, DCI-P3
            data_block(7, [0x06, 0x05, 0x01]),  # HDR static: SDR + PQ
            data_block(7, [0x0E, 0x60, 0x61]),  # YCbCr 4:2:0 only: VIC 96, 97
        ],
        dtds=[dtd(148.5, 1920, 280, 1080, 45, 88, 44, 4, 5, 1430, 800)])
    cta2 = cta_block(
        capabilities=0x70,
        data_blocks=[],
        dtds=[dtd(74.25, 1280, 370, 720, 30, 110, 40, 5, 5, 1430, 800),
              dtd(27.0, 720, 138, 480, 45, 16, 62, 9, 6, 1430, 800),
              dtd(74.25, 1920, 280, 540, 22, 88, 44, 2, 5, 1430, 800, flags=0x9E)])  # 1080i
    cta3 = cta_block(
        capabilities=0x40,
        data_blocks=[video_block([60, 61, 62, 63, 64]), data_block(0, []), data_block(5, [1, 2, 3])],
        dtds=[])
    return base + cta1 + cta2 + cta3


def hex_lines(data, per_line=16):
    return [" ".join(f"{b:02X}" for b in data[i:i + per_line]) for i in range(0, len(data), per_line)]


def report_text(data, title, notes):
    lines = [f"Vantrel sample EDID: {title}", "Made by tools/make_samples.py; the display is made up.", ""]
    lines += notes + [""]
    for k in range(len(data) // 128):
        lines.append(f"Block {k} ({'base block' if k == 0 else 'CTA-861 extension'}):")
        lines += ["    " + line for line in hex_lines(data[128 * k:128 * (k + 1)])]
        lines.append("")
    lines.append(f"{len(data)} bytes in all.")
    return "\n".join(lines) + "\n"


def xml_text(data):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<EDID>"]
    for k in range(len(data) // 128):
        lines.append(f"  <BLOCK{k}>{data[128 * k:128 * (k + 1)].hex().upper()}</BLOCK{k}>")
    lines.append("</EDID>")
    return "\n".join(lines) + "\n"


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "samples"
    out.mkdir(parents=True, exist_ok=True)
    office = office27_dp()
    files = {
        "office27-dp.bin": office,
        "office27-dp.txt": report_text(office, "OFFICE 27", [
            "Monitor name: OFFICE 27, manufacturer ABC, product 0x1234, made in 2021.",
            "Preferred timing: 2560x1440 progressive at 59.95 Hz over DisplayPort."]).encode("ascii"),
        "office27-dp.xml": xml_text(office).encode("ascii"),
        "crt-analog-13.bin": crt_analog_13(),
        "tv-4block.bin": tv_4block(),
    }
    for name, content in files.items():
        (out / name).write_bytes(content)
        print(f"{out / name}: {len(content)} bytes")


if __name__ == "__main__":
    main()

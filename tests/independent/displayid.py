"""DisplayID detailed timings read from the standards: type I (DisplayID
1.3, tag 0x03, the pixel clock in 10 kHz) and type VII (DisplayID 2.0, tag
0x22, in 1 kHz), 20 bytes each. Every count and the clock are stored less
one; bit 15 of each sync offset is its polarity (1 positive); byte 3 holds
the preferred flag (bit 7), stereo (bits 6-5), interlacing (bit 4) and the
aspect ratio (bits 3-0)."""
from __future__ import annotations

from dataclasses import dataclass

from edid_bytes import displayid_section

TIMING_TAGS = {0x03: 10, 0x22: 1}  # tag: kHz per clock step


@dataclass
class Timing:
    clock_khz: int
    h_active: int
    h_blank: int
    h_sync_offset: int
    h_sync_width: int
    v_active: int
    v_blank: int
    v_sync_offset: int
    v_sync_width: int
    h_positive: bool
    v_positive: bool
    preferred: bool
    interlaced: bool
    aspect: int


def read_timing(t: bytes, unit_khz: int) -> Timing:
    def le16(k: int) -> int:
        return t[k] | t[k + 1] << 8

    return Timing((t[0] | t[1] << 8 | t[2] << 16) * unit_khz + unit_khz,
                  le16(4) + 1, le16(6) + 1, (le16(8) & 0x7FFF) + 1, le16(10) + 1,
                  le16(12) + 1, le16(14) + 1, (le16(16) & 0x7FFF) + 1, le16(18) + 1,
                  bool(le16(8) & 0x8000), bool(le16(16) & 0x8000),
                  bool(t[3] & 0x80), bool(t[3] & 0x10), t[3] & 0x0F)


def timings(block: bytes) -> list[Timing]:
    """Every type I and type VII timing of the block's section, in order."""
    out = []
    for tag, _, payload in displayid_section(block).data_blocks():
        if tag in TIMING_TAGS:
            out += [read_timing(payload[k:k + 20], TIMING_TAGS[tag]) for k in range(0, len(payload) - 19, 20)]
    return out

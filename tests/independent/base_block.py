"""Readings of the EDID base block (VESA E-EDID 1.4, section 3), written from
the standard's tables: the descriptor slots (3.10), a detailed timing's
numbers (3.10.2), the range limits descriptor with its 1.4 rate offsets
(3.10.3.3), the feature support byte (3.6.4) and the established timings
(3.8)."""
from __future__ import annotations

from dataclasses import dataclass

SLOTS = (54, 72, 90, 108)
TAG_SERIAL, TAG_TEXT, TAG_RANGE, TAG_NAME, TAG_DUMMY = 0xFF, 0xFE, 0xFD, 0xFC, 0x10


def revision(base: bytes) -> int:
    return base[19] if base[18] == 1 else -1


def slot(base: bytes, n: int) -> bytes:
    """Descriptor n (1 to 4)."""
    return base[SLOTS[n - 1]:SLOTS[n - 1] + 18]


def is_timing(d: bytes) -> bool:
    """Table 3.20: a pixel clock of 0 marks a display descriptor."""
    return d[0] != 0 or d[1] != 0


def descriptor_tag(d: bytes) -> int | None:
    return None if is_timing(d) else d[3]


def descriptor_text(d: bytes) -> str:
    """Tables 3.27-3.29: up to 13 ASCII characters, a line feed ending a shorter one."""
    text = d[5:18]
    if 0x0A in text:
        text = text[:text.index(0x0A)]
    return text.decode("ascii")


@dataclass
class Timing:
    clock_khz: int
    h_active: int
    h_blank: int
    v_active: int
    v_blank: int

    @property
    def h_khz(self) -> float:
        return self.clock_khz / (self.h_active + self.h_blank)

    @property
    def v_hz(self) -> float:
        return self.clock_khz * 1000 / ((self.h_active + self.h_blank) * (self.v_active + self.v_blank))


def timing(d: bytes) -> Timing:
    """Table 3.21."""
    return Timing(int.from_bytes(d[0:2], "little") * 10,
                  d[2] | (d[4] >> 4) << 8, d[3] | (d[4] & 0xF) << 8,
                  d[5] | (d[7] >> 4) << 8, d[6] | (d[7] & 0xF) << 8)


@dataclass
class RangeLimits:
    min_v_hz: int
    max_v_hz: int
    min_h_khz: int
    max_h_khz: int
    max_clock_mhz: int
    flags: int


def range_limits(d: bytes, edid_revision: int) -> RangeLimits:
    """Table 3.26: bytes 5-9; from 1.4 on byte 4's bits 1-0 (vertical) and
    3-2 (horizontal): 10 adds 255 to the maximum, 11 to both."""
    assert d[3] == TAG_RANGE, "not a range limits descriptor"
    r = RangeLimits(d[5], d[6], d[7], d[8], d[9] * 10, d[4])
    if edid_revision >= 4:
        v, h = d[4] & 3, (d[4] >> 2) & 3
        r.max_v_hz += 255 if v in (2, 3) else 0
        r.min_v_hz += 255 if v == 3 else 0
        r.max_h_khz += 255 if h in (2, 3) else 0
        r.min_h_khz += 255 if h == 3 else 0
    return r


def first_range_limits(base: bytes) -> tuple[int, RangeLimits] | None:
    for n in range(1, 5):
        d = slot(base, n)
        if descriptor_tag(d) == TAG_RANGE:
            return n, range_limits(d, revision(base))
    return None


@dataclass
class Features:
    standby: bool
    suspend: bool
    active_off: bool
    bits_4_3: int  # display type, or from 1.4 on a digital display's color encodings
    srgb: bool
    preferred_native: bool
    continuous: bool


def features(base: bytes) -> Features:
    """Table 3.14, byte 24."""
    b = base[24]
    return Features(bool(b & 0x80), bool(b & 0x40), bool(b & 0x20), (b >> 3) & 3, bool(b & 4), bool(b & 2),
                    bool(b & 1))


def is_digital(base: bytes) -> bool:
    return bool(base[20] & 0x80)


# Table 3.18: bytes 35 and 36 bit by bit, bit 7 first, then byte 37 bit 7.
ESTABLISHED = [
    "720x400@70", "720x400@88", "640x480@60", "640x480@67", "640x480@72", "640x480@75", "800x600@56", "800x600@60",
    "800x600@72", "800x600@75", "832x624@75", "1024x768@87i", "1024x768@60", "1024x768@70", "1024x768@75",
    "1280x1024@75", "1152x870@75",
]


def established(base: bytes) -> set[str]:
    out = set()
    for i, name in enumerate(ESTABLISHED):
        if base[35 + i // 8] & (0x80 >> (i % 8)):
            out.add(name)
    return out


# Table 3.30: the established timings III descriptor (tag F7), bytes 6 to 11 bit by bit, bit 7 first.
ESTABLISHED_III = [
    "640x350@85", "640x400@85", "720x400@85", "640x480@85", "848x480@60", "800x600@85", "1024x768@85", "1152x864@75",
    "1280x768@60rb", "1280x768@60", "1280x768@75", "1280x768@85", "1280x960@60", "1280x960@85", "1280x1024@60",
    "1280x1024@85", "1360x768@60", "1440x900@60rb", "1440x900@60", "1440x900@75", "1440x900@85", "1400x1050@60rb",
    "1400x1050@60", "1400x1050@75", "1400x1050@85", "1680x1050@60rb", "1680x1050@60", "1680x1050@75", "1680x1050@85",
    "1600x1200@60", "1600x1200@65", "1600x1200@70", "1600x1200@75", "1600x1200@85", "1792x1344@60", "1792x1344@75",
    "1856x1392@60", "1856x1392@75", "1920x1200@60rb", "1920x1200@60", "1920x1200@75", "1920x1200@85", "1920x1440@60",
    "1920x1440@75",
]


def established_iii(d: bytes) -> set[str]:
    assert d[3] == 0xF7, "not an established timings III descriptor"
    return {name for i, name in enumerate(ESTABLISHED_III) if d[6 + i // 8] & (0x80 >> (i % 8))}

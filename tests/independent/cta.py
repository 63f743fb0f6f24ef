"""CTA-861 data blocks read from the standards (CTA-861, HDMI 1.4b and 2.1,
and the AMD FreeSync block as displays carry it), for the CTA editors' tests."""
from __future__ import annotations

from edid_bytes import DataBlock, cta_data_blocks

OUI_HDMI = bytes([0x03, 0x0C, 0x00])       # 00-0C-03, least significant byte first
OUI_HDMI_FORUM = bytes([0xD8, 0x5D, 0xC4])  # C4-5D-D8
OUI_AMD = bytes([0x1A, 0x00, 0x00])         # 00-00-1A

TAG_AUDIO, TAG_VIDEO, TAG_VSDB, TAG_SPEAKER, TAG_EXTENDED = 1, 2, 3, 4, 7
EXT_VIDEO_CAPABILITY, EXT_COLORIMETRY, EXT_HDR_STATIC = 0, 5, 6
EXT_YCBCR420_VIDEO, EXT_YCBCR420_MAP, EXT_HF_SCDB = 14, 15, 0x79


def vendor_block(block: bytes, oui: bytes) -> DataBlock | None:
    for db in cta_data_blocks(block):
        if db.tag == TAG_VSDB and db.payload[:3] == oui:
            return db
    return None


def extended_block(block: bytes, ext: int) -> DataBlock | None:
    for db in cta_data_blocks(block):
        if db.tag == TAG_EXTENDED and db.extended_tag == ext:
            return db
    return None


# --- HDMI 1.4b, 8.3.2: the payload from the OUI on.
def hdmi_physical_address(p: bytes) -> tuple[int, int, int, int]:
    return p[3] >> 4, p[3] & 0x0F, p[4] >> 4, p[4] & 0x0F


def hdmi_dc_y444(p: bytes) -> bool:
    return bool(p[5] & 0x08) if len(p) > 5 else False


def hdmi_max_tmds_mhz(p: bytes) -> int:
    return p[6] * 5


# --- HDMI 2.1, 10.3.2: the HF-VSDB's payload from the OUI on (the HF-SCDB's
# from its extended tag on carries two reserved bytes there, the same places).
def hf_max_tmds_mcsc(p: bytes) -> int:
    return p[4] * 5


def hf_scdc(p: bytes) -> bool:
    return bool(p[5] & 0x80)


def hf_max_frl(p: bytes) -> int:
    return p[6] >> 4


def hf_dc_420(p: bytes) -> int:
    return p[6] & 0x07


def hf_allm(p: bytes) -> bool:
    return bool(p[7] & 0x02)


def hf_vrr(p: bytes) -> tuple[int, int]:
    return p[8] & 0x3F, ((p[8] >> 6) << 8) | p[9]


# --- AMD FreeSync: after the OUI, 0 the version, 2 and 3 the range in Hz;
# version 3 with bytes 10 and 11 holds a 10-bit maximum there.
def freesync_range(p: bytes) -> tuple[int, int]:
    after = p[3:]
    if after[0] == 3 and len(after) >= 12:
        return after[2], after[10] | ((after[11] & 0x03) << 8)
    return after[2], after[3]


# --- CTA-861 7.5.11 and 7.5.12: the YCbCr 4:2:0 blocks.
def video_codes(block: bytes) -> list[int]:
    """The codes of the video data blocks in their order (codes 193 up have no native flag)."""
    out = []
    for db in cta_data_blocks(block):
        if db.tag == TAG_VIDEO:
            out += [b if b >= 193 or b < 128 else b & 0x7F for b in db.payload]
    return out


def ycbcr420_map_codes(block: bytes) -> list[int]:
    """The codes the capability map marks: bit i, the i-th code of the video data blocks."""
    codes, db = video_codes(block), extended_block(block, EXT_YCBCR420_MAP)
    if db is None:
        return []
    bits = db.body
    return [c for i, c in enumerate(codes) if i // 8 < len(bits) and bits[i // 8] & (1 << (i % 8))]


# --- CTA-861 7.5.13: HDR static metadata.
def hdr_max_cd_m2(cv: int) -> float:
    return 50 * 2 ** (cv / 32)


def hdr_min_cd_m2(cv: int, max_cv: int) -> float:
    return hdr_max_cd_m2(max_cv) * (cv / 255) ** 2 / 100


# --- CTA-861 7.5.2: short audio descriptors.
def sads(block: bytes) -> list[bytes]:
    for db in cta_data_blocks(block):
        if db.tag == TAG_AUDIO:
            return [db.payload[i:i + 3] for i in range(0, len(db.payload) - 2, 3)]
    return []


def sad_reading(sad: bytes) -> dict:
    code = (sad[0] >> 3) & 0x0F
    rates = [r for bit, r in enumerate([32, 44.1, 48, 88.2, 96, 176.4, 192]) if sad[1] & (1 << bit)]
    out = {"format": code, "channels": (sad[0] & 0x07) + 1, "rates_khz": rates}
    if code == 1:
        out["sizes"] = [s for bit, s in enumerate([16, 20, 24]) if sad[2] & (1 << bit)]
    elif 2 <= code <= 8:
        out["max_kbps"] = sad[2] * 8
    return out

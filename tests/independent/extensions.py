"""The block structure of an EDID, read from the standards: how many
extension blocks it counts and where that count stands (E-EDID 1.4 byte 126,
or an HDMI Forum EDID Extension Override Data Block, HF-EEODB, as the first
data block of a CTA-861 block 1), and the tags a block map (block 1, tag
0xF0) lists for blocks 2 to 127 at its bytes 1 to 126."""
from __future__ import annotations

from edid_bytes import BLOCK, CTA_TAG, cta_data_blocks

COUNT_BYTE = 126
EXT_TAG_HF_EEODB = 0x78
BLOCK_MAP_TAG = 0xF0


def extension_count(edid: bytes) -> tuple[int, int]:
    """(extension blocks counted, offset of the byte that counts them)."""
    count = edid[COUNT_BYTE]
    if count and len(edid) >= 2 * BLOCK and edid[BLOCK] == CTA_TAG:
        collection = cta_data_blocks(edid[BLOCK:2 * BLOCK])
        if collection and collection[0].extended_tag == EXT_TAG_HF_EEODB and len(collection[0].payload) >= 2:
            at = BLOCK + collection[0].offset + 2
            if edid[at]:
                return edid[at], at
    return count, COUNT_BYTE


def extension_tags(edid: bytes) -> list[int]:
    """The tag of each extension block the EDID counts and holds."""
    n, _ = extension_count(edid)
    return [edid[BLOCK * i] for i in range(1, n + 1) if BLOCK * (i + 1) <= len(edid)]


def block_map_tags(edid: bytes) -> list[int] | None:
    """The tags block 1 maps for blocks 2, 3, ...; None when block 1 is no block map."""
    if len(edid) < 2 * BLOCK or edid[BLOCK] != BLOCK_MAP_TAG:
        return None
    return list(edid[BLOCK + 1:BLOCK + 127])

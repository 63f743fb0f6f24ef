"""An independent reading of EDID bytes for the editor tests.

Written from the standards (VESA E-EDID 1.4, CTA-861, DisplayID 1.3 and 2.x),
never from Vantrel's own decoders: a test edits an EDID with vantrel-cli,
then reads the saved bytes here, so a fault shared by the program's encoder
and its decoder cannot hide. Each area's readings stand in a module of their
own beside this one (base_block.py, cta.py, displayid.py); this module holds
what they share: blocks, checksums, the CTA data block collection and the
DisplayID section of an extension block, and running the program.
"""
from __future__ import annotations

import os
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

BLOCK = 128
HEADER = bytes([0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00])
CTA_TAG = 0x02
DISPLAYID_TAG = 0x70


def blocks(edid: bytes) -> list[bytes]:
    """The whole 128-byte blocks, in order."""
    return [edid[i:i + BLOCK] for i in range(0, len(edid) - len(edid) % BLOCK, BLOCK)]


def block_checksum_ok(block: bytes) -> bool:
    return sum(block) % 256 == 0


@dataclass
class DataBlock:
    """One data block of a CTA-861 collection (CTA-861 7.4)."""
    offset: int          # of the header byte, within the block
    tag: int             # bits 7-5 of the header
    payload: bytes       # the bytes after the header
    extended_tag: int | None = None  # tag 7: the first payload byte

    @property
    def body(self) -> bytes:
        """The payload without an extended tag byte."""
        return self.payload[1:] if self.extended_tag is not None else self.payload


def cta_data_blocks(block: bytes) -> list[DataBlock]:
    """The data block collection of a CTA-861 block: from byte 4 to the DTD
    offset d (byte 2); none when d is 0 or 4."""
    assert block[0] == CTA_TAG, "not a CTA-861 block"
    d = block[2]
    end = d if d >= 4 else 4
    out, pos = [], 4
    while pos < end:
        header = block[pos]
        tag, length = header >> 5, header & 0x1F
        payload = block[pos + 1:pos + 1 + length]
        assert pos + 1 + length <= end, f"data block at {pos} runs past the collection"
        out.append(DataBlock(pos, tag, payload, payload[0] if tag == 7 and length > 0 else None))
        pos += 1 + length
    return out


def cta_dtds(block: bytes) -> list[bytes]:
    """The 18-byte detailed timings from the DTD offset up to the padding."""
    d = block[2]
    out = []
    if d < 4:
        return out
    for pos in range(d, 127 - 17, 18):
        slot = block[pos:pos + 18]
        if slot[0] == 0 and slot[1] == 0:
            break
        out.append(slot)
    return out


@dataclass
class Section:
    """The DisplayID section an extension block carries (DisplayID 1.3 and
    2.0, section 3): the section header from byte 1, its data blocks, and its
    checksum after them."""
    version: int
    length: int          # bytes of data blocks (header byte 2)
    product_type: int
    extension_count: int
    data: bytes          # the data blocks
    checksum_ok: bool

    def data_blocks(self) -> list[tuple[int, int, bytes]]:
        """(tag, revision, payload) of each data block; a zero tag with a
        zero length ends the list (padding)."""
        out, pos = [], 0
        while pos + 3 <= len(self.data):
            tag, rev, n = self.data[pos], self.data[pos + 1], self.data[pos + 2]
            if tag == 0 and n == 0 and not any(self.data[pos:]):
                break
            out.append((tag, rev, self.data[pos + 3:pos + 3 + n]))
            pos += 3 + n
        return out


def displayid_section(block: bytes) -> Section:
    assert block[0] == DISPLAYID_TAG, "not a DisplayID extension block"
    version, length, product, ext = block[1], block[2], block[3], block[4]
    section = block[1:1 + 4 + length + 1]
    return Section(version, length, product, ext, block[5:5 + length], sum(section) % 256 == 0)


def all_checksums_ok(edid: bytes) -> list[str]:
    """What is wrong with the checksums: every block's and every DisplayID
    section's; empty when all are right."""
    wrong = []
    for i, b in enumerate(blocks(edid)):
        if not block_checksum_ok(b):
            wrong.append(f"block {i}")
        if i > 0 and b[0] == DISPLAYID_TAG and not displayid_section(b).checksum_ok:
            wrong.append(f"DisplayID section of block {i}")
    return wrong


SOURCE = Path(os.environ.get("VANTREL_SOURCE", Path(__file__).resolve().parents[2]))
CORPUS = SOURCE / "tests" / "data" / "corpus"
SAMPLES = SOURCE / "samples"


class Cli:
    """vantrel-cli, run as a test runs it: $VANTREL_CLI, which ctest sets."""

    def __init__(self, path: str | None = None):
        self.path = path or os.environ["VANTREL_CLI"]

    def run(self, *args: str, check: bool = True) -> subprocess.CompletedProcess:
        result = subprocess.run([self.path, *args], capture_output=True, text=True)
        if check and result.returncode != 0:
            raise AssertionError(f"vantrel-cli {' '.join(args)} exited {result.returncode}: {result.stderr}")
        return result

    def set(self, source: str | Path, *options: str) -> bytes:
        """`set SOURCE OPTIONS --output TEMP`, giving the saved bytes."""
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "out.bin")
            self.run("set", str(source), *options, "--output", out)
            return Path(out).read_bytes()

    def errors(self, edid: bytes) -> set[str]:
        """The rules `check` reports an error of on these bytes ("base.checksum"):
        compare before and after an edit, which must add none."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "e.bin")
            Path(path).write_bytes(edid)
            result = self.run("check", path, check=False)
            found = set()
            for line in result.stdout.splitlines():
                _, _, rest = line.partition(": ")
                severity, _, rest = rest.partition(" [")
                if severity == "error":
                    found.add(rest.partition("]")[0])
            return found

#!/usr/bin/env python3
"""Turns gcovr's JSON summary into the Markdown table of line coverage the
README shows: one row a file, by folder, then the total."""
import json
import sys


def main() -> None:
    with open(sys.argv[1], encoding="utf-8") as f:
        summary = json.load(f)
    print("| File | Lines | Covered | Coverage |")
    print("|---|---:|---:|---:|")
    for entry in sorted(summary["files"], key=lambda e: e["filename"]):
        total, covered = entry["line_total"], entry["line_covered"]
        if total == 0:
            continue
        print(f"| `{entry['filename']}` | {total} | {covered} | {100.0 * covered / total:.1f} % |")
    total, covered = summary["line_total"], summary["line_covered"]
    print(f"| **All** | {total} | {covered} | {100.0 * covered / total:.1f} % |")


if __name__ == "__main__":
    main()

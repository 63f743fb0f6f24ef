#!/usr/bin/env python3
"""Prints, as JSON, the cell texts of the field tree of the running program
whose process id is given, as a screen reader gets them through at-spi: one
list of [Field, Value, Description] per shown row, top to bottom."""

import json
import sys

import pyatspi

TABLE_ROLES = (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE)


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find_table(node):
    if node.getRole() in TABLE_ROLES and node.childCount > 0:
        return node
    for child in node:
        if child is None:
            continue
        found = find_table(child)
        if found is not None:
            return found
    return None


def cell_text(cell):
    """A cell's name; a cell of several renderers (the icon and the text of
    the first column) names nothing itself, and a reader speaks its parts."""
    if cell.name:
        return cell.name
    return " ".join(part.name for part in cell if part is not None and part.name)


def main():
    pid = int(sys.argv[1])
    app = find_app(pid)
    if app is None:
        print(json.dumps({"error": "no accessible application with pid %d" % pid}))
        return 1
    table = find_table(app)
    if table is None:
        print(json.dumps({"error": "no table in the application"}))
        return 1
    iface = table.queryTable()
    rows = []
    for r in range(iface.nRows):
        rows.append([cell_text(iface.getAccessibleAt(r, c)) for c in range(iface.nColumns)])
    print(json.dumps({"rows": rows}))
    return 0


if __name__ == "__main__":
    sys.exit(main())

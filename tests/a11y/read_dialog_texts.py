#!/usr/bin/env python3
"""Prints, as JSON, what a screen reader reads of the running program's
window whose title is given: its labels and push buttons in the window's
order, each with its role, its name and whether it is showing and enabled."""

import json
import sys

import pyatspi

ROLES = {
    pyatspi.ROLE_LABEL: "label",
    pyatspi.ROLE_PUSH_BUTTON: "push button",
}


def walk(node, out):
    role = ROLES.get(node.getRole())
    if role is not None:
        states = node.getState()
        out.append({
            "role": role,
            "name": node.name,
            "showing": states.contains(pyatspi.STATE_SHOWING),
            "enabled": states.contains(pyatspi.STATE_ENABLED),
        })
    for child in node:
        if child is not None:
            walk(child, out)


def main():
    pid, title = int(sys.argv[1]), sys.argv[2]
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.get_process_id() != pid:
            continue
        for window in app:
            if window is not None and window.name == title:
                texts = []
                walk(window, texts)
                print(json.dumps({"texts": texts}))
                return 0
    print(json.dumps({"error": "no window '%s' in the application" % title}))
    return 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Prints, as JSON, what a screen reader gets for the controls of the
running program's window whose title is given: for each labelled control
or group, its role, its name and the texts of the labels that label it,
in the window's order."""

import json
import sys

import pyatspi

ROLES = {
    pyatspi.ROLE_SPIN_BUTTON: "spin button",
    pyatspi.ROLE_COMBO_BOX: "combo box",
    pyatspi.ROLE_CHECK_BOX: "check box",
    pyatspi.ROLE_PANEL: "panel",
}


def labels_of(node):
    out = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            out.extend(relation.getTarget(i).name for i in range(relation.getNTargets()))
    return out


def walk(node, out):
    role = ROLES.get(node.getRole())
    # Panels matter only where they carry a group's title.
    if role is not None and (role != "panel" or node.name or labels_of(node)):
        out.append({"role": role, "name": node.name, "labelled_by": labels_of(node)})
    for child in node:
        if child is not None and child.getRole() != pyatspi.ROLE_MENU:
            walk(child, out)


def main():
    pid, title = int(sys.argv[1]), sys.argv[2]
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.get_process_id() != pid:
            continue
        for window in app:
            if window is not None and window.name == title:
                controls = []
                walk(window, controls)
                print(json.dumps({"controls": controls}))
                return 0
    print(json.dumps({"error": "no window '%s' in the application" % title}))
    return 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the include graph against the layers table of docs/architecture.md.

The table's rows list the source folders lowest first; a row naming several
folders orders them as named. A source may include headers of its own folder
and of folders beneath it. An include of a higher folder is reported as
"FILE:LINE includes HEADER (FOLDER is above OWN)" and the check fails; there
is no exception (the program's entry and wiring are the table's top folder).
A source under the program's top folders (sourcecheck.CODE_FOLDERS) that lies
in no folder of the table fails the check too: a new folder is not left out.

Run from anywhere: scripts/layers.py [repository root]
"""
import os
import re
import sys

from sourcecheck import CODE_FOLDERS, report, repo_root, sources

DOC = "docs/architecture.md"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layers_table(root):
    """Folders lowest first, from the doc."""
    with open(os.path.join(root, DOC), encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^## Layers\n(.*?)^## ", text, re.S | re.M)
    if not section:
        sys.exit(f"{DOC}: no '## Layers' section")
    folders = []
    for line in section.group(1).splitlines():
        if not line.startswith("| `"):
            continue
        first = line.split("|")[1]
        names = re.findall(r"`([^`]+)`", first)
        folders += [n.rstrip("/") for n in names if n.endswith("/")]
    if not folders:
        sys.exit(f"{DOC}: the layers table names no folder")
    return folders


def folder_of(path, folders):
    """The deepest table folder holding path, or None."""
    best = None
    for f in folders:
        if path == f or path.startswith(f + "/"):
            if best is None or len(f) > len(best):
                best = f
    return best


def main():
    root = repo_root()
    folders = layers_table(root)
    rank = {f: i for i, f in enumerate(folders)}
    faults = []
    for path in sources(root, sorted(set(CODE_FOLDERS) | {f.split("/")[0] for f in folders})):
        own = folder_of(path, folders)
        if own is None:
            faults.append(f"{path} lies in no folder of the layers table")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for n, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                target = folder_of(m.group(1), folders) if m else None
                if target is not None and rank[target] > rank[own]:
                    faults.append(f"{path}:{n} includes {m.group(1)} ({target}/ is above {own}/)")
    return report(faults, "{count} faults against the layers table (in " + DOC + ")")


if __name__ == "__main__":
    sys.exit(main())

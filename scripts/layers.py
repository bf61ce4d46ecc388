#!/usr/bin/env python3
"""Checks the include graph against the layers table of docs/architecture.md.

The table's rows list the source folders lowest first; a row naming several
folders orders them as named. A source may include headers of its own folder
and of folders beneath it. An include of a higher folder is reported as
"FILE:LINE includes HEADER (FOLDER is above OWN)" and the check fails, except
in the program's composition root: the sources the table names in its
composition-root row may include every folder.

Run from anywhere: scripts/layers.py [repository root]
"""
import os
import re
import sys

from sourcecheck import SOURCE_EXT, report, repo_root, sources

DOC = "docs/architecture.md"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layers_table(root):
    """Folders lowest first, and the composition-root files, from the doc."""
    with open(os.path.join(root, DOC), encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^## Layers\n(.*?)^## ", text, re.S | re.M)
    if not section:
        sys.exit(f"{DOC}: no '## Layers' section")
    folders, root_files = [], []
    for line in section.group(1).splitlines():
        if not line.startswith("| `"):
            continue
        first = line.split("|")[1]
        names = re.findall(r"`([^`]+)`", first)
        if "composition root" in first:
            root_files += [n for n in names if n.endswith(SOURCE_EXT)]
            continue
        folders += [n.rstrip("/") for n in names if n.endswith("/")]
    if not folders:
        sys.exit(f"{DOC}: the layers table names no folder")
    return folders, set(root_files)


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
    folders, root_files = layers_table(root)
    rank = {f: i for i, f in enumerate(folders)}
    faults = []
    for path in sources(root, sorted({f.split("/")[0] for f in folders})):
        own = folder_of(path, folders)
        if own is None or path in root_files:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for n, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                target = folder_of(m.group(1), folders) if m else None
                if target is not None and rank[target] > rank[own]:
                    faults.append(f"{path}:{n} includes {m.group(1)} ({target}/ is above {own}/)")
    return report(faults, "{count} includes of a higher layer (the layers table is in " + DOC + ")")


if __name__ == "__main__":
    sys.exit(main())

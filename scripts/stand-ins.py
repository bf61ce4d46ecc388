#!/usr/bin/env python3
"""Checks docs/architecture.md's "Stand-ins still in the code" table against
the code.

A stand-in is code that takes the place of behaviour or data the program does
not have: a neutral data row, a chosen value, a step that does less than the
whole, a screen that passes through. Each is marked where it lives by a
comment line that starts with "Stand-in:" (`// Stand-in: what is missing`).
The table's first column names, in backticks, the file or files of each row
(`dir/file.cpp`, or `dir/file.*` for a header and its source).

Fails when
  - a marked file is named by no row (a stand-in missing from the table),
  - a row names a file that does not exist or holds no marker (a row left
    behind when its stand-in was replaced), or a row names no file,
  - a file's or a symbol's name says it is a stand-in ("StandIn") but
    neither its file nor that file's header or source holds a marker,
  - a hook table (a struct named *_HOOKS, *_SERVICES or *_BACKEND of the
    program's folders, the framework's and the graphics library's included)
    is not walked by the wiring test, which fails on every slot the
    program's wiring and start-up leave empty but for those
    docs/architecture.md lists as empty on purpose.

Run from anywhere: scripts/stand-ins.py [repository root]
"""
import glob
import os
import re
import sys

from sourcecheck import report, repo_root, sources

DOC = "docs/architecture.md"
SECTION = "## Stand-ins still in the code"
WIRING_TEST = "tests/app/gsGameWiringTest.cpp"
MARKER = re.compile(r"^\s*(//|\*)\s*Stand-in:")
INCLUDE = re.compile(r"^\s*#\s*include\b")
SYMBOL = re.compile(r"\b\w*StandIn\w*\b")
HOOK_TABLE = re.compile(r"^struct ([A-Z0-9_]+_(HOOKS|SERVICES|BACKEND)) \{", re.M)


def table_rows(root):
    """(row's first column, [paths named]) for each row of the stand-in table."""
    with open(os.path.join(root, DOC), encoding="utf-8") as f:
        text = f.read()
    start = text.find("\n" + SECTION + "\n")
    if start < 0:
        sys.exit(f"{DOC}: no '{SECTION}' section")
    body = text[start + len(SECTION) + 2:]
    end = body.find("\n## ")
    body = body if end < 0 else body[:end]
    rows = []
    for line in body.splitlines():
        if not line.startswith("| ") or line.startswith("| stand-in") or line.startswith("|---"):
            continue
        first = line.split(" | ")[0][2:]
        paths = [p for p in re.findall(r"`([^`]+)`", first) if "/" in p and " " not in p]
        rows.append((first, paths))
    return rows


def main():
    root = repo_root()
    marked, tables, named_stand_in, symbols = {}, set(), [], []
    for path in sources(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        lines = [n for n, line in enumerate(text.splitlines(), 1) if MARKER.match(line)]
        if lines:
            marked[path] = lines
        if "StandIn" in os.path.basename(path):
            named_stand_in.append(os.path.splitext(path)[0])
        for n, line in enumerate(text.splitlines(), 1):
            if not INCLUDE.match(line):
                symbols += [(path, n, name) for name in SYMBOL.findall(line)]
        tables.update(m.group(1) for m in HOOK_TABLE.finditer(text))

    faults = []
    covered = set()
    for first, paths in table_rows(root):
        if not paths:
            faults.append(f"{DOC}: the row '{first[:60]}' names no file")
        for p in paths:
            hits = [os.path.relpath(h, root) for h in glob.glob(os.path.join(root, p))]
            if not hits:
                faults.append(f"{DOC}: {p} does not exist")
                continue
            with_marker = [h for h in hits if h in marked]
            if not with_marker:
                faults.append(f"{DOC}: {p} holds no 'Stand-in:' marker (replaced? remove the row)")
            covered.update(with_marker)
    for path in sorted(set(marked) - covered):
        faults.append(f"{path}:{marked[path][0]}: a stand-in no row of the table names")
    marked_stems = {os.path.splitext(p)[0] for p in marked}
    for stem in sorted(set(named_stand_in)):
        if stem not in marked_stems:
            faults.append(f"{stem}.*: named as a stand-in but holds no 'Stand-in:' marker")
    for path, n, name in symbols:
        stem = os.path.splitext(path)[0]
        if stem not in marked_stems:
            faults.append(f"{path}:{n}: {name} is named as a stand-in, but its file holds no 'Stand-in:' marker")

    with open(os.path.join(root, WIRING_TEST), encoding="utf-8") as f:
        walked = set(re.findall(r'wiringNullSlots\("([A-Z0-9_]+)"', f.read()))
    for t in sorted(tables - walked):
        faults.append(f"{t}: a hook table {WIRING_TEST} does not walk")
    for t in sorted(walked - tables):
        faults.append(f"{t}: listed as a hook table, but no such table exists")

    return report(faults, "the stand-in table (" + DOC + ") and the code disagree in {count} places")


if __name__ == "__main__":
    sys.exit(main())

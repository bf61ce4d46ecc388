#!/usr/bin/env python3
"""Checks the include graph against the layers table of docs/architecture.md,
and inside each family folder against the order of its sub-folders.

The table's rows list the source folders lowest first; a row naming several
folders orders them as named. A source may include headers of its own folder
and of folders beneath it. An include of a higher folder is reported as
"FILE:LINE includes HEADER (FOLDER is above OWN)" and the check fails; there
is no exception (the program's entry and wiring are the table's top folder).
A source under the program's top folders (sourcecheck.CODE_FOLDERS) that lies
in no folder of the table fails the check too: a new folder is not left out.

Sub-folders. A folder of the table whose README.md has a "## Sub-folders"
section is a family: the section lists its sub-folders bottom first, one
line each starting with the sub-folder in backticks ("- `common/` ..."),
`./` standing for the files at the family's own top. A source belongs to the
deepest listed sub-folder holding it (`./` holds only the top's own files)
and may include headers of its own sub-folder and of those listed before
it. An include of a later one is reported as "FILE:LINE includes HEADER
(SUB is above OWN in FAMILY/README.md)". A line "- tie: `sub/file.h` is
included from `other/`: why" lets exactly that header be included from that
sub-folder; a tie no include needs fails, so the list stays true. So do a
source in no listed sub-folder, a listed sub-folder that does not exist or
is listed twice, and a section that lists nothing. A family without the
section is not checked.

Run from anywhere: scripts/layers.py [repository root]
"""
import os
import re
import sys

from sourcecheck import CODE_FOLDERS, report, repo_root, sources

DOC = "docs/architecture.md"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SUB_SECTION = re.compile(r"^## Sub-folders\n(.*?)(?=^## |\Z)", re.S | re.M)
SUB_LINE = re.compile(r"^- `([^`]+)`")
TIE_LINE = re.compile(r"^- tie: `([^`]+)` is included from `([^`]+)`")
TOP = "./"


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


class Family:
    """A folder's sub-folders bottom first and its ties, from its README."""

    def __init__(self, root, folder, text):
        self.folder = folder
        self.readme = f"{folder}/README.md"
        self.order = []
        self.ties = {}  # (header from the family, sub-folder) -> used
        bad = set()
        self.faults = []
        for line in text.splitlines():
            tie = TIE_LINE.match(line)
            sub = SUB_LINE.match(line)
            if tie:
                self.ties[(tie.group(1), self.name(tie.group(2)))] = False
            elif sub:
                self.order.append(self.name(sub.group(1)))
        if not self.order:
            self.faults.append(f"{self.readme}: the '## Sub-folders' section lists no sub-folder")
        for i, sub in enumerate(self.order):
            if sub in self.order[:i]:
                self.faults.append(f"{self.readme}: `{sub}` is listed twice")
            elif not os.path.isdir(os.path.join(root, folder, sub)):
                self.faults.append(f"{self.readme}: `{sub}` is no sub-folder of {folder}/")
        for header, sub in self.ties:
            if not os.path.isfile(os.path.join(root, folder, header)):
                self.faults.append(f"{self.readme}: the tie names `{header}`, which does not exist")
                bad.add((header, sub))
            if sub not in self.order:
                self.faults.append(f"{self.readme}: the tie of `{header}` names `{sub}`, which is not listed")
                bad.add((header, sub))
        for tie in bad:
            self.ties[tie] = True  # said once above
        self.rank = {s: i for i, s in enumerate(self.order)}

    @staticmethod
    def name(sub):
        """A sub-folder as listed: `./` or `a/b/`."""
        sub = sub.strip("/")
        return TOP if sub in ("", ".") else sub + "/"

    def sub_of(self, path):
        """The deepest listed sub-folder holding path (a path from the root), or None."""
        rel = path[len(self.folder) + 1:]
        best = None
        for sub in self.order:
            holds = "/" not in rel if sub == TOP else rel.startswith(sub)
            if holds and (best is None or len(sub) > len(best)):
                best = sub
        return best

    def check(self, path, n, header):
        """The fault of path's include of header (both in this family), or None."""
        own, target = self.sub_of(path), self.sub_of(header)
        if own is None or target is None or self.rank[target] <= self.rank[own]:
            return None
        tie = (header[len(self.folder) + 1:], own)
        if tie in self.ties:
            self.ties[tie] = True
            return None
        return f"{path}:{n} includes {header} ({target} is above {own} in {self.readme})"

    def unused_ties(self):
        return [f"{self.readme}: the tie of `{h}` from `{s}` is not needed: no include of it from there runs back up"
                for (h, s), used in self.ties.items() if not used]


def families(root, folders):
    """Each table folder whose README has a sub-folder section, by folder."""
    found = {}
    for folder in folders:
        readme = os.path.join(root, folder, "README.md")
        if not os.path.isfile(readme):
            continue
        with open(readme, encoding="utf-8") as f:
            section = SUB_SECTION.search(f.read())
        if section:
            found[folder] = Family(root, folder, section.group(1))
    return found


def main():
    root = repo_root()
    folders = layers_table(root)
    rank = {f: i for i, f in enumerate(folders)}
    fams = families(root, folders)
    faults = [s for fam in fams.values() for s in fam.faults]
    for path in sources(root, sorted(set(CODE_FOLDERS) | {f.split("/")[0] for f in folders})):
        own = folder_of(path, folders)
        if own is None:
            faults.append(f"{path} lies in no folder of the layers table")
            continue
        fam = fams.get(own)
        if fam and fam.order and fam.sub_of(path) is None:
            faults.append(f"{path} lies in no sub-folder listed in {fam.readme}")
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for n, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                target = folder_of(m.group(1), folders) if m else None
                if target is None:
                    continue
                if rank[target] > rank[own]:
                    faults.append(f"{path}:{n} includes {m.group(1)} ({target}/ is above {own}/)")
                elif fam and target == own:
                    fault = fam.check(path, n, m.group(1))
                    if fault:
                        faults.append(fault)
    for fam in fams.values():
        faults += fam.unused_ties()
    return report(faults, "{count} faults against the layers table (in " + DOC + ") or a family's sub-folder order")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that README.md and the program's --help text list exactly the
options the program parses.

The options are the "--name" literals of gsRunOptionsParse
(shell/gsMain.cpp); the README lists each in its options block as an indented
line starting with "--name", and the --help text (gsRunOptionsUsage) as a line
"  --name". An option missing from either, or listed but not parsed, fails.

Run from anywhere: scripts/readme-options.py [repository root]
"""
import os
import re
import sys

from sourcecheck import report, repo_root

PARSER = "shell/gsMain.cpp"
README = "README.md"


def function_body(text, name):
    start = text.find(name + "(")
    while start >= 0 and text.find("{", start) > text.find(";", start):
        start = text.find(name + "(", start + 1)  # a declaration or a call
    if start < 0:
        sys.exit(f"{PARSER}: no {name}")
    depth, i = 0, text.index("{", start)
    for j in range(i, len(text)):
        depth += {"{": 1, "}": -1}.get(text[j], 0)
        if depth == 0:
            return text[i:j + 1]
    sys.exit(f"{PARSER}: {name} does not end")


def option_name(literal):
    return literal.rstrip("=")


def main():
    root = repo_root()
    with open(os.path.join(root, PARSER), encoding="utf-8") as f:
        source = f.read()
    parsed = {option_name(m) for m in re.findall(r'"(--[a-z][a-z-]*=?)"', function_body(source, "gsRunOptionsParse"))
              if m != "--"}
    # "--trace=objects" is one literal of its own.
    parsed |= {m for m in re.findall(r'"(--[a-z-]+=[a-z]+)"', function_body(source, "gsRunOptionsParse"))}
    usage = set(re.findall(r'"  (--[a-z][a-z-]*(?:=[a-z]+)?)', function_body(source, "gsRunOptionsUsage")))
    with open(os.path.join(root, README), encoding="utf-8") as f:
        readme = set(re.findall(r"^    (--[a-z][a-z-]*(?:=[a-z]+)?)", f.read(), re.M))

    faults = []
    for where, listed in ((README, readme), (f"{PARSER} (--help)", usage)):
        for o in sorted(parsed - listed):
            faults.append(f"{where}: {o} is parsed but not listed")
        for o in sorted(listed - parsed):
            faults.append(f"{where}: {o} is listed but not parsed")
    return report(faults, "{count} options differ between the parser, README.md and --help")


if __name__ == "__main__":
    sys.exit(main())

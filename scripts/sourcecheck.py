"""What the source checks in scripts/ share: the repository root, the
program's source files and the one way a check reports its faults."""
import os
import sys

# The program's folders (tests, benchmarks and fuzzing harnesses aside).
CODE_FOLDERS = ("platform", "framework", "graphics", "shell", "ui", "game", "special_stage", "script", "frontend",
                "online", "app")
SOURCE_EXT = (".h", ".cpp")


def repo_root():
    """The root named on the command line, else the one this file lies in."""
    return os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))


def sources(root, folders=CODE_FOLDERS):
    """Every header and source under folders, as paths from the root, sorted."""
    for top in folders:
        for dirpath, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_EXT):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def report(faults, summary):
    """Prints each fault and, when there are any, the summary; the exit status."""
    for s in faults:
        print(s)
    if faults:
        print(summary.format(count=len(faults)))
        return 1
    return 0

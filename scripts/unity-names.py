#!/usr/bin/env python3
"""Lists file-local names that two sources of one library or test program share.

The build compiles the sources of each library and test program in batches
(a unity build), so two files of the same target may end up in one compiler
run. A name that is local to a file (in an anonymous namespace, static, a
type or macro defined in the .cpp) must then be unique within the target,
whatever batch the files land in. This check finds the clashes before a
batch does. It reads the sources with Universal Ctags.

Usage: scripts/unity-names.py   (from anywhere; exits 1 when a name clashes)
"""
import collections
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP_DIRS = {'build', '.git', 'bench'}  # each benchmark file is its own program
GTEST_MACROS = re.compile(r'^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|INSTANTIATE_\w+|REGISTER_\w+)$')
LOCAL_KINDS = {'function', 'variable', 'macro', 'struct', 'class', 'union', 'enum', 'typedef', 'enumerator'}


def targets():
    """Maps each library or test program to its sources: a folder with a
    CMakeLists.txt owns the .cpp files beneath it down to the next such
    folder; under tests/, every folder is its own program."""
    owners = {}
    for dirpath, dirnames, filenames in os.walk(ROOT):
        rel = os.path.relpath(dirpath, ROOT)
        dirnames[:] = sorted(d for d in dirnames if not (rel == '.' and d in SKIP_DIRS) and not d.startswith('.'))
        if rel == '.':
            continue
        parts = rel.split(os.sep)
        if parts[0] == 'tests':
            owner = os.path.join(*parts[:2]) if len(parts) > 1 else None
        else:
            owner = rel if 'CMakeLists.txt' in filenames else None
            if owner is None:
                up = os.path.dirname(rel)
                while up and up not in owners:
                    up = os.path.dirname(up)
                owner = owners.get(up)
        owners[rel] = owner
        if owner:
            for f in filenames:
                if f.endswith('.cpp') and not (rel == 'shell' and f == 'main.cpp'):
                    yield owner, os.path.join(rel, f)


def local_names(files):
    out = subprocess.run(['ctags', '--output-format=json', '--fields=+KSf', '--c++-kinds=+d', '-f', '-', *files],
                         cwd=ROOT, capture_output=True, text=True, check=True).stdout
    tags = [json.loads(line) for line in out.splitlines()]
    tags = [t for t in tags if t.get('_type') == 'tag']
    scoped_enums = {(t['path'], t.get('scope', ''), t['name']) for t in tags
                    if t['kind'] == 'enum' and re.search(r'\benum\s+(class|struct)\b', t.get('pattern', ''))}
    undefined = {}
    for t in tags:
        if t['kind'] == 'macro' and t['path'] not in undefined:
            with open(os.path.join(ROOT, t['path'])) as f:
                undefined[t['path']] = set(re.findall(r'^\s*#\s*undef\s+(\w+)', f.read(), re.M))
    for t in tags:
        kind, name, scope, path = t['kind'], t['name'], t.get('scope', ''), t['path']
        if kind not in LOCAL_KINDS or (kind == 'function' and GTEST_MACROS.match(name)):
            continue
        if kind == 'enumerator':
            enum_scope, _, enum_name = scope.rpartition('::')
            if t.get('scopeKind') != 'enum' or (path, enum_scope, enum_name) in scoped_enums:
                continue
            scope = enum_scope
        if kind == 'macro':
            if name not in undefined.get(path, ()):
                yield name, path
        elif scope == '' and (t.get('file') or kind not in ('function', 'variable')):
            yield name, path
        elif re.fullmatch(r'__anon\w+', scope):
            yield name, path


def main():
    by_target = collections.defaultdict(list)
    for target, path in targets():
        by_target[target].append(path)
    clashes = 0
    for target, files in sorted(by_target.items()):
        where = collections.defaultdict(set)
        for name, path in local_names(sorted(files)):
            where[name].add(path)
        for name, paths in sorted(where.items()):
            if len(paths) > 1:
                clashes += 1
                print(f"{target}: '{name}' is file-local in {', '.join(sorted(paths))}")
    if clashes:
        print(f"{clashes} file-local name(s) shared within a target: give each its own name "
              "(sources are compiled in batches, see docs/architecture.md)", file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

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
SKIP_DIRS = {'build'}
GTEST_MACROS = re.compile(r'^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|INSTANTIATE_\w+|REGISTER_\w+)$')
LOCAL_KINDS = {'function', 'variable', 'macro', 'struct', 'class', 'union', 'enum', 'typedef', 'enumerator'}


def targets():
    """Maps each library and test program built in batches to its sources,
    as cmake/KyModule.cmake finds them: ky_module and ky_unity take every .cpp
    under their folder (less the EXCLUDE patterns, less folders of their own),
    ky_test_folder(<folder>) every .cpp under tests/<folder>."""
    owners = {}  # folder -> exclude patterns
    for dirpath, dirnames, filenames in os.walk(ROOT):
        dirnames[:] = [d for d in dirnames if not d.startswith('.') and not (dirpath == ROOT and d in SKIP_DIRS)]
        if 'CMakeLists.txt' not in filenames:
            continue
        rel = os.path.relpath(dirpath, ROOT)
        with open(os.path.join(dirpath, 'CMakeLists.txt')) as f:
            text = f.read()
        for call in re.findall(r'^\s*ky_module\(([^)]*)\)', text, re.M):
            excludes = re.findall(r'"((?:[^"\\]|\\.)*)"', call.split('EXCLUDE', 1)[1]) if 'EXCLUDE' in call else []
            owners[rel] = [re.compile(e.replace('\\\\', '\\')) for e in excludes]
        if re.search(r'^\s*ky_unity\(', text, re.M) and rel != '.':
            owners.setdefault(rel, [])
        for folder in re.findall(r'^\s*ky_test_folder\(\s*([\w/]+)', text, re.M):
            owners[os.path.normpath(os.path.join(rel, folder))] = []
    for owner, excludes in owners.items():
        for dirpath, dirnames, filenames in os.walk(os.path.join(ROOT, owner)):
            rel = os.path.relpath(dirpath, ROOT)
            dirnames[:] = [d for d in dirnames if os.path.join(rel, d) not in owners]
            for f in filenames:
                path = os.path.join(rel, f)
                if f.endswith('.cpp') and not any(e.search('/' + path) for e in excludes):
                    yield owner, path


def local_names(files):
    """Yields (qualified name, path) for every name a source keeps to itself:
    what an anonymous namespace holds, static functions and variables, types
    and aliases at namespace level, macros it does not #undef."""
    out = subprocess.run(['ctags', '--output-format=json', '--fields=+KSf', '--c++-kinds=+d', '-f', '-', *files],
                         cwd=ROOT, capture_output=True, text=True, check=True).stdout
    tags = [json.loads(line) for line in out.splitlines()]
    tags = [t for t in tags if t.get('_type') == 'tag']
    kinds = {}  # (path, qualified name) -> tag of a namespace, class, struct, union or enum
    for t in tags:
        if t['kind'] in ('namespace', 'class', 'struct', 'union', 'enum'):
            full = t['scope'] + '::' + t['name'] if t.get('scope') else t['name']
            kinds[(t['path'], full)] = t
    undefined = {}
    for t in tags:
        path = t['path']
        if t['kind'] == 'macro' and path not in undefined:
            with open(os.path.join(ROOT, path)) as f:
                undefined[path] = set(re.findall(r'^\s*#\s*undef\s+(\w+)', f.read(), re.M))
    for t in tags:
        kind, name, path = t['kind'], t['name'], t['path']
        scope = t.get('scope', '').split('::') if t.get('scope') else []
        if kind not in LOCAL_KINDS or name.startswith('__anon') or (kind == 'function' and GTEST_MACROS.match(name)):
            continue
        if kind == 'macro':
            if name not in undefined.get(path, ()):
                yield name, path
            continue
        if kind == 'enumerator':
            enum = kinds.get((path, '::'.join(scope)))
            if not enum or re.search(r'\benum\s+(class|struct)\b', enum.get('pattern', '')):
                continue
            scope = scope[:-1]
        # Only names at namespace level: members of a class are the class's.
        if any(kinds.get((path, '::'.join(scope[:i + 1])), {}).get('kind') != 'namespace' for i in range(len(scope))):
            continue
        anonymous = any(c.startswith('__anon') for c in scope)
        static = t.get('file') and kind in ('function', 'variable')
        if anonymous or static or kind not in ('function', 'variable'):
            yield '::'.join([c for c in scope if not c.startswith('__anon')] + [name]), path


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

#!/usr/bin/env python3
"""Checks the engine library's layers at link level: no object file built from
src/Files or src/Platform refers to a symbol that only objects from src/Win32
(the program entry) or src/Top (start-up) define. Such a reference means the
lower layer cannot be linked without the entry or start-up, even when no
#include says so (a declaration in a low header whose definition lives above).
Symbols the library does not define at all come from system or third-party
libraries and are allowed.

Usage:
  check_link_layers.py <nm> <objects list file>
      The list file holds one object path per line, as CMake builds them
      (".../quill.dir/<source path relative to src>.o", or a unity group's
      ".../quill.dir/Unity/<name>.cxx.o", which stands for the files it includes).
  check_link_layers.py --self-test <nm> <c++ compiler>
      Builds a tiny tree with one upward reference and one system reference
      and checks that exactly the upward one is reported."""
import os
import re
import subprocess
import sys
import tempfile

LOWER = ('Files/', 'Platform/')
UPPER = ('Win32/', 'Top/')
MARK = '.dir/'


UNITY = re.compile(r'^#include "([^"]+)"', re.M)


def sources_of(obj):
    """The source paths relative to src/ that CMake built obj from: one, or the
    members of a unity group (".../quill.dir/Unity/<name>.cxx.o", whose
    generated source beside it includes each member by its full path)."""
    path = obj.replace(os.sep, '/')
    at = path.find(MARK)
    rel = path[at + len(MARK):] if at >= 0 else os.path.basename(path)
    rel = os.path.normpath(rel).replace(os.sep, '/')  # CMake may write ".../quill.dir/./Files/..."
    rel = rel[:-2] if rel.endswith('.o') else rel
    if rel.startswith('Unity/') and os.path.isfile(obj[:-2]):
        with open(obj[:-2], encoding='utf-8') as f:
            members = []
            for inc in UNITY.findall(f.read()):
                inc = inc.replace(os.sep, '/')
                cuts = [inc.find('/src/' + top) for top in LOWER + UPPER]
                cuts = [c for c in cuts if c >= 0]
                members.append(inc[min(cuts) + len('/src/'):] if cuts else inc)
        if members:
            return members
    return [rel]


def source_of(obj):
    """What obj was built from, as one line that starts with its first source."""
    return ', '.join(sources_of(obj))


def mixed(obj):
    """A unity group of lower and upper files: a reference between them is
    resolved inside the object, where this check cannot see it."""
    srcs = sources_of(obj)
    return any(s.startswith(LOWER) for s in srcs) and not all(s.startswith(LOWER) for s in srcs)


def symbols(nm, objects):
    """{object: (defined, undefined)} symbol names, nm run over many objects at once."""
    table = {obj: (set(), set()) for obj in objects}
    for start in range(0, len(objects), 200):
        batch = objects[start:start + 200]
        run = subprocess.run([nm, '-P', '-A'] + batch, capture_output=True, text=True)
        if run.returncode != 0:
            raise RuntimeError(f'{nm} failed: {run.stderr.strip()}')
        for line in run.stdout.splitlines():
            obj, sep, rest = line.partition(': ')
            parts = rest.split()
            if not sep or obj not in table or len(parts) < 2:
                continue
            name, kind = parts[0], parts[1]
            defined, undefined = table[obj]
            if kind in ('U', 'w', 'v'):
                undefined.add(name)  # needed from elsewhere (weak ones too)
            elif kind.isupper() or kind == 'u':
                defined.add(name)  # global definitions, strong or weak
    return table


def demangle(names):
    try:
        run = subprocess.run(['c++filt'], input='\n'.join(names), capture_output=True, text=True)
        if run.returncode == 0:
            out = run.stdout.splitlines()
            if len(out) == len(names):
                return out
    except OSError:
        pass
    return list(names)


def check(nm, objects):
    """The upward references as (source, symbol, defining sources), sorted."""
    defs, refs = {}, {}
    for obj, (defined, undefined) in symbols(nm, objects).items():
        src = source_of(obj)
        for name in defined:
            defs.setdefault(name, set()).add(src)
        refs[src] = undefined
    found = []
    for src, undefined in sorted(refs.items()):
        if not src.startswith(LOWER):
            continue
        for name in sorted(undefined):
            where = defs.get(name)
            if where and all(w.startswith(UPPER) for w in where):
                found.append((src, name, sorted(where)))
    return found


def report(found):
    pretty = demangle([name for _, name, _ in found])
    for (src, _, where), text in zip(found, pretty):
        print(f'{src}: refers to {text}, defined only in {", ".join(where)}')


def main_check(nm, list_file):
    with open(list_file, encoding='utf-8') as f:
        objects = [line.strip() for line in f if line.strip()]
    lower = [o for o in objects if source_of(o).startswith(LOWER)]
    upper = [o for o in objects if source_of(o).startswith(UPPER)]
    if not lower or not upper:
        print(f'object list {list_file} names {len(lower)} lower and {len(upper)} upper objects: nothing to check')
        return 1
    missing = [o for o in objects if not os.path.exists(o)]
    if missing:
        print(f'{len(missing)} objects are not built (first: {missing[0]}); build the engine library first')
        return 1
    joined = [o for o in objects if mixed(o)]
    if joined:
        print(f'{source_of(joined[0])}: one unity group holds files of Files/ or Platform/ and others;'
              ' cmake/unity_groups.py must keep them apart')
        return 1
    found = check(nm, objects)
    report(found)
    if found:
        print(f'{len(found)} references from Files/ or Platform/ to symbols of Win32/ or Top/')
        return 1
    print(f'link layers: {len(lower)} lower objects, none refers to a symbol only Win32/ or Top/ defines')
    return 0


def main_self_test(nm, cxx):
    sources = {
        'Files/Low/reader.cpp': 'const char* EntryFolder(); int std_printf_user();\n'
                                'int Reader() { return EntryFolder()[0] + std_printf_user(); }\n',
        'Files/Low/local.cpp': '#include <cstdio>\nint std_printf_user() { return std::printf("x"); }\n',
        'Win32/entry.cpp': 'const char* EntryFolder() { return "/"; }\n',
        'Top/start.cpp': 'int Reader(); int Start() { return Reader(); }\n',
    }
    with tempfile.TemporaryDirectory() as tmp:
        objects = []
        for rel, text in sources.items():
            src = os.path.join(tmp, 'src', rel)
            obj = os.path.join(tmp, 'quill.dir', rel + '.o')
            os.makedirs(os.path.dirname(src), exist_ok=True)
            os.makedirs(os.path.dirname(obj), exist_ok=True)
            with open(src, 'w', encoding='utf-8') as f:
                f.write(text)
            run = subprocess.run([cxx, '-c', src, '-o', obj], capture_output=True, text=True)
            if run.returncode != 0:
                print(f'cannot compile the self-test source {rel}: {run.stderr.strip()}')
                return 1
            objects.append(obj)
        found = check(nm, objects)
        report(found)
        got = [(src, demangle([name])[0]) for src, name, _ in found]
        want = [('Files/Low/reader.cpp', 'EntryFolder()')]
        if got != want:
            print(f'self-test: expected {want}, got {got}')
            return 1
    print('link layers self-test: the upward reference is found, the local and system ones are not')
    return 0


if __name__ == '__main__':
    if len(sys.argv) == 4 and sys.argv[1] == '--self-test':
        sys.exit(main_self_test(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 3:
        sys.exit(main_check(sys.argv[1], sys.argv[2]))
    print(__doc__)
    sys.exit(2)

#!/usr/bin/env python3
"""Puts the engine's source files into unity groups whose members share no
file-local name.

Usage: unity_groups.py <source list file> <output .cmake file> <group size> <source root> [skip...]

A unity build compiles several source files as one translation unit, so two
files that each keep a helper of the same name (a static function, something in
an anonymous namespace, a constant, a type or a macro of the .cpp) would meet:
at best a compile error, at worst a call that silently picks the other file's
overload. Universal Ctags lists what each file defines at namespace scope; two
files conflict when one file-local name of one is defined, or (for a macro)
used, by the other, and conflicting files never share a group. Files with a
using-directive at namespace scope, and the files given after the source root,
are compiled on their own. Files keep the order they are listed in, so a group
holds neighbours, which mostly include the same headers.
"""
import json
import os
import re
import subprocess
import sys

TYPE_KINDS = {"struct", "class", "union", "enum", "typedef"}
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def scan(paths):
    """Returns {path: (local names, macros, has using-directive)}."""
    out = subprocess.run(
        ["ctags-universal", "--output-format=json", "--fields=+KZSsaE", "--kinds-C++=+U",
         "--language-force=C++", "-f", "-"] + paths,
        check=True, capture_output=True, text=True).stdout
    found = {p: (set(), set(), [False]) for p in paths}
    for line in out.splitlines():
        try:
            tag = json.loads(line)
        except ValueError:
            continue
        if tag.get("_type") != "tag" or tag.get("path") not in found:
            continue
        local, macros, using = found[tag["path"]]
        kind, name = tag.get("kind"), tag.get("name", "")
        scope_kind = tag.get("scopeKind", "")
        scope = tag.get("scope", "")
        pattern = tag.get("pattern", "")
        if kind == "using":
            # Inside a function it stays local; at namespace scope it reaches
            # every later file of the group.
            if scope_kind in ("", "namespace"):
                using[0] = True
            continue
        if kind == "macro":
            macros.add(name)
            continue
        if scope_kind not in ("", "namespace", "enum"):
            continue  # members of classes (their type name is what clashes)
        if kind == "enumerator" or kind in TYPE_KINDS or kind == "namespace":
            local.add(name)
            continue
        if kind in ("function", "variable"):
            anonymous = scope.startswith("__anon") or "::__anon" in scope
            internal = anonymous or re.search(r"\b(static|const|constexpr|inline)\b", pattern)
            if internal:
                local.add(name)
    return {p: (l, m, u[0]) for p, (l, m, u) in found.items()}


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def local_includes(path, root, cache):
    """The project headers PATH includes, directly or through others."""
    seen, todo = [], [path]
    while todo:
        cur = todo.pop()
        if cur not in cache:
            found = []
            try:
                with open(cur, errors="replace") as f:
                    text = f.read()
            except OSError:
                text = ""
            for inc in INCLUDE.findall(text):
                for base in (os.path.dirname(cur), root):
                    cand = os.path.normpath(os.path.join(base, inc))
                    if os.path.isfile(cand):
                        found.append(cand)
                        break
            cache[cur] = found
        for h in cache[cur]:
            if h not in seen:
                seen.append(h)
                todo.append(h)
    return seen


def main():
    src_list, output, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    root = os.path.normpath(sys.argv[4]) + os.sep
    skip = set(os.path.normpath(s) for s in sys.argv[5:])
    with open(src_list) as f:
        sources = [s for s in f.read().split(";") if s.strip()]
    # Generated files (outside the source root) are compiled alone.
    candidates = [s for s in sources if s.endswith(".cpp") and os.path.normpath(s).startswith(root)
                  and os.path.normpath(s) not in skip]
    # A file's local names include those of the project headers it includes:
    # two folders' internal headers may each define a helper of the same name.
    inc_cache = {}
    includes = {s: local_includes(os.path.normpath(s), root, inc_cache) for s in candidates}
    headers = sorted(set(h for hs in includes.values() for h in hs))
    tags = scan(candidates + headers)
    info = {}
    for s in candidates:
        local, macros, using = tags[s]
        if using:
            continue
        # (name, where defined): one header included by two files is one
        # definition, not a clash.
        loc = set((n, s) for n in local)
        mac = set((n, s) for n in macros)
        for h in includes[s]:
            hl, hm, _ = tags[h]
            loc |= set((n, h) for n in hl)
            mac |= set((n, h) for n in hm)
        with open(s, errors="replace") as f:
            words = set(WORD.findall(f.read()))
        info[s] = (loc, mac, words)

    def clash(a, b):
        # Some name defined in both, in two different places.
        names = {}
        for n, where in a:
            names.setdefault(n, set()).add(where)
        for n, where in b:
            if n in names and names[n] != {where}:
                return True
        return False

    def layer(path):
        # The link-layer check (tools/checks/check_link_layers.py) looks for
        # references from Files/ and Platform/ up to Win32/ and Top/: inside
        # one object it could not see them, so the two never share a group.
        rel = os.path.normpath(path)[len(root):].replace(os.sep, "/")
        return rel.startswith(("Files/", "Platform/"))

    def conflict(a, b):
        if layer(a) != layer(b):
            return True
        la, ma, wa = info[a]
        lb, mb, wb = info[b]
        if clash(la | ma, lb | mb):
            return True
        # A macro of one .cpp reaches every later file of its group.
        own_a = set(n for n, w in ma if w == a)
        own_b = set(n for n, w in mb if w == b)
        return bool(own_a & wb or own_b & wa)

    groups = []
    for s in info:
        # Nearest open groups first, so a group stays among neighbours.
        for g in reversed(groups[-4:]):
            if len(g) < size and not any(conflict(s, t) for t in g):
                g.append(s)
                break
        else:
            groups.append([s])

    with open(output + ".tmp", "w") as f:
        f.write("# Generated by cmake/unity_groups.py; do not edit.\n")
        for i, g in enumerate(groups):
            if len(g) < 2:
                continue
            f.write("set_source_files_properties(\n")
            for s in g:
                f.write("  \"%s\"\n" % s)
            f.write("  PROPERTIES UNITY_GROUP engine_%d)\n" % i)
    os.replace(output + ".tmp", output)
    grouped = sum(len(g) for g in groups if len(g) > 1)
    print("%d of %d engine files in %d unity groups" %
          (grouped, len(sources), sum(1 for g in groups if len(g) > 1)))


if __name__ == "__main__":
    main()

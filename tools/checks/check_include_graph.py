#!/usr/bin/env python3
"""Checks the engine's include structure: dependencies between folders point
down. Reads every #include "..." line under src/ and fails when
  - a file under src/Files includes src/Top or src/Win32;
  - Files/Runner/Runner_Form.h is included outside start-up (src/Top),
    Files/Runner itself and Files/Run;
  - folders include each other, directly or round a loop. Each loop is
    printed with one include line for each edge inside it. A known-loops
    file, when given (one loop a line: its folders, sorted, separated by
    spaces), names loops still being taken apart during a rework; a known
    loop that no longer exists fails too, so the file is trimmed as loops go.
Usage: check_include_graph.py <source root> [known-loops file]"""
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def scan(src):
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp', '.hpp', '.c')):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src)
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and os.path.exists(os.path.join(src, m.group(1))):
                        yield rel, number, m.group(1)


def loops(edges):
    """The strongly connected groups of two or more folders (Tarjan, iterative)."""
    index, low, on, stack, found = {}, {}, set(), [], []
    counter = 0
    for root in sorted(edges):
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on.add(root)
        while work:
            node, it = work[-1]
            nxt = next(it, None)
            if nxt is not None:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, ())))))
                elif nxt in on:
                    low[node] = min(low[node], index[nxt])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    group.append(w)
                    if w == node:
                        break
                if len(group) > 1:
                    found.append(tuple(sorted(group)))
    return found


def main():
    src = sys.argv[1]
    known = set()
    if len(sys.argv) > 2:
        with open(sys.argv[2], encoding='utf-8') as f:
            known = {tuple(sorted(line.split())) for line in f if line.strip() and not line.startswith('#')}
    edges, witness, problems = {}, {}, []
    for rel, number, inc in scan(src):
        here, there = os.path.dirname(rel), os.path.dirname(inc)
        if rel.startswith('Files/') and inc.startswith(('Top/', 'Win32/')):
            problems.append(f'{rel}:{number}: includes {inc} (Files/ must not reach up to Top/ or Win32/)')
        if inc == 'Files/Runner/Runner_Form.h' and not rel.startswith(('Top/', 'Files/Runner/', 'Files/Run/')):
            problems.append(f'{rel}:{number}: includes {inc} (only start-up and the frame loop may)')
        if here != there:
            edges.setdefault(here, set()).add(there)
            witness.setdefault((here, there), f'{rel}:{number}: #include "{inc}"')
    found = loops(edges)
    for group in sorted(known - set(found)):
        problems.append('known folder loop gone, remove it from the known-loops file: ' + ' '.join(group))
    for group in found:
        lines = [witness[(a, b)] for a in group for b in group if (a, b) in witness]
        if group in known:
            print('known folder loop: ' + ' '.join(group))
        else:
            problems.append('folder loop: ' + ' '.join(group))
            problems.extend('  ' + line for line in lines)
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f'include graph: {len(edges)} folders, no loop' + (' beyond the known ones' if known else ''))
    return 0


if __name__ == '__main__':
    sys.exit(main())

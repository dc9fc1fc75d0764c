#!/usr/bin/env python3
"""Checks grid path searches against networkx.

Reads JSON from standard input: a list of cases, each
  {"cells": [[value of (h, v) for v in rows] for h in columns],
   "start": [h, v], "goal": [h, v], "diagonal": bool,
   "found": bool, "path": [[h, v], ...]}   (path: start cell to goal cell)
with cells 0 free and -1 forbidden. Without diagonal moves the path must be a
shortest 4-way path; with them a path must exist exactly when one exists, use
only free cells, make 8-way steps that never pass a forbidden cell at a corner,
and be no shorter than the shortest such route, and exactly as long as the
breadth-first search in which a diagonal is not taken past a side cell that
an earlier expansion already reached (written here from that rule).
Prints one line per failure and "N passed, M failed" at the end; the exit
code is 1 when any case failed."""
import json
import sys
from collections import deque

import networkx as nx


def graph(cells, diagonal):
    w, h = len(cells), len(cells[0])
    g = nx.Graph()
    for x in range(w):
        for y in range(h):
            if cells[x][y] == 0:
                g.add_node((x, y))
    for x, y in list(g.nodes):
        for dx, dy in ((1, 0), (0, 1)):
            if (x + dx, y + dy) in g:
                g.add_edge((x, y), (x + dx, y + dy))
        if diagonal:
            for dx, dy in ((1, 1), (1, -1)):
                n = (x + dx, y + dy)
                if n in g and (x + dx, y) in g and (x, y + dy) in g:
                    g.add_edge((x, y), n)
    return g


def rule_distance(cells, start, goal):
    """Steps of the search whose diagonal needs both sides unreached."""
    w, h = len(cells), len(cells[0])
    mark = {}

    def free(x, y):
        return 0 <= x < w and 0 <= y < h and cells[x][y] == 0 and (x, y) not in mark

    mark[start] = 0
    queue = deque([start])
    while queue:
        x, y = queue.popleft()
        if (x, y) == goal:
            return mark[(x, y)]
        d = mark[(x, y)] + 1
        left, right, up, down = free(x - 1, y), free(x + 1, y), free(x, y - 1), free(x, y + 1)
        steps = [(x - 1, y, left), (x + 1, y, right), (x, y - 1, up), (x, y + 1, down),
                 (x - 1, y + 1, left and down and free(x - 1, y + 1)),
                 (x - 1, y - 1, up and left and free(x - 1, y - 1)),
                 (x + 1, y + 1, down and right and free(x + 1, y + 1)),
                 (x + 1, y - 1, up and right and free(x + 1, y - 1))]
        for i, (nx_, ny_, ok) in enumerate(steps):
            if i >= 4 and not diagonal_on:
                break
            if ok and (nx_, ny_) not in mark:
                mark[(nx_, ny_)] = d
                queue.append((nx_, ny_))
    return None


diagonal_on = False


def check(case):
    global diagonal_on
    cells, diagonal = case["cells"], case["diagonal"]
    start, goal = tuple(case["start"]), tuple(case["goal"])
    g = graph(cells, diagonal)
    exists = start in g and goal in g and nx.has_path(g, start, goal)
    if exists != case["found"]:
        return "found %s but a route %s" % (case["found"], "exists" if exists else "does not exist")
    if not exists:
        return None
    path = [tuple(p) for p in case["path"]]
    if path[0] != start or path[-1] != goal:
        return "path runs %s to %s" % (path[0], path[-1])
    for a, b in zip(path, path[1:]):
        if not g.has_edge(a, b):
            return "step %s -> %s is not a legal move" % (a, b)
    steps = len(path) - 1
    shortest = nx.shortest_path_length(g, start, goal)
    if not diagonal and steps != shortest:
        return "%d steps, shortest %d" % (steps, shortest)
    if steps < shortest:
        return "%d steps, shorter than the shortest %d" % (steps, shortest)
    diagonal_on = diagonal
    rule = rule_distance(cells, start, goal)
    if steps != rule:
        return "%d steps, the search rule gives %s" % (steps, rule)
    return None


def main():
    cases = json.load(sys.stdin)
    failed = 0
    longer = 0
    for k, case in enumerate(cases):
        problem = check(case)
        if problem:
            failed += 1
            print("case %d: %s" % (k, problem))
        elif case["diagonal"] and case["found"]:
            g = graph(case["cells"], True)
            if len(case["path"]) - 1 > nx.shortest_path_length(g, tuple(case["start"]), tuple(case["goal"])):
                longer += 1
    print("longer-than-shortest diagonal paths: %d" % longer)
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

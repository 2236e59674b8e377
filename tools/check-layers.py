#!/usr/bin/env python3
"""Checks the folder layering of each library.

Every header of the library itself is included by its path from the library root
(#include "source/LMFFMedia.h"), and the graph of which folder includes which has no
cycle. Prints each fault and exits 1 when there is one.

    check-layers.py LIBRARY_DIR...
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def sources(root):
    for dirpath, _, files in os.walk(root):
        for name in files:
            if name.endswith(('.h', '.cpp')):
                path = os.path.join(dirpath, name)
                yield os.path.relpath(path, root)


def find_cycle(graph):
    """One cycle of the graph as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 'open'
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 'open':
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 'done'
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check(root):
    faults = []
    files = set(sources(root))
    by_name = {}
    for path in files:
        by_name.setdefault(os.path.basename(path), []).append(path)
    graph = {}
    # Which file makes each folder edge, to name it in the report.
    witness = {}
    for path in sorted(files):
        folder = os.path.dirname(path)
        with open(os.path.join(root, path), encoding='utf-8') as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            if included in files:
                target = os.path.dirname(included)
                if target != folder:
                    graph.setdefault(folder, set()).add(target)
                    witness.setdefault((folder, target), f'{path} includes {included}')
            elif '/' not in included and included in by_name:
                faults.append(f'{root}/{path}: include "{included}" by its path '
                              f'("{by_name[included][0]}")')
    cycle = find_cycle(graph)
    if cycle:
        steps = [witness[(a, b)] for a, b in zip(cycle, cycle[1:])]
        faults.append(f'{root}: folders include each other in a circle: '
                      + ' -> '.join(f or '.' for f in cycle) + '\n    ' + '\n    '.join(steps))
    return faults


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = []
    for root in argv[1:]:
        faults += check(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Fails when the folders of src/ui depend on each other in a circle.

A folder uses another when one of its QML files names a type defined there
(a .qml file's name, or a C++ class registered with QML_ELEMENT or
QML_NAMED_ELEMENT) or one of its C++ files includes a header from there.
Prints every circle found, with the uses that make it.

    check_ui_folders.py SRC_UI_DIR
"""
import os
import re
import sys


def folders(root):
    return sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)))


def defined_types(root):
    types = {}
    for folder in folders(root):
        for name in os.listdir(os.path.join(root, folder)):
            path = os.path.join(root, folder, name)
            if name.endswith(".qml"):
                types[name[:-4]] = folder
            elif name.endswith(".h"):
                text = open(path, encoding="utf-8").read()
                for cls, body in re.findall(r"\bclass\s+(\w+)\b[^;{]*\{(.*?)\n\};", text, re.S):
                    named = re.search(r"QML_NAMED_ELEMENT\((\w+)\)", body)
                    if named:
                        types[named.group(1)] = folder
                    elif "QML_ELEMENT" in body:
                        types[cls] = folder
    return types


def headers(root):
    found = {}
    for folder in folders(root):
        for name in os.listdir(os.path.join(root, folder)):
            if name.endswith(".h"):
                found[name] = folder
    return found


def uses(root):
    types = defined_types(root)
    by_header = headers(root)
    edges = {}
    for folder in folders(root):
        for name in sorted(os.listdir(os.path.join(root, folder))):
            path = os.path.join(root, folder, name)
            text = open(path, encoding="utf-8").read()
            found = set()
            if name.endswith(".qml"):
                code = re.sub(r"//[^\n]*|/\*.*?\*/", "", text, flags=re.S)
                code = re.sub(r'"(?:\\.|[^"\\])*"', '""', code)
                for word in set(re.findall(r"\b[A-Z]\w*\b", code)):
                    if word in types:
                        found.add((types[word], word))
            elif name.endswith((".cpp", ".h")):
                for include in re.findall(r'#include "([^"]+)"', text):
                    parts = include.split("/")
                    if len(parts) == 3 and parts[0] == "ui":
                        found.add((parts[1], include))
                    elif len(parts) == 1 and include in by_header:
                        found.add((by_header[include], include))
            for target, what in found:
                if target != folder:
                    edges.setdefault(folder, {}).setdefault(target, []).append(f"{folder}/{name} uses {what}")
    return edges


def cycles(edges):
    found = []
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(edges.get(node, {})):
            if state.get(nxt) == "open":
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node)
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    edges = uses(sys.argv[1])
    found = cycles(edges)
    for circle in found:
        print("circle: " + " -> ".join(circle))
        for a, b in zip(circle, circle[1:]):
            for why in edges[a][b][:3]:
                print("    " + why)
    if not found:
        order = ", ".join(f"{a} -> {', '.join(sorted(b))}" for a, b in sorted(edges.items()))
        print("no circles: " + order)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

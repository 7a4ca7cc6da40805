#!/usr/bin/env python3
"""Every link and picture of the README and the pages in docs/ leads to a file of the tree, and
a link to a heading (#name) to a heading of that page, as GitHub names them.

usage: links_test.py SOURCE_DIR
"""
import glob
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```.*?^```", re.M | re.S)


def pages(source):
    return [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs/*.md")))


def anchors(path):
    """The anchors GitHub gives the headings of a page."""
    with open(path, encoding="utf-8") as f:
        text = FENCE.sub("", f.read())
    names = set()
    for heading in re.findall(r"^#+\s+(.*)$", text, re.M):
        name = re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
        names.add(name)
    return names


def broken_links(path):
    with open(path, encoding="utf-8") as f:
        text = FENCE.sub("", f.read())
    broken = []
    for target in LINK.findall(text):
        if re.match(r"[a-z]+:", target):
            continue  # a web address: not checked offline
        file, _, anchor = target.partition("#")
        resolved = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
        if not os.path.exists(resolved):
            broken.append(f"{target}: no {os.path.relpath(resolved)}")
        elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
            broken.append(f"{target}: no heading #{anchor} in {os.path.basename(resolved)}")
    return broken


def main():
    source = sys.argv[1]
    failures = 0
    for page in pages(source):
        for problem in broken_links(page):
            print(f"FAIL: {os.path.relpath(page, source)}: {problem}")
            failures += 1
    print(f"{len(pages(source))} pages, {failures} broken links")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

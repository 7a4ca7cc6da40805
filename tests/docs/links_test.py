#!/usr/bin/env python3
"""Every link and picture of the README and the pages in docs/ leads to a file of the tree, and
a link to a heading (#name) to a heading of that page, as GitHub names them.

usage: links_test.py SOURCE_DIR
"""
import argparse
import glob
import os
import re
import sys

from harness.checks import check, parse, run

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


def check_links(args, _work):
    for page in pages(args.source):
        broken = broken_links(page)
        check(not broken, f"{os.path.relpath(page, args.source)}: every link leads somewhere"
              + "".join(f"\n  {problem}" for problem in broken))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    args = parse(parser, {"links": check_links})
    return run("docs links", lambda work: check_links(args, work))


if __name__ == "__main__":
    sys.exit(main())

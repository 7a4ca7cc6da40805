#!/usr/bin/env python3
"""The keys that vemu --help, the manual page, the README and docs/playing.md list are exactly
the keys of the player's table of commands.

usage: keys_test.py --table PROGRAM --vemu PROGRAM --source DIR
"""
import argparse
import json
import re
import shlex
import subprocess
import sys
from pathlib import Path

# How the documents write the keys that the table names otherwise.
SPELLINGS = {"Page Up": "PageUp", "Page Down": "PageDown", "←": "Left", "→": "Right",
             "Shift+←": "Shift+Left", "Shift+→": "Shift+Right"}


def table_keys(program):
    rows = json.loads(subprocess.run([program], check=True, capture_output=True, text=True).stdout)
    return {key for row in rows for key in row["keys"]}


def cell_keys(cell):
    """The keys of a list such as ". (full stop), , (comma)" or "Page Up, Page Down"."""
    bare = re.sub(r"\s*\([^)]*\)", "", cell).strip()
    return {SPELLINGS.get(key, key) for key in bare.split(", ") if key}


def usage_keys(vemu):
    text = subprocess.run([vemu, "--help"], check=True, capture_output=True, text=True).stdout
    section = text.split("\nKeys", 1)[1].split("\n", 1)[1]
    keys = set()
    for line in section.splitlines():
        if line.startswith("  ") and not line.startswith("   "):
            keys |= cell_keys(re.split(r"\s{2,}", line.strip(), maxsplit=1)[0])
    return keys


def table_rows_keys(markdown):
    """The keys of the markdown table whose header is "| key | what it does |"."""
    table = markdown.split("| key | what it does |", 1)[1].split("\n\n", 1)[0]
    keys = set()
    for row in table.splitlines()[2:]:
        keys |= cell_keys(row.split("|")[1])
    return keys


def man_keys(page):
    section = page.split(".SH KEYS", 1)[1].split("\n.SH ", 1)[0]
    keys = set()
    lines = section.splitlines()
    for before, line in zip(lines, lines[1:]):
        if before != ".TP" or not line.startswith((".B ", ".BR ")):
            continue
        for word in shlex.split(line.split(" ", 1)[1]):
            if word != ", " and not word.startswith(" ("):
                keys.add(SPELLINGS.get(word, word))
    return keys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True)
    parser.add_argument("--vemu", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    source = Path(args.source)
    expected = table_keys(args.table)
    listed = {
        "vemu --help": usage_keys(args.vemu),
        "dist/man/vemu.6.in": man_keys((source / "dist/man/vemu.6.in").read_text()),
        "README.md": table_rows_keys((source / "README.md").read_text()),
        "docs/playing.md": table_rows_keys((source / "docs/playing.md").read_text()),
    }
    failed = 0
    for where, keys in listed.items():
        ok = keys == expected
        failed += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {where} lists the table's keys"
              + ("" if ok else f": lacks {sorted(expected - keys)}, has more {sorted(keys - expected)}"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

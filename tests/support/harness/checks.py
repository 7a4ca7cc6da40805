"""Checks that are counted rather than raised, and the runner every test script ends with.

A script holds groups of checks, each a function of its parsed arguments and a scratch folder;
its command line names the group to run (the last argument, when there are several). The script
exits 0 when every check passes, 1 on a failure and SKIPPED when something it needs is missing.
"""

import shutil
import signal
import sys
import tempfile

SKIPPED = 77

failures = []
checked = 0


def check(condition, what):
    """Counts the check, and prints and counts it as failed unless `condition` holds; returns
    the condition so that a check can guard what depends on it. Only failures are printed:
    `what` may say what was expected or what went wrong."""
    global checked
    checked += 1
    if not condition:
        print("FAIL " + what, flush=True)
        failures.append(what)
    return condition


class Skip(Exception):
    """Raised by a group that cannot run here; its message says why."""


def need(*tools):
    """Skips the group unless every one of the programs is on PATH."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        raise Skip(f"missing {', '.join(missing)} (./setup.sh installs them)")


def parse(parser, groups):
    """The command line, with the group to run as its last argument when there are several."""
    if len(groups) > 1:
        parser.add_argument("group", choices=sorted(groups))
    args = parser.parse_args()
    if len(groups) == 1:
        args.group = next(iter(groups))
    return args


def run(name, group, tools=(), tools_required=False):
    """Runs `group(work)` in a scratch folder removed afterwards, once the tools it needs are
    found: missing ones skip it, or fail it when `tools_required`. A SIGTERM (a test runner
    giving up, say) ends it through its `finally`s. Returns the exit status."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    try:
        need(*tools)
    except Skip as why:
        if tools_required:
            print(f"{name}: {why}")
            return 1
        print(f"skipped: {why}")
        return SKIPPED
    try:
        with tempfile.TemporaryDirectory(prefix=f"vemu-{name.replace(' ', '-')}-") as work:
            group(work)
    except Skip as why:
        print(f"skipped: {why}")
        return SKIPPED
    if failures:
        print(f"{name}: {len(failures)} of {checked} checks failed")
        return 1
    if not checked:
        print(f"{name}: no check was made")
        return 1
    print(f"{name}: all {checked} checks passed")
    return 0

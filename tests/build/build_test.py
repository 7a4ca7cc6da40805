#!/usr/bin/env python3
"""The build options a user may turn off, each configured and built from scratch in a folder of
its own: the programs it keeps build and run, the ones it leaves out are not there, and with
the tests on it still configures.

usage: build_test.py --source DIR --compiler CXX --jobs N GROUP
GROUP: window-only | capture-only
"""

import argparse
import os
import subprocess
import sys

from harness.checks import check, parse, run

PROGRAMS = ("vemu", "vemu-capture")
# What each group turns off, and the programs that remain.
GROUPS_OFF = {
    "window-only": (["VEMU_BUILD_CAPTURE"], ["vemu"]),
    "capture-only": (["VEMU_BUILD_WINDOW"], ["vemu-capture"]),
}


def configure(args, folder, off, tests):
    options = [f"-D{name}=OFF" for name in off]
    options += [f"-DVEMU_BUILD_TESTS={'ON' if tests else 'OFF'}", "-DVEMU_BUILD_BENCH=OFF"]
    # A first configure of an empty folder, as a user's is: nothing cached from another run.
    return subprocess.run(["cmake", "-S", args.source, "-B", folder, "-G", "Ninja",
                           f"-DCMAKE_CXX_COMPILER={args.compiler}", "-DCMAKE_BUILD_TYPE=Debug",
                           "-DVEMU_WERROR=ON", *options], capture_output=True, text=True)


def targets(folder):
    listing = subprocess.run(["ninja", "-C", folder, "-t", "targets", "all"],
                             capture_output=True, text=True).stdout
    return {line.split(":")[0] for line in listing.splitlines()}


def check_options(off, kept, args, work):
    name = " ".join(f"-D{o}=OFF" for o in off)
    with_tests = os.path.join(work, "with-tests")
    r = configure(args, with_tests, off, tests=True)
    check(r.returncode == 0, f"{name} with the tests: configures ({r.stderr[-2000:]})")

    programs = os.path.join(work, "programs")
    r = configure(args, programs, off, tests=False)
    if not check(r.returncode == 0, f"{name} -DVEMU_BUILD_TESTS=OFF: configures "
                 f"({r.stderr[-2000:]})"):
        return
    there = targets(programs)
    for program in PROGRAMS:
        check((program in there) == (program in kept),
              f"{name}: {program} is {'a' if program in there else 'no'} target")
    r = subprocess.run(["cmake", "--build", programs, "-j", str(args.jobs), "--target", *kept],
                       capture_output=True, text=True)
    if not check(r.returncode == 0, f"{name}: {' and '.join(kept)} build "
                 f"({(r.stdout + r.stderr)[-3000:]})"):
        return
    for program in kept:
        version = subprocess.run([os.path.join(programs, program), "--version"],
                                 capture_output=True, text=True, timeout=30)
        check(version.returncode == 0 and version.stdout.startswith(f"{program} "),
              f"{name}: {program} --version says {version.stdout!r} (status "
              f"{version.returncode})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--jobs", type=int, default=2)
    args = parse(parser, GROUPS_OFF)
    off, kept = GROUPS_OFF[args.group]
    return run(f"build {args.group}", lambda work: check_options(off, kept, args, work),
               ["cmake", "ninja"])


if __name__ == "__main__":
    sys.exit(main())

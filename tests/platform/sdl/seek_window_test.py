#!/usr/bin/env python3
"""Goes to moments in the window and checks each against the frame vemu-capture records for it:
vemu --start 46.5 --paused, then Page Down (the next scene's start) and "," (one refresh back).
The message Page Down puts over the picture shows, leaves no trace in a screenshot (F12) taken
while it shows, and goes after about two seconds.

    seek_window_test.py --vemu PATH --capture PATH --reference PATH

Exits 0 when every check passes, 1 on a failure and 77 (skipped) when a tool it needs is missing.
"""

import argparse
import os
import subprocess
import sys
import time

from harness import pictures, x11
from harness.checks import check, parse, run

START = 46.5  # a greeting's one-second wait
# Where the message goes: the picture's lower left corner, well inside this.
MESSAGE_AREA = (0, 140, 240, 200)


def refresh_from(seconds):
    """The first refresh at or after `seconds`, as the player rounds moments: k * 10^9 // 60."""
    ns = round(seconds * 1e9)
    k = ns * 60 // 10**9
    while k * 10**9 // 60 < ns:
        k += 1
    return k


def refresh_seconds(k):
    return (k * 10**9 // 60) / 1e9


def frame_pixels(folder, frames, seconds):
    """The recorded frame on show at `seconds` (a refresh), as rows of colours."""
    frame = pictures.frame_at(frames, seconds)
    return frame["file"], pictures.frame_rows(folder, frame)


def differences(shown, expected):
    return [(x, y) for y in range(pictures.HEIGHT) for x in range(pictures.WIDTH)
            if shown[y][x] != expected[y][x]]


def in_message_area(points):
    left, top, right, bottom = MESSAGE_AREA
    return all(left <= x < right and top <= y < bottom for x, y in points)


def watch(screen, window, expected, timeout):
    """Reads the window back until it shows `expected`: whether it did."""
    shows = pictures.shows(expected)
    return shows(x11.capture_when(screen, window, shows, timeout))


def watch_message(screen, window, candidates, timeout):
    """Reads the window back until it shows one of `candidates` with a message over its corner
    (differences there only): whether it did."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shown = pictures.logical_pixels(x11.capture(screen, window))
        for picture in candidates:
            diff = differences(shown, picture)
            if diff and in_message_area(diff):
                return True
    return False


PAUSED = "VEMU \u2013 paused"  # the title all along: the run starts paused


def paused_window(screen, run, what, timeout=120):
    """The paused program's window, found anew right before acting on it; None (a failed
    check) when it is not there. A seek at the start runs the intro to its moment first, which
    under a sanitizer on a slow machine takes a while."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and run.process.poll() is None:
        window = x11.find_window(screen, PAUSED)
        if window:
            return window
        time.sleep(0.02)
    check(False, f"{what}: the paused window is there (status {run.process.poll()})")
    return None


def greetings_end(reference):
    lines = subprocess.run([reference, "scenes"], capture_output=True, text=True, check=True,
                           timeout=60).stdout.split("\n")
    return float(next(line.split()[1] for line in lines if line.startswith("greetings ")))


def check_seeks(args, folder):
    frames_folder = os.path.join(folder, "frames")
    frames = pictures.recorded_frames(args.capture, frames_folder)
    start = refresh_seconds(refresh_from(START))
    next_scene = refresh_from(greetings_end(args.reference))
    moments = [("--start 46.5", start),
               ("Page Down", refresh_seconds(next_scene)),
               ("','", refresh_seconds(next_scene - 1))]
    expected = {name: frame_pixels(frames_folder, frames, t) for name, t in moments}

    with x11.VirtualScreen() as screen:
        run = screen.run(args.vemu, "--time-of-day", "12:00:00.00", "--start", str(START),
                         "--paused", "--screenshot-dir", folder, cwd=folder)
        for number, (name, moment) in enumerate(moments):
            window = paused_window(screen, run, name)
            if window is None:
                break
            file, pixels = expected[name]
            before = expected[moments[number - 1][0]][1] if number else None
            if number == 1:
                x11.press(screen, window, "Next")
                # The message shows at once, over the picture before while a slow machine is
                # still on its way to the moment; a screenshot now has the picture alone.
                message = watch_message(screen, window, [pixels, before], timeout=10)
                check(message, "Page Down: a message shows over the picture's corner")
                x11.press(screen, window, "F12")
            elif number == 2:
                x11.press(screen, window, "comma")
            # The message, if any, gone after its two seconds; a seek under a sanitizer on a
            # slow machine may take longer than that.
            shown = watch(screen, window, pixels, timeout=120)
            check(shown, f"{name}: the window shows {file}, the frame at {moment:.4f} s")
            if number == 1:
                pictures.check_screenshot(os.path.join(folder, "vemu-0001.png"), pixels,
                                          "F12 with the message on show: the frame alone",
                                          before)
        if window is not None:
            x11.press(screen, window, "Escape")
            run.wait(10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vemu", required=True)
    parser.add_argument("--capture", required=True)
    parser.add_argument("--reference", required=True)
    args = parse(parser, {"seek": check_seeks})
    return run("window seek", lambda work: check_seeks(args, work),
               ["Xvfb", "xwininfo", "convert", "xdotool"])


if __name__ == "__main__":
    sys.exit(main())

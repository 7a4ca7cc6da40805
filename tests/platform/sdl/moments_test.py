#!/usr/bin/env python3
"""Plays the intro in a window with the virtual host's time of day and checks that, at moments
across the whole run, the window shows exactly the frame vemu-capture records for that moment,
and that a screenshot (F12) then is that frame in blocks of 5 x 6.

    moments_test.py --player PATH --capture PATH

The player is vemu with its time of day fixed. Each moment lies in the middle of a still
picture lasting at least half a second, so that reading the window back may take a while. Exits
0 when every check passes, 1 on a failure and 77 (skipped) when a tool it needs is missing.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test as wt  # noqa: E402  (the X server, the window and reading it back)

# Where to look, in period seconds since the intro's start: the notice, a caption of the
# opening titles, a greeting's one-second wait and one of the closing line's pages. The frame
# on screen then is the one vemu-capture recorded covering that moment.
MOMENTS = [("the notice", 3.5), ("an opening caption", 12.2), ("a greeting", 46.5),
           ("the closing line", 62.3)]
# The first picture in the graphics mode (the notice) comes right after the calibration.
MIN_STILL = 0.5


def recorded_frames(capture, folder):
    subprocess.run([capture, "--png-frames", folder], check=True, timeout=120)
    with open(os.path.join(folder, "frames.json")) as manifest:
        return json.load(manifest)


def frame_at(frames, moment):
    return next(f for f in frames if f["start"] <= moment < f["start"] + f["duration"])


def frame_pixels(folder, frame):
    ppm = subprocess.run(["convert", os.path.join(folder, frame["file"]), "ppm:-"],
                         capture_output=True, check=True, timeout=10).stdout
    picture = wt.read_ppm(ppm)
    return [[picture.at(x, y) for x in range(wt.WIDTH)] for y in range(wt.HEIGHT)]


def is_graphics(picture):
    return wt.text_screen_state(picture) not in ("on", "off")


def intro_start(screen, window, run, first_graphics, timeout=10):
    """Where period time 0 falls on this clock: found from when the graphics mode appears,
    between the last capture that showed the text screen and the first that did not."""
    before = run.elapsed()
    deadline = before + timeout
    while run.elapsed() < deadline:
        started = run.elapsed()
        if is_graphics(wt.capture(screen, window)):
            return (before + started) / 2 - first_graphics
        before = started
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--player", required=True)
    parser.add_argument("--capture", required=True)
    args = parser.parse_args()
    # A SIGTERM (from a test runner giving up, say) ends the script through its `finally`s.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    missing = [tool for tool in ("Xvfb", "xwd", "xwininfo", "convert", "xdotool")
               if shutil.which(tool) is None]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return wt.SKIPPED

    with tempfile.TemporaryDirectory() as folder:
        frames = recorded_frames(args.capture, folder)
        graphics = next(f for f in frames if f["start"] > 0.5 and f["duration"] > 1)
        expected = []
        for name, moment in MOMENTS:
            frame = frame_at(frames, moment)
            wt.check(frame["duration"] >= MIN_STILL and
                     frame["start"] + 0.2 <= moment <= frame["start"] + frame["duration"] - 0.2,
                     f"{name}: {moment} s is well inside a still of {frame['duration']:.2f} s")
            expected.append((name, moment, frame, frame_pixels(folder, frame)))

        screen = wt.VirtualScreen()
        screenshots = []
        try:
            screen.start()
            # Screenshots go to VEMU in the pictures directory the environment names.
            run = screen.run(args.player, env={"XDG_PICTURES_DIR": folder})
            if not wt.check(wt.wait_for_window(screen, run.process) is not None,
                            "the window appears"):
                return 1
            window = wt.current_window(screen, run, "the window")
            wt.x_tool(screen, "xdotool", "windowfocus", "--sync", window)
            start = intro_start(screen, window, run, graphics["start"])
            if not wt.check(start is not None, "the graphics mode appears"):
                return 1
            for number, (name, moment, frame, pixels) in enumerate(expected, 1):
                run.sleep_until(start + moment)
                window = wt.current_window(screen, run, name)
                if window is None:
                    break
                # The window first: F12's message over the picture would be read back with it.
                shown = wt.logical_pixels(wt.capture(screen, window))
                wt.x_tool(screen, "xdotool", "key", "F12")
                count, detail = wt.describe_differences(shown, pixels)
                wt.check(count == 0, f"{name} at {moment} s shows {frame['file']}"
                         + (f"; {count} pixels differ:\n{detail}" if count else ""))
                screenshot = os.path.join(folder, "VEMU", f"vemu-{number:04d}.png")
                title = f"VEMU \u2013 saved {screenshot}"
                if wt.check(wt.wait_for_title(screen, window, title) is not None,
                            f"{name}: F12 saves {screenshot}"):
                    screenshots.append((name, frame, pixels, screenshot))
        finally:
            screen.stop()
        for name, frame, pixels, screenshot in screenshots:
            wt.check_screenshot(screenshot, pixels, f"{name}: {screenshot} is {frame['file']}")
    if wt.failures:
        print(f"{len(wt.failures)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

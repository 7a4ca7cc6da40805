#!/usr/bin/env python3
"""The player in its window, as a user meets it, on a private virtual X server: the help over
the picture and the mark of the speed and the loop, read back from the window and absent from
both screenshots; a click, a double-click and the wheel; and a key held while the window opens.

    player_test.py --vemu PATH [--sanitize=address,...] GROUP   (overlays, mouse, held-key)

Exits 0 when every check passes, 1 on a failure and 77 (skipped) when a tool it needs is
missing.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness import pictures, x11
from harness.checks import check, parse, run

# The overlays' own colours, which the picture's 16 never are: the text's warm white and the
# panels' amber edge.
TEXT = (0xF4, 0xE9, 0xC8)
EDGE = (0xE8, 0xA3, 0x3A)
# Shown, the help's text covers thousands of pixels in the window's middle.
HELP_TEXT_PIXELS = 2000
PLAYING = "VEMU"
PAUSED = "VEMU \u2013 paused"


def count(picture, colour, box):
    """How many pixels of `colour` the box (fractions of the picture: left, top, right, bottom)
    holds."""
    left, top = int(box[0] * picture.width), int(box[1] * picture.height)
    right, bottom = int(box[2] * picture.width), int(box[3] * picture.height)
    found = 0
    for y in range(top, bottom):
        row = picture.data[(y * picture.width + left) * 3:(y * picture.width + right) * 3]
        found += sum(1 for i in range(0, len(row), 3) if tuple(row[i:i + 3]) == colour)
    return found


MIDDLE = (0.25, 0.25, 0.75, 0.75)
UPPER_RIGHT = (0.75, 0.0, 1.0, 0.15)
WHOLE = (0.0, 0.0, 1.0, 1.0)


def wait_for(screen, window, holds, timeout=5):
    """The window once `holds` is true of it, or None when it never is."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shown = x11.capture(screen, window)
        if holds(shown):
            return shown
        time.sleep(0.03)
    return None


def png_picture(path):
    converted = subprocess.run(["convert", path, "ppm:-"], capture_output=True, timeout=30)
    return pictures.read_ppm(converted.stdout)


def new_screenshot(screen, window, folder, before, timeout=5):
    """The path of the screenshot saved since `before` (the names there then), once the title
    tells it is saved whole."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        made = sorted(set(os.listdir(folder)) - before) if os.path.isdir(folder) else []
        if made:
            path = os.path.join(folder, made[0])
            if x11.window_title(screen, window).endswith("saved " + path):
                return path
        time.sleep(0.03)
    return None


def screenshots(screen, window, folder, what):
    """F12 and Shift+F12 now: the two pictures saved, or None for one that is not."""
    shots = []
    for key in ("F12", "shift+F12"):
        before = set(os.listdir(folder)) if os.path.isdir(folder) else set()
        x11.press(screen, window, key)
        path = new_screenshot(screen, window, folder, before)
        check(path is not None, f"{what}: {key} saves a screenshot")
        shots.append(png_picture(path) if path else None)
    return shots


def check_not_in_screenshots(screen, window, folder, what):
    exact, shown = screenshots(screen, window, folder, what)
    for name, shot in (("F12", exact), ("Shift+F12", shown)):
        if shot is not None:
            overlay = count(shot, TEXT, WHOLE) + count(shot, EDGE, WHOLE)
            check(overlay == 0, f"{what}: not in the {name} screenshot ({overlay} pixels)")
    return exact


def run_overlays(args):
    """"?" shows the table's keys in the middle of the picture until any key, which does
    nothing else; "]" and L put a mark in the upper right corner until the speed is 1x and loop
    is off. Neither is in an F12 or Shift+F12 screenshot."""
    for managed in (False, True):
        name = "openbox" if managed else "bare"
        screen = x11.VirtualScreen(window_manager=managed)
        folder = tempfile.mkdtemp()
        try:
            screen.start()
            run = screen.run(args.vemu, "--paused", "--start", "30", "--screenshot-dir", folder)
            window = x11.wait_for_window(screen, run.process, PAUSED)
            if not check(window is not None, f"{name}: the window appears, paused"):
                continue
            x11.press(screen, window, "question")
            shown = wait_for(screen, window, lambda p: count(p, TEXT, MIDDLE) > HELP_TEXT_PIXELS)
            check(shown is not None, f"{name}: ? shows the keys over the middle of the picture")
            exact_with_help = check_not_in_screenshots(screen, window, folder, f"{name}: the help")
            check(x11.capture(screen, window) is not None and
                     count(x11.capture(screen, window), TEXT, MIDDLE) > HELP_TEXT_PIXELS,
                     f"{name}: the help stays while F12 and Shift+F12 are pressed")
            x11.press(screen, window, "x")
            gone = wait_for(screen, window, lambda p: count(p, TEXT, MIDDLE) == 0)
            check(gone is not None, f"{name}: any key takes the help away")
            check(x11.window_title(screen, window).startswith(PAUSED),
                     f"{name}: that key does nothing else (still paused)")
            exact, _ = screenshots(screen, window, folder, f"{name}: without the help")
            check(exact is not None and exact_with_help is not None and
                     exact.data == exact_with_help.data,
                     f"{name}: F12 saves the same picture with the help shown and without")
            for key, holds, what in (
                    ("bracketright", lambda p: count(p, EDGE, UPPER_RIGHT) > 0,
                     "] (2x) puts a mark in the upper right corner"),
                    ("bracketleft", lambda p: count(p, EDGE, UPPER_RIGHT) == 0,
                     "[ back at 1x takes it away"),
                    ("l", lambda p: count(p, EDGE, UPPER_RIGHT) > 0, "L (loop on) puts it back")):
                x11.press(screen, window, key)
                check(wait_for(screen, window, holds) is not None, f"{name}: {what}")
            check_not_in_screenshots(screen, window, folder, f"{name}: the mark")
            x11.press(screen, window, "Escape")
            check(run.wait(timeout=10) == 0, f"{name}: Esc quits with status 0")
        finally:
            screen.stop()
            shutil.rmtree(folder, ignore_errors=True)


class FullscreenToggles(x11.FullscreenRequests):
    """The window's requests to toggle fullscreen, as a key or a double-click asks."""

    ADD = 2  # _NET_WM_STATE_TOGGLE


def click(screen, window, x, y, repeat=1):
    x11.x_tool(screen, "xdotool", "mousemove", "--window", window, str(x), str(y), "click",
              "--repeat", str(repeat), "--delay", "60", "1")


def click_that_focuses_while_busy(screen, process, window, x, y):
    """A click that focuses the window, read by the program together with the focus, as a
    program held up by a busy machine reads them: it is stopped meanwhile."""
    root = re.search(r"Window id: (0x[0-9a-f]+)", x11.x_tool(screen, "xwininfo", "-root").stdout)
    os.kill(process.pid, signal.SIGSTOP)
    try:
        x11.x_tool(screen, "xdotool", "windowfocus", str(int(root.group(1), 16)))
        x11.x_tool(screen, "xdotool", "mousemove", "--window", window, str(x), str(y),
                   "windowfocus", window, "click", "1")
    finally:
        os.kill(process.pid, signal.SIGCONT)


def upper_part(picture):
    """The picture above the messages' corner, as bytes."""
    return picture.data[:picture.width * 3 * (picture.height * 3 // 4)]


def run_mouse(args):
    """A click pauses and one more resumes; a double-click asks for fullscreen and leaves the
    pause as it was; a notch of the wheel goes a second on, which Left takes back to the very
    same picture."""
    screen = x11.VirtualScreen()
    try:
        screen.start()
        requests = FullscreenToggles(screen)
        try:
            run = screen.run(args.vemu, "--start", "30")
            window = x11.wait_for_window(screen, run.process, PLAYING)
            if not check(window is not None, "the window appears, playing"):
                return
            # Each click far from the last, so that none pairs with it as a double-click. The
            # run seeks to its start first, which a sanitized build on a busy machine takes
            # seconds to do: the titles are waited for that long.
            click_that_focuses_while_busy(screen, run.process, window, 100, 100)
            check(x11.wait_for_title(screen, window, PAUSED, timeout=SEEKING) is not None,
                  "a click pauses, the one that focuses the window on a busy machine too")
            click(screen, window, 500, 400)
            check(x11.wait_for_title(screen, window, PLAYING, timeout=SEEKING) is not None,
                  "another click resumes")
            check(not requests.asked_by(window, timeout=0.3),
                     "single clicks ask for no fullscreen")
            click(screen, window, 300, 200, repeat=2)
            check(requests.asked_by(window, timeout=5), "a double-click asks for fullscreen")
            check(x11.wait_for_title(screen, window, PLAYING, timeout=SEEKING) is not None,
                  "and leaves the intro playing")
            x11.press(screen, window, "Escape")
            check(run.wait(timeout=10) == 0, "Esc quits")
            # Paused at a refresh, where the wheel and the arrows go by whole seconds.
            run = screen.run(args.vemu, "--paused", "--start", "30")
            window = x11.wait_for_window(screen, run.process, PAUSED)
            if not check(window is not None, "the window appears, paused"):
                return
            x11.x_tool(screen, "xdotool", "mousemove", "--window", window, "400", "300")
            still = x11.capture(screen, window)
            x11.x_tool(screen, "xdotool", "click", "4")
            on = wait_for(screen, window, lambda p: upper_part(p) != upper_part(still))
            check(on is not None, "a notch of the wheel up goes on")
            x11.press(screen, window, "Left")
            back = wait_for(screen, window, lambda p: upper_part(p) == upper_part(still))
            check(back is not None, "Left comes back to the same picture: the wheel went a "
                     "second on")
            x11.x_tool(screen, "xdotool", "click", "5")
            check(wait_for(screen, window, lambda p: upper_part(p) != upper_part(still))
                     is not None, "a notch of the wheel down goes back")
            x11.press(screen, window, "Right")
            check(wait_for(screen, window, lambda p: upper_part(p) == upper_part(still))
                     is not None, "Right comes back to the same picture: it went a second back")
        finally:
            requests.close()
    finally:
        screen.stop()


def run_held_key(args):
    """Q held down while the window opens does nothing, with or without a window manager,
    however often the server repeats it, until it is released; pressed again, it quits."""
    for managed in (False, True):
        name = "openbox" if managed else "bare"
        screen = x11.VirtualScreen(window_manager=managed)
        try:
            screen.start()
            # The server repeats a held key to the window with the keyboard, soon and often.
            x11.x_tool(screen, "xset", "r", "rate", str(REPEAT_DELAY_MS), "50")
            x11.x_tool(screen, "xdotool", "keydown", "q")
            run = screen.run(args.vemu)
            window = x11.wait_for_window(screen, run.process, PLAYING)
            if not check(window is not None, f"{name}: the window appears with Q held"):
                x11.x_tool(screen, "xdotool", "keyup", "q")
                continue
            x11.x_tool(screen, "xdotool", "windowfocus", "--sync", window)
            # Long enough for many of Q's repeats to reach the window, and a P after them: once
            # it has paused, every Q before it has been handled. (Were the repeats slower, the
            # check would pass without them, never fail.)
            time.sleep(10 * REPEAT_DELAY_MS / 1000)
            x11.x_tool(screen, "xdotool", "key", "p")
            check(x11.wait_for_title(screen, window, PAUSED, timeout=10) is not None,
                     f"{name}: P pauses while Q is held")
            check(run.process.poll() is None,
                     f"{name}: Q held since before the window did nothing "
                     f"(status {run.process.poll()})")
            x11.x_tool(screen, "xdotool", "keyup", "q")
            x11.press(screen, window, "q")
            check(run.wait(timeout=10) == 0, f"{name}: released and pressed, Q quits")
        finally:
            x11.x_tool(screen, "xdotool", "keyup", "q") if screen.process else None
            screen.stop()


REPEAT_DELAY_MS = 50
# How long a title may take to follow a click while the run still seeks to its start.
SEEKING = 30

GROUPS = {"overlays": run_overlays, "mouse": run_mouse, "held-key": run_held_key}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vemu", required=True)
    parser.add_argument("--sanitize", default="", help="the sanitizers vemu was built with")
    args = parse(parser, GROUPS)
    x11.sanitized(args.sanitize)
    tools = ("Xvfb", "xwininfo", "convert", "xdotool", "xset", "openbox", "xprop")
    return run(f"player {args.group}", lambda work: GROUPS[args.group](args), tools)


if __name__ == "__main__":
    sys.exit(main())

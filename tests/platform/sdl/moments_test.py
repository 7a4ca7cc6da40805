#!/usr/bin/env python3
"""Plays the intro in a window with the virtual host's time of day and checks that, at moments
across the whole run, the window shows exactly the frame vemu-capture records for that moment,
and that a screenshot (F12) then is that frame in blocks of 5 x 6. At the last moment C turns on
the crt look: the window then shows the reference tool's crt render of that frame at its size,
Shift+F12 saves exactly that, and C turns the sharp pixels back.

    moments_test.py --vemu PATH --capture PATH --reference PATH

vemu plays at the virtual host's time of day in sharp pixels, started paused: Space sets it
going, so that the intro's start on this script's clock is known without sampling the window.
At each moment Space pauses it again, and the window and F12 are read while it stands still,
however slowly; Space plays on, and the time it stood still is added to the clock. Each moment
lies in the middle of a still picture lasting at least half a second, room for the keys' own
delays. Exits 0 when every check passes, 1 on a failure and 77 (skipped) when a tool it needs is missing.
"""

import argparse
import os
import subprocess
import sys
import time

from harness import pictures, x11
from harness.checks import check, parse, run

# Where to look, in period seconds since the intro's start: the notice, a caption of the
# opening titles, a greeting's one-second wait and one of the closing line's pages. The frame
# on screen then is the one vemu-capture recorded covering that moment.
MOMENTS = [("the notice", 3.5), ("an opening caption", 12.2), ("a greeting", 46.5),
           ("the closing line", 62.3)]
# The first picture in the graphics mode (the notice) comes right after the calibration.
MIN_STILL = 0.5


def crt_place(width, height):
    """Where the crt look puts the picture: 4:3, centred, a whole number of rows a line."""
    h = min(height, (3 * width + 2) // 4) // 200 * 200
    w = h * 4 // 3
    return (width - w) // 2, (height - h) // 2, w, h


def crt_window(reference, pixels, width, height):
    """The window's RGB bytes in the crt look: black, and the picture rendered by the reference
    tool in its place."""
    number = {c: i for i, c in enumerate(pictures.STANDARD_PALETTE)}
    x0, y0, w, h = crt_place(width, height)
    inside = pictures.crt_look(reference, [[number[c] for c in row] for row in pixels], w, h)
    image = bytearray(width * height * 3)
    for y in range(h):
        start = ((y0 + y) * width + x0) * 3
        image[start:start + w * 3] = inside[y * w * 3:(y + 1) * w * 3]
    return bytes(image)


def differing_pixels(a, b):
    return sum(a[i:i + 3] != b[i:i + 3] for i in range(0, min(len(a), len(b)), 3))


def check_crt(screen, window, folder, reference, name, pixels):
    """Paused at a moment: the crt look, its screenshot and the way back to sharp pixels."""
    x11.press(screen, window, "c")
    check(x11.wait_for_title_with(screen, window, "look: crt") is not None,
             f"{name}: C tells of the crt look")
    shown = x11.capture(screen, window)
    expected = crt_window(reference, pixels, shown.width, shown.height)
    # The message that tells of the look shows over the picture for a while: wait for it to go.
    shown = x11.capture_when(screen, window, lambda c: differing_pixels(c.data, expected) == 0)
    count = differing_pixels(shown.data, expected)
    check(count == 0, f"{name}: the window in the crt look at {shown.width} x {shown.height} is "
             f"the reference render ({count} pixels differ)")
    shots = os.path.join(folder, "VEMU")
    before = set(os.listdir(shots))
    x11.press(screen, window, "shift+F12")
    title = x11.wait_for_title_with(screen, window, "saved ")
    saved = set(os.listdir(shots)) - before
    if check(title is not None and len(saved) == 1, f"{name}: Shift+F12 saves a file"):
        path = os.path.join(shots, saved.pop())
        size = subprocess.run(["identify", "-format", "%w %h %[channels]", path],
                              capture_output=True, text=True, check=True).stdout.split()
        check(size[:2] == [str(shown.width), str(shown.height)] and size[2].startswith("srgb"),
                 f"{name}: Shift+F12 saves RGB at the window's size ({size})")
        rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        check(rgb == expected, f"{name}: Shift+F12 saves what the window shows")
    x11.press(screen, window, "c")
    check(x11.wait_for_title_with(screen, window, "look: sharp") is not None,
             f"{name}: C again tells of sharp pixels")
    sharp = x11.capture_when(screen, window, pictures.shows(pixels))
    count, detail = pictures.describe_differences(pictures.logical_pixels(sharp), pixels)
    check(count == 0, f"{name}: back in sharp pixels the window shows the frame"
             + (f"; {count} pixels differ:\n{detail}" if count else ""))


def toggle_pause(screen, window, paused):
    """Presses Space and returns this script's time once it is sent, then waits until the title
    tells that the intro is paused (or plays on); None when it never does."""
    x11.x_tool(screen, "xdotool", "key", "space")
    sent = time.monotonic()
    deadline = sent + 10
    while time.monotonic() < deadline:
        if ("paused" in x11.window_title(screen, window)) == paused:
            return sent
        time.sleep(0.02)
    return None


def expected_frames(capture, folder):
    """For each moment, the frame vemu-capture records covering it, and its pixels."""
    frames = pictures.recorded_frames(capture, folder)
    expected = []
    for name, moment in MOMENTS:
        frame = pictures.frame_at(frames, moment)
        check(frame["duration"] >= MIN_STILL and
              frame["start"] + 0.2 <= moment <= frame["start"] + frame["duration"] - 0.2,
              f"{name}: {moment} s is well inside a still of {frame['duration']:.2f} s")
        expected.append((name, moment, frame, pictures.frame_rows(folder, frame)))
    return expected


def play_to_moments(args, screen, folder, expected):
    """Plays the intro, pausing at each moment to read the window and save a screenshot: the
    screenshots saved, to be read once the program has ended."""
    screenshots = []
    # Screenshots go to VEMU in the pictures directory the environment names.
    run = screen.run(args.vemu, "--paused", "--look", "sharp", "--time-of-day", "12:00:00.00",
                     env={"XDG_PICTURES_DIR": folder})
    window = x11.wait_for_window(screen, run.process, "VEMU \u2013 paused")
    if not check(window is not None, "the window appears, paused"):
        return screenshots
    x11.x_tool(screen, "xdotool", "windowfocus", "--sync", window)
    # Period time 0 on this script's clock, moved on by each time the intro stood still.
    start = toggle_pause(screen, window, paused=False)
    if not check(start is not None, "Space sets the intro going"):
        return screenshots
    for number, (name, moment, frame, pixels) in enumerate(expected, 1):
        time.sleep(max(0.0, start + moment - time.monotonic()))
        window = x11.current_window(screen, run, name)
        if window is None:
            break
        paused_at = toggle_pause(screen, window, paused=True)
        if not check(paused_at is not None, f"{name}: Space pauses"):
            break
        # The message that tells of the pause shows over the picture for a while.
        shown = pictures.logical_pixels(x11.capture_when(screen, window, pictures.shows(pixels),
                                                     timeout=10))
        x11.x_tool(screen, "xdotool", "key", "F12")
        count, detail = pictures.describe_differences(shown, pixels)
        check(count == 0, f"{name} at {moment} s shows {frame['file']}"
              + (f"; {count} pixels differ:\n{detail}" if count else ""))
        screenshot = os.path.join(folder, "VEMU", f"vemu-{number:04d}.png")
        title = f"VEMU \u2013 paused \u2013 saved {screenshot}"
        if check(x11.wait_for_title(screen, window, title) is not None,
                 f"{name}: F12 saves {screenshot}"):
            screenshots.append((name, frame, pixels, screenshot))
        if number == len(expected):
            check_crt(screen, window, folder, args.reference, name, pixels)
            break
        played_on = toggle_pause(screen, window, paused=False)
        if not check(played_on is not None, f"{name}: Space plays on"):
            break
        start += played_on - paused_at
    return screenshots


def check_moments(args, folder):
    expected = expected_frames(args.capture, folder)
    with x11.VirtualScreen() as screen:
        screenshots = play_to_moments(args, screen, folder, expected)
    for name, frame, pixels, screenshot in screenshots:
        pictures.check_screenshot(screenshot, pixels, f"{name}: {screenshot} is {frame['file']}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vemu", required=True)
    parser.add_argument("--capture", required=True)
    parser.add_argument("--reference", required=True)
    args = parse(parser, {"moments": check_moments})
    return run("window moments", lambda work: check_moments(args, work),
               ["Xvfb", "xwininfo", "convert", "identify", "xdotool"])


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""vemu-capture as a user runs it: its outputs read back with tools of their own (gifsicle,
pngcheck, ImageMagick, Python's json), its command line, its failures and interruptions.

usage: capture_test.py --capture BIN --golden DIR --reference BIN GROUP
GROUP: outputs | scaled | look | repeat | cli | stop | paths | flash | poster | transcript | range | empty | permissions |
       reasons
"""
import argparse
import json
import math
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
from decimal import Decimal
from fractions import Fraction

from harness import pictures
from harness.checks import check, parse, run
from harness.pictures import STANDARD_PALETTE as STANDARD, png_chunks, rgb_pixels
from harness.terminal import on_terminal

SCENES = ["start-up", "opening-titles", "proverbs-and-banner", "bouncing-ball", "closing-bursts",
          "computer-and-figure", "greetings", "rotating-cube", "credits-and-closing-line"]
TOOLS = ["gifsicle", "pngcheck", "identify", "convert", "compare"]

def capture(args, cwd, **kw):
    return subprocess.run([CAPTURE] + args, cwd=cwd, capture_output=True, **kw)


def capture_ok(args, cwd):
    r = capture(args, cwd)
    if r.returncode != 0:
        sys.exit(f"vemu-capture {' '.join(args)} failed with {r.returncode}: {r.stderr.decode()}")
    return r


# ---- independent readers -------------------------------------------------------------------

def color_numbers(path):
    """Colour numbers of an image over the standard palette, through its RGB pixels."""
    rgb = rgb_pixels(path)
    index = {c: i for i, c in enumerate(STANDARD)}
    return bytes(index[tuple(rgb[i:i + 3])] for i in range(0, len(rgb), 3))


def image_size(path):
    out = subprocess.run(["identify", "-format", "%w %h\n", path], check=True,
                         capture_output=True, text=True).stdout.split("\n")[0]
    return tuple(int(v) for v in out.split())


def gif_info(path):
    out = subprocess.run(["gifsicle", "--info", "--color-info", path], check=True,
                         capture_output=True, text=True).stdout
    size = tuple(int(v) for v in re.search(r"logical screen (\d+)x(\d+)", out).groups())
    colors = [tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
              for _, h in sorted((int(n), h) for n, h in re.findall(r"(\d+): #([0-9A-F]{6})", out))]
    delays = [round(Decimal(d) * 100) for d in re.findall(r"delay ([0-9.]+)s", out)]
    images = int(re.search(r"(\d+) images?", out).group(1))
    return {"size": size, "colors": colors, "delays": delays, "images": images,
            "loops": "loop forever" in out}


def gif_frames(path, numbers, into):
    """Frames of the GIF by number, each a whole picture as gifsicle unoptimizes them."""
    where = tempfile.mkdtemp(dir=into)
    subprocess.run(["gifsicle", "-U", "--explode", path] + [f"#{n}" for n in numbers] +
                   ["-o", os.path.join(where, "frame")], check=True)
    # gifsicle names them frame.NNN, by frame number with as many digits as the count needs.
    files = sorted(os.listdir(where), key=lambda name: int(name.split(".")[1]))
    check(len(files) == len(numbers), f"gifsicle gave {len(files)} frames of {len(numbers)}")
    return {n: os.path.join(where, f) for n, f in zip(numbers, files)}


def same_pixels(a, b):
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return r.returncode == 0


def pngcheck_all(paths):
    r = subprocess.run(["pngcheck", "-q"] + paths, capture_output=True, text=True)
    return r.returncode == 0, r.stdout + r.stderr


def seconds(text_or_number):
    return Decimal(str(text_or_number))


def centis(t):
    """Seconds to hundredths, halves up."""
    return int((t * 100 + Decimal("0.5")).to_integral_value(rounding="ROUND_FLOOR"))


def load(path):
    with open(path) as f:
        return json.load(f)


# ---- groups --------------------------------------------------------------------------------

def check_scenes(pages_dir):
    scenes = load(os.path.join(pages_dir, "scenes.json"))
    check([s["scene"] for s in scenes] == SCENES, f"scene order {[s['scene'] for s in scenes]}")
    times = [seconds(s["time"]) for s in scenes]
    check(all(a < b for a, b in zip(times, times[1:])), f"scene times not increasing: {times}")
    for s in scenes:
        check(0 <= s["activePage"] <= 7 and 0 <= s["visiblePage"] <= 7, f"pages of {s}")
        check(1 <= s["cursorRow"] <= 25 and 1 <= s["cursorColumn"] <= 41, f"cursor of {s}")
        check(0 <= s["foregroundColor"] <= 15 and 0 <= s["penColor"] <= 15, f"colours of {s}")
    check(scenes[0]["visiblePage"] == 0 and scenes[0]["activePage"] == 0, "start-up on page 0")
    check(scenes[-1]["visiblePage"] == 7 and scenes[-1]["activePage"] == 0,
          f"the closing line shows page 7 and draws on 0: {scenes[-1]}")
    pngs = []
    for n, name in enumerate(SCENES):
        for k in range(8):
            path = os.path.join(pages_dir, f"{n:02d}-{name}", f"page-{k}.png")
            if check(os.path.isfile(path), f"missing {path}"):
                pngs.append(path)
    ok, report = pngcheck_all(pngs)
    check(ok, f"pngcheck on the scene pages: {report}")
    for path in pngs[::9]:
        info, palette = png_chunks(path)
        check(info[:4] == (320, 200, 4, 3), f"{path}: not a 320x200 4-bit indexed PNG: {info}")
        check(palette == STANDARD, f"{path}: palette {palette}")
    # The end of the program leaves the pages the whole-intro tests keep as golden images.
    last = os.path.join(pages_dir, f"08-{SCENES[-1]}")
    for k in range(1, 8):
        golden = os.path.join(GOLDEN, f"end-page{k}.png")
        check(same_pixels(os.path.join(last, f"page-{k}.png"), golden),
              f"last scene's page {k} differs from {golden}")
    return times


def check_stills(stills_dir, scene_times):
    stills = load(os.path.join(stills_dir, "stills.json"))
    check(len(stills) > 0, "no stills")
    check([s["index"] for s in stills] == list(range(1, len(stills) + 1)),
          "still indexes are not 1, 2, 3, ...")
    files = [os.path.join(stills_dir, f"wait-{s['index']:05d}.png") for s in stills]
    check(all(os.path.isfile(f) for f in files), "a still's picture is missing")
    check(sorted(os.listdir(stills_dir)) == sorted([os.path.basename(f) for f in files] +
                                                   ["stills.json"]), "stray files in stills")
    ok, report = pngcheck_all(files)
    check(ok, f"pngcheck on the stills: {report}")
    order = {name: i for i, name in enumerate(SCENES)}
    for s in stills:
        limit, iterations = s["limit"], s["iterations"]
        check(iterations == (int(limit) if limit >= 1 else 0), f"iterations of {s}")
        scene = order.get(s["scene"])
        if not check(scene is not None, f"unknown scene in {s}"):
            continue
        t = seconds(s["time"])
        begin = scene_times[scene - 1] if scene else Decimal(0)
        check(begin <= t <= scene_times[scene], f"{s} lies outside its scene")
    check([order[s["scene"]] for s in stills] == sorted(order[s["scene"]] for s in stills),
          "stills out of scene order")
    check(stills[0]["scene"] == "start-up" and stills[0]["iterations"] > 0,
          f"the first wait is the start-up's notice: {stills[0]}")
    check(any(color_numbers(files[0])), "the first still (the notice) is blank")
    info, palette = png_chunks(files[0])
    check(info[:4] == (320, 200, 4, 3) and palette == STANDARD, f"still format {info}")


def check_frames(frames_dir, end, size):
    frames = load(os.path.join(frames_dir, "frames.json"))
    check([f["index"] for f in frames] == list(range(1, len(frames) + 1)), "frame indexes")
    check(all(f["file"] == f"frame-{f['index']:05d}.png" for f in frames), "frame file names")
    check(all(os.path.isfile(os.path.join(frames_dir, f["file"])) for f in frames),
          "a frame's picture is missing")
    starts = [seconds(f["start"]) for f in frames]
    durations = [seconds(f["duration"]) for f in frames]
    check(starts[0] == 0, "the first frame starts at 0")
    check(all(d > 0 for d in durations), "a frame without duration")
    check(all(s + d == n for s, d, n in zip(starts, durations, starts[1:])), "frames overlap")
    check(starts[-1] + durations[-1] == end, "frames do not end with the program")
    paths = [os.path.join(frames_dir, f["file"]) for f in frames]
    ok, report = pngcheck_all(paths)
    check(ok, f"pngcheck on the frames: {report}")
    for path in paths[:: max(1, len(paths) // 5)]:
        check(image_size(path) == size, f"{path} is not {size}")
    # Consecutive frames differ: identical refreshes are merged.
    for a, b in zip(paths[100:110], paths[101:111]):
        check(not same_pixels(a, b), f"{a} and {b} are the same picture")
    return frames, paths


def expected_gif_delays(frames, end):
    """Each frame's start and end rounded to hundredths on the run's clock; frames that round
    to no time are never seen."""
    bounds = [centis(seconds(f["start"])) for f in frames] + [centis(end)]
    return [b - a for a, b in zip(bounds, bounds[1:]) if b > a]


def check_gif(gif, frames, frame_paths, end, size, work):
    info = gif_info(gif)
    check(info["size"] == size, f"GIF size {info['size']}")
    check(info["colors"] == STANDARD, f"GIF palette {info['colors']}")
    check(info["loops"], "the GIF does not loop")
    check(sum(info["delays"]) == centis(end),
          f"GIF lasts {sum(info['delays'])} hundredths, the intro {end} s")
    check(info["delays"] == expected_gif_delays(frames, end), "GIF delays differ from the frames'")
    check(info["images"] == len(info["delays"]), "images and delays")
    # Frame by frame the GIF shows what the PNG frames show.
    if check(info["images"] == len(frame_paths), "GIF frames and PNG frames differ in number"):
        numbers = sorted(set(range(0, len(frame_paths), max(1, len(frame_paths) // 12))) |
                         {len(frame_paths) - 1})
        for n, picture in gif_frames(gif, numbers, work).items():
            check(same_pixels(picture, frame_paths[n]),
                  f"GIF frame {n} differs from {frame_paths[n]}")


def run_raw(args, cwd, frames_wanted, frame_bytes):
    """Runs a capture with --raw - and reads the video from the pipe as ffmpeg would: the
    number of frames, and the frames asked for by number and the last one."""
    p = subprocess.Popen([CAPTURE, "--raw", "-"] + args, cwd=cwd, stdout=subprocess.PIPE)
    kept, count, last = {}, 0, None
    while True:
        frame = p.stdout.read(frame_bytes)
        if not frame:
            break
        check(len(frame) == frame_bytes, "the raw video ends inside a frame")
        if count in frames_wanted:
            kept[count] = frame
        count, last = count + 1, frame
    check(p.wait() == 0, f"raw capture {args} failed")
    if last is not None:
        kept[count - 1] = last
    return count, kept


def read_raw_file(path, frames_wanted, frame_bytes):
    """The number of frames in a raw video file, and the frames asked for and the last one."""
    size = os.path.getsize(path)
    check(size % frame_bytes == 0, f"{path} ends inside a frame")
    count = size // frame_bytes
    kept = {}
    with open(path, "rb") as f:
        for k in sorted(n for n in frames_wanted | {count - 1} if 0 <= n < count):
            f.seek(k * frame_bytes)
            kept[k] = f.read(frame_bytes)
    return count, kept


def check_raw(count, kept, frames, frame_paths, end, size, rate=60):
    expected = int(end * rate) + 1  # a refresh at 0 and at every boundary up to the end
    check(count == expected, f"{count} raw frames, expected {expected}")
    starts = [Fraction(str(f["start"])) for f in frames]
    for k, frame in kept.items():
        t = Fraction(k * 10**9 // rate, 10**9)
        shown = max(i for i, s in enumerate(starts) if s <= t)
        check(frame == rgb_pixels(frame_paths[shown]),
              f"raw frame {k} differs from {frame_paths[shown]}")


def raw_samples(end, rate=60):
    count = int(end * rate) + 1
    return {0, count // 3, count // 2}


def check_font_sheet(path):
    check(image_size(path) == (128, 128), "font sheet size")
    ok, report = pngcheck_all([path])
    check(ok, f"pngcheck on the font sheet: {report}")
    info, palette = png_chunks(path)
    check(info[:4] == (128, 128, 4, 3) and palette == STANDARD, f"font sheet format {info}")
    pixels = color_numbers(path)
    check(set(pixels) == {0, 15}, "font sheet colours are not 0 and 15")

    def cell(code):
        left, top = code % 16 * 8, code // 16 * 8
        return [pixels[(top + y) * 128 + left:(top + y) * 128 + left + 8] for y in range(8)]

    check(all(c == 0 for row in cell(0) for c in row), "code 0 is not blank")
    check(all(c == 15 for row in cell(219) for c in row), "code 219 is not a full block")
    check(any(c for row in cell(ord("A")) for c in row), "no 'A' where code 65 belongs")
    check(cell(ord("A")) != cell(ord("B")), "'A' and 'B' look the same")


def group_outputs(work):
    # The raw video goes to a pipe here; see group_scaled for a raw file.
    count, kept = run_raw(["--gif", "intro.gif", "--png-frames", "frames", "--stills", "stills",
                           "--scene-pages", "pages", "--font-sheet", "font.png"], work,
                          {0, 997, 1994, 2991}, 320 * 200 * 3)
    check(sorted(os.listdir(work)) == ["font.png", "frames", "intro.gif", "pages", "stills"],
          f"work directory holds {sorted(os.listdir(work))}")
    scene_times = check_scenes(os.path.join(work, "pages"))
    end = scene_times[-1]  # the last scene ends the program
    check_stills(os.path.join(work, "stills"), scene_times)
    frames, paths = check_frames(os.path.join(work, "frames"), end, (320, 200))
    check_gif(os.path.join(work, "intro.gif"), frames, paths, end, (320, 200), work)
    check_raw(count, kept, frames, paths, end, (320, 200))
    check_font_sheet(os.path.join(work, "font.png"))


def check_five_by_six(small_path, large_path, what):
    """The large image shows every pixel of the small one as an exact block of 5 x 6, with the
    16 colours as its palette: what vemu saves as a screenshot."""
    info, palette = png_chunks(large_path)
    if not check(info[:4] == (1600, 1200, 4, 3) and palette == STANDARD,
                 f"{what}: {info} is not 1600 x 1200 in 16 indexed colours"):
        return
    wrong = pictures.first_unlike_row(rgb_pixels(large_path), 1600, 1200,
                                      picture_rows(rgb_pixels(small_path), 320), 5,
                                      lambda y: y // 6)
    check(wrong is None, f"{what}: row {wrong} is not picture row {(wrong or 0) // 6} in "
          "blocks of 5")


def picture_rows(rgb, width):
    """RGB bytes as rows of `width` (r, g, b)."""
    pixels = [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]
    return [pixels[i:i + width] for i in range(0, len(pixels), width)]


def group_scaled(work):
    capture_ok(["--png-frames", "plain", "--scene-pages", "pages", "--stills", "plain-stills"],
               work)
    end = check_scenes(os.path.join(work, "pages"))[-1]
    big = ["--scale", "2", "--aspect"]
    capture_ok(big + ["--gif", "big.gif", "--png-frames", "big"], work)
    frames, paths = check_frames(os.path.join(work, "big"), end, (640, 480))
    check_gif(os.path.join(work, "big.gif"), frames, paths, end, (640, 480), work)
    plain = load(os.path.join(work, "plain", "frames.json"))
    check(plain == frames, "scaling changed the frames' timing")
    # Every pixel twice across; 480 rows, each showing the picture row under its centre.
    for n in (len(paths) // 4, len(paths) // 2, len(paths) - 1):
        small = picture_rows(rgb_pixels(os.path.join(work, "plain", frames[n]["file"])), 320)
        source = lambda y: (2 * y + 1) * 200 // (2 * 480)  # noqa: E731
        wrong = pictures.first_unlike_row(rgb_pixels(paths[n]), 640, 480, small, 2, source)
        check(wrong is None, f"frame {n}, row {wrong} does not show picture row "
              f"{source(wrong or 0)}")
    # Another refresh rate, with the raw video as a file: one frame per refresh.
    rate = 5
    capture_ok(big + ["--refresh-hz", str(rate), "--raw", "slow.rgb", "--gif", "slow.gif",
                      "--png-frames", "slow"], work)
    frames, paths = check_frames(os.path.join(work, "slow"), end, (640, 480))
    check_gif(os.path.join(work, "slow.gif"), frames, paths, end, (640, 480), work)
    count, kept = read_raw_file(os.path.join(work, "slow.rgb"), raw_samples(end, rate),
                                640 * 480 * 3)
    check_raw(count, kept, frames, paths, end, (640, 480), rate)
    # Scale 5 with the stretch: stills and frames alike in exact blocks of 5 x 6.
    capture_ok(["--scale", "5", "--aspect", "--png-frames", "five", "--stills", "five-stills"],
               work)
    five = load(os.path.join(work, "five", "frames.json"))
    check(five == plain, "scale 5 changed the frames' timing")
    for n in (1, len(five) // 3, len(five) - 1):
        name = five[n]["file"]
        check_five_by_six(os.path.join(work, "plain", name), os.path.join(work, "five", name),
                          f"scale 5 {name}")
    stills = sorted(f for f in os.listdir(os.path.join(work, "plain-stills")) if f.endswith(".png"))
    check(stills == sorted(f for f in os.listdir(os.path.join(work, "five-stills"))
                           if f.endswith(".png")), "scale 5 changed the stills' names")
    for name in (stills[0], stills[len(stills) // 2], stills[-1]):
        check_five_by_six(os.path.join(work, "plain-stills", name),
                          os.path.join(work, "five-stills", name), f"scale 5 still {name}")


def crt_reference(indexed_path, size):
    """What the crt look makes of an indexed frame at `size`, by the reference tool."""
    numbers = color_numbers(indexed_path)
    return pictures.crt_look(REFERENCE, [numbers[y * 320:(y + 1) * 320] for y in range(200)],
                             *size)


def group_look(work):
    capture_ok(["--png-frames", "plain", "--scene-pages", "pages"], work)
    end = check_scenes(os.path.join(work, "pages"))[-1]
    plain = load(os.path.join(work, "plain", "frames.json"))
    # crt at three rows a line: RGB frames with the same timing, each the look of its picture.
    rate, size = 5, (960, 600)
    crt = ["--look", "crt", "--scale", "3"]
    capture_ok(crt + ["--png-frames", "crt", "--refresh-hz", str(rate), "--raw", "crt.rgb"], work)
    r = capture_ok(crt + ["--png-frames", "crt60", "--stills", "crt-stills"], work)
    check(b"sharp" not in r.stderr, f"crt at scale 3 says it falls back: {r.stderr.decode()}")
    frames, paths = check_frames(os.path.join(work, "crt60"), end, size)
    check(frames == plain, "the crt look changed the frames' timing")
    for n in (1, len(paths) // 3, len(paths) - 1):
        info, _ = png_chunks(paths[n])
        check(info[2:4] == (8, 2), f"crt frame {n} is not 8-bit RGB: {info}")
        plain_path = os.path.join(work, "plain", frames[n]["file"])
        check(rgb_pixels(paths[n]) == crt_reference(plain_path, size),
              f"crt frame {n} is not the crt look of {plain_path}")
    # Stills stay the exact colour numbers.
    stills = sorted(f for f in os.listdir(os.path.join(work, "crt-stills")) if f.endswith(".png"))
    info, palette = png_chunks(os.path.join(work, "crt-stills", stills[0]))
    check(info[:4] == (960, 600, 4, 3) and palette == STANDARD, f"crt still format {info}")
    # The raw video shows the crt frames refresh by refresh.
    slow, slow_paths = check_frames(os.path.join(work, "crt"), end, size)
    count, kept = read_raw_file(os.path.join(work, "crt.rgb"), raw_samples(end, rate),
                                size[0] * size[1] * 3)
    check_raw(count, kept, slow, slow_paths, end, size, rate)
    # Below three rows a line the frames are sharp, and the capture says so.
    r = capture_ok(["--look", "crt", "--scale", "2", "--png-frames", "small"], work)
    check(b"sharp" in r.stderr, f"crt at scale 2 does not say it is sharp: {r.stderr.decode()}")
    capture_ok(["--scale", "2", "--png-frames", "small-sharp"], work)
    check(file_bytes(os.path.join(work, "small")) == file_bytes(os.path.join(work, "small-sharp")),
          "crt frames below three rows a line are not the sharp ones")


def file_bytes(root):
    """Every file under root, relative path to contents."""
    out = {}
    for base, _, names in os.walk(root):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, root)] = f.read()
    return out


def group_repeat(work):
    runs = {}
    for name, when in (("a", "12:00:00.00"), ("b", "12:00:00.00"), ("c", "07:31:15.42")):
        capture_ok(["--time-of-day", when, "--gif", f"{name}.gif", "--scene-pages", name], work)
        runs[name] = file_bytes(os.path.join(work, name))
        runs[name]["gif"] = open(os.path.join(work, f"{name}.gif"), "rb").read()
    check(runs["a"] == runs["b"], "two captures at the same time of day differ")
    changed = sorted(k for k in runs["a"] if runs["a"][k] != runs["c"].get(k))
    check(any(k.startswith("01-opening-titles/") for k in changed),
          "another time of day draws the same random field")
    check(runs["a"]["00-start-up/page-0.png"] == runs["c"]["00-start-up/page-0.png"],
          "the start-up does not depend on the time of day")
    r = capture(["--time-of-day", "now", "--font-sheet", "now.png"], work)
    check(r.returncode == 0 and os.path.isfile(os.path.join(work, "now.png")),
          f"--time-of-day now: {r.returncode} {r.stderr.decode()}")


BAD_ARGUMENTS = [
    (["--frobnicate"], "unknown option"),
    (["--scale", "0"], "--scale"),
    (["--scale", "9"], "--scale"),
    (["--scale"], "--scale needs a whole number from 1 to 8"),
    (["--refresh-hz", "0"], "--refresh-hz"),
    (["--refresh-hz", "120", "--gif", "x.gif"], "at most 100"),
    (["--poll-ns", "0"], "--poll-ns"),
    (["--speed", "4.5", "--flash-report", "f.json"], "--speed needs a number from 0.25 to 4"),
    (["--speed", "0.2", "--flash-report", "f.json"], "--speed"),
    (["--speed", "2x", "--flash-report", "f.json"], "--speed"),
    (["--speed", "2"], "--speed is the flash report's"),
    (["--poll-ns", "-5"], "--poll-ns"),
    (["--time-of-day", "24:00:00.00"], "--time-of-day"),
    (["--time-of-day", "12:60:00"], "--time-of-day"),
    (["--time-of-day", "noon"], "--time-of-day"),
    (["--gif", "a.gif", "--gif", "b.gif"], "twice"),
    (["--gif", "--stills", "s"], "needs a path"),
    (["--aspect=yes"], "takes no value"),
    (["frames"], "unexpected argument"),
    (["--png-frames", "out", "--scene-pages", "out"], "two outputs"),
    (["--gif", "./same", "--raw", "same"], "two outputs"),
    (["--stills", "d", "--scene-pages", "d/"], "two outputs"),
    (["--time-of-day", "12:00:00", "--time-of-day", "13:00:00"], "twice"),
    (["--scale", "2", "--scale", "2"], "twice"),
    (["--aspect", "--aspect"], "twice"),
    (["--gif="], "needs a path"),
    (["--gif=", "x.gif"], "--gif needs a path"),
    (["--scale=", "2"], "--scale needs a whole number"),
    # Numbers as vemu reads them, worded alike.
    *[(["--scale", v], f"vemu-capture: --scale needs a whole number from 1 to 8, not '{v}'")
      for v in (" 2", "2 ", "+2", "0x2", "2.", "2.0", "1e0", "09")],
    (["--poll-ns", "1e3"],
     "--poll-ns needs a whole number of nanoseconds from 1 to 1000000000, not '1e3'"),
    (["--refresh-hz", "1001"], "--refresh-hz needs a whole number from 1 to 1000, not '1001'"),
    # Moments as vemu reads them: a typo told the nearest name, a part that would be empty.
    (["--from", "Greeting"], "--from needs seconds, m:ss.fff or a scene's name, not 'Greeting'; "
     "the scenes, nearest first: greetings, "),
    (["--from", "100", "--gif", "x.gif"], "--from 100 is past the end: the intro lasts 1:09."),
    (["--from", "1:10", "--to", "1:11"], "--from 1:10 is past the end"),
    (["--aspect=1"], "--aspect takes no value"),
    (["-h", "--help"], "--help is given twice"),
    (["--stills", "-"], "--stills writes a directory"),
    (["--png-frames=-", "--gif", "x.gif"], "--png-frames writes a directory"),
    (["--gif", "-", "--raw", "-"], "--gif and --raw cannot both be written to standard output"),
    (["--font-sheet", "-", "--gif=-"], "cannot both be written to standard output"),
    (["--look", "tv"], "--look"),
    (["--look", "crt", "--gif", "x.gif"], "256 colours"),
    (["--look", "crt", "--look", "crt"], "twice"),
]


def unwritable_cases(work):
    blocker = os.path.join(work, "a-file")
    with open(blocker, "w") as f:
        f.write("in the way\n")
    full = os.path.join(work, "full")
    os.mkdir(full)
    with open(os.path.join(full, "keep"), "w") as f:
        f.write("mine\n")
    os.mkdir(os.path.join(work, "a-directory"))
    os.mkdir(os.path.join(work, "empty"))
    os.symlink("full", os.path.join(work, "link-to-full"))
    os.symlink("a-file", os.path.join(work, "link-to-file"))
    return [
        (["--stills", os.path.join(work, "empty", ".")], "not the root directory, . or .."),
        (["--stills", os.path.join(work, "link-to-full")], "not empty"),
        (["--scene-pages", os.path.join(work, "link-to-file")], "not a directory"),
        (["--gif", os.path.join(work, "a-directory", "x.gif"), "--stills",
          os.path.join(work, "a-directory")], "not empty"),
        (["--gif", os.path.join(blocker, "x.gif")], "cannot write"),
        (["--png-frames", os.path.join(work, "missing", "frames")], "cannot write"),
        (["--stills", full], "not empty"),
        (["--scene-pages", blocker], "not a directory"),
        (["--font-sheet", os.path.join(work, "a-directory")], "is a directory"),
        (["--gif", os.path.join(work, "fine.gif"), "--raw", os.path.join(blocker, "x.rgb")],
         "cannot write"),
    ]


def group_cli(work):
    r = capture(["--help"], work)
    text = r.stdout.decode()
    check(r.returncode == 0, "--help does not exit 0")
    check("ffmpeg -f rawvideo -pixel_format rgb24 -video_size 320x200" in text,
          "--help lacks the ffmpeg command line")
    for option in ("--gif", "--png-frames", "--raw", "--stills", "--scene-pages", "--font-sheet",
                   "--time-of-day", "--poll-ns", "--refresh-hz", "--scale", "--aspect", "--look"):
        check(option in text, f"--help does not mention {option}")

    cases = [(a, m) for a, m in BAD_ARGUMENTS] + unwritable_cases(work)
    before = file_bytes(work)
    listing = sorted(os.listdir(work))
    for args, message in cases:
        r = capture(args, work)
        err = r.stderr.decode()
        check(r.returncode == 2, f"{args}: status {r.returncode}, not 2")
        check(message in err, f"{args}: message {err!r} lacks {message!r}")
        if r.returncode == 2 and not err.startswith("vemu-capture: cannot"):
            check("\nusage: vemu-capture " in err, f"{args}: no synopsis in {err!r}")
        check(sorted(os.listdir(work)) == listing and file_bytes(work) == before,
              f"{args} left something behind: {sorted(os.listdir(work))}")

    # "-" is standard output for a file output; ./- is a file named "-".
    for option, magic in (("--gif", b"GIF89a"), ("--font-sheet", b"\x89PNG\r\n\x1a\n")):
        r = capture([option, "-"], work)
        check(r.returncode == 0 and r.stdout.startswith(magic),
              f"{option} -: {r.returncode} {r.stdout[:8]!r} {r.stderr.decode()}")
        check(sorted(os.listdir(work)) == listing, f"{option} - left {sorted(os.listdir(work))}")
    r = capture(["--font-sheet", "./-"], work)
    check(r.returncode == 0 and r.stdout == b"" and os.path.isfile(os.path.join(work, "-")),
          f"--font-sheet ./-: {r.returncode} {r.stderr.decode()}")
    os.remove(os.path.join(work, "-"))

    # No output asked for: the intro runs to its end and says so.
    r = capture([], work)
    check(r.returncode == 0 and b"no output" in r.stderr, f"no output: {r.returncode} {r.stderr}")

    # A reader that cannot take the frames is a failed capture.
    with open("/dev/full", "wb") as full:
        r = subprocess.run([CAPTURE, "--raw", "-"], stdout=full, stderr=subprocess.PIPE)
    check(r.returncode == 1 and b"cannot write standard output" in r.stderr,
          f"raw to a full device: {r.returncode} {r.stderr}")
    # A reader that goes away is a failed capture too, and the other outputs go with it.
    p = subprocess.Popen([CAPTURE, "--raw", "-", "--gif", "g.gif"], cwd=work,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    p.stdout.read(320 * 200 * 3)
    p.stdout.close()
    _, err = p.communicate(timeout=120)
    check(p.returncode == 1 and b"cannot write standard output: Broken pipe" in err,
          f"raw to a reader that went away: {p.returncode} {err}")
    check(sorted(os.listdir(work)) == listing, f"a broken pipe left {sorted(os.listdir(work))}")

    # On a terminal a progress bar is drawn on the standard error, and raw video is refused.
    status, shown = capture_on_terminal([])
    check(status == 0, "the run on a terminal failed")
    check(b"\r[" in shown and b"9/9 scenes" in shown, f"no progress bar on a terminal: {shown!r}")
    r = capture([], work)
    check(b"scenes" not in r.stderr, "a progress bar where stderr is no terminal")
    for option in ("--raw", "--gif", "--font-sheet"):
        status, shown = capture_on_terminal([option, "-"])
        check(status == 2 and b"not for a terminal" in shown, f"{option} - on a terminal: {shown!r}")


def capture_on_terminal(args):
    """Runs a capture with a terminal for its standard output and error: its status and all it
    showed there."""
    return on_terminal([CAPTURE] + args)


STOP_SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1,
                signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU, signal.SIGRTMIN]


def group_stop(work):
    # One poll a nanosecond makes the run last minutes of wall time: the signal comes mid-run,
    # once the outputs are staged.
    for sig in STOP_SIGNALS:
        name = sig.name
        out = os.path.join(work, name)
        os.mkdir(out)
        p = subprocess.Popen([CAPTURE, "--poll-ns", "1", "--gif", "intro.gif", "--stills", "s",
                              "--scene-pages", "p", "--png-frames", "f", "--raw", "r.rgb",
                              "--font-sheet", "font.png", "--video", "v.mp4",
                              "--flash-report", "flashes.json"], cwd=out, stderr=subprocess.PIPE,
                             preexec_fn=lambda sig=sig: signal.signal(sig, signal.SIG_DFL))
        deadline = time.monotonic() + 60
        while p.poll() is None and time.monotonic() < deadline and \
                not any(n.startswith(".r.rgb.tmp-") for n in os.listdir(out)):
            time.sleep(0.01)
        check(p.poll() is None, f"the slow run ended before {name}")
        p.send_signal(sig)
        try:
            p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        check(p.returncode == 128 + sig, f"{name}: status {p.returncode}, not {128 + sig}")
        check(os.listdir(out) == [], f"{name} left {os.listdir(out)} behind")


def file_kind(path):
    mode = os.lstat(path).st_mode
    for kind, test in (("link", stat.S_ISLNK), ("fifo", stat.S_ISFIFO), ("device", stat.S_ISCHR),
                       ("directory", stat.S_ISDIR), ("file", stat.S_ISREG)):
        if test(mode):
            return kind
    return "other"


def no_temporaries(where):
    left = [n for n in os.listdir(where) if ".tmp-" in n]
    check(not left, f"temporary names left in {where}: {left}")


def check_fifo(work):
    """A FIFO is written in place: its reader gets every frame, and it stays a FIFO."""
    fifo = os.path.join(work, "video")
    os.mkfifo(fifo)
    got = []
    # A daemon: should the FIFO be replaced, its reader waits for ever.
    reader = threading.Thread(target=lambda: got.append(len(open(fifo, "rb").read())), daemon=True)
    reader.start()
    r = capture(["--raw", "video", "--font-sheet", "font.png"], work, timeout=120)
    reader.join(timeout=10)
    check(b"waiting" not in r.stderr, "a wait told where stderr is no terminal")
    check(r.returncode == 0, f"--raw to a FIFO: {r.returncode} {r.stderr.decode()}")
    check(got and got[0] > 0 and got[0] % (320 * 200 * 3) == 0, f"the FIFO's reader got {got}")
    check(file_kind(fifo) == "fifo", f"the FIFO is now a {file_kind(fifo)}")
    return got[0] // (320 * 200 * 3) if got else 0


def check_links(work):
    """A link is followed: its target is replaced, the link stays; a link to an empty directory
    is that directory; a link to nothing names the file to create."""
    with open(os.path.join(work, "real.gif"), "w") as f:
        f.write("old")
    os.symlink("real.gif", os.path.join(work, "link.gif"))
    os.mkdir(os.path.join(work, "real-stills"))
    os.symlink(os.path.join(work, "real-stills"), os.path.join(work, "stills-link"))
    os.symlink("made.png", os.path.join(work, "dangling.png"))
    r = capture(["--gif", "link.gif", "--stills", "stills-link/", "--font-sheet", "dangling.png"],
                work)
    check(r.returncode == 0, f"outputs through links: {r.returncode} {r.stderr.decode()}")
    for link in ("link.gif", "stills-link", "dangling.png"):
        check(file_kind(os.path.join(work, link)) == "link", f"{link} is no longer a link")
    with open(os.path.join(work, "real.gif"), "rb") as f:
        check(f.read(6) == b"GIF89a", "the link's target is not the GIF")
    check(os.path.isfile(os.path.join(work, "real-stills", "stills.json")),
          "the stills are not in the linked directory")
    made = os.path.join(work, "made.png")
    check(os.path.isfile(made) and image_size(made) == (128, 128),
          "the link to nothing did not become the font sheet")
    no_temporaries(work)


def check_devices(work):
    """Character devices made with mknod are written in place (only root can make them)."""
    if os.geteuid() != 0:
        print("skipped: character devices need root to make them with mknod", flush=True)
        return
    for name in ("null-a", "null-b"):
        os.mknod(os.path.join(work, name), stat.S_IFCHR | 0o666, os.makedev(1, 3))
    r = capture(["--gif", "null-a", "--raw", "null-b"], work)
    check(r.returncode == 0, f"outputs to devices: {r.returncode} {r.stderr.decode()}")
    check(file_kind(os.path.join(work, "null-a")) == "device" and
          file_kind(os.path.join(work, "null-b")) == "device", "a device was replaced")
    r = capture(["--gif", "null-a", "--raw", "./null-a"], work)
    check(r.returncode == 2 and b"two outputs" in r.stderr, f"one device twice: {r.stderr}")
    no_temporaries(work)


def as_nobody():
    os.setgid(65534)
    os.setuid(65534)


def check_as_a_user(work):
    """As a user: a device in a directory the user cannot write to is written all the same; a
    file another user owns in a sticky directory is refused before the run."""
    if os.geteuid() != 0:
        print("skipped: making a device and switching to another user need root", flush=True)
        return
    if not all(os.stat(p).st_mode & stat.S_IXOTH for p in
               [CAPTURE] + [d for d in parents(CAPTURE) + parents(work)]):
        print("skipped: the user nobody cannot reach vemu-capture or the work directory", flush=True)
        return
    os.chmod(work, 0o755)
    devices = os.path.join(work, "devices")
    os.mkdir(devices)
    os.mknod(os.path.join(devices, "null"), stat.S_IFCHR | 0o666, os.makedev(1, 3))
    os.chmod(os.path.join(devices, "null"), 0o666)
    os.chmod(devices, 0o555)
    r = subprocess.run([CAPTURE, "--raw", os.path.join(devices, "null")], cwd=work,
                       capture_output=True, preexec_fn=as_nobody)
    check(r.returncode == 0, f"--raw to a device as a user: {r.returncode} {r.stderr.decode()}")
    sticky = os.path.join(work, "sticky")
    os.mkdir(sticky)
    os.chmod(sticky, 0o1777)
    theirs = os.path.join(sticky, "theirs.gif")
    with open(theirs, "w") as f:
        f.write("root's\n")
    os.chmod(theirs, 0o666)
    # Raw video on standard output as well: it streams as the intro runs, so any of it
    # means the run came before the refusal.
    r = subprocess.run([CAPTURE, "--gif", theirs, "--raw", "-"], cwd=work, capture_output=True,
                       preexec_fn=as_nobody)
    check(r.returncode == 2 and b"belongs to another user" in r.stderr,
          f"another user's file in a sticky directory: {r.returncode} {r.stderr.decode()}")
    check(r.stdout == b"", "the sticky directory was found before the run "
          f"({len(r.stdout)} bytes of raw video written first)")
    check(open(theirs).read() == "root's\n" and sorted(os.listdir(sticky)) == ["theirs.gif"],
          "the sticky directory changed")
    os.chmod(devices, 0o755)


def parents(path):
    out, path = [], os.path.dirname(os.path.abspath(path))
    while path != "/":
        out.append(path)
        path = os.path.dirname(path)
    return out


def check_all_or_nothing(work):
    """An output directory that fills up during the run fails the capture and puts none of its
    outputs in place: the older GIF stays."""
    out = os.path.join(work, "together")
    os.mkdir(out)
    os.mkdir(os.path.join(out, "s"))
    with open(os.path.join(out, "x.gif"), "w") as f:
        f.write("older\n")
    p = subprocess.Popen([CAPTURE, "--poll-ns", "20", "--gif", "x.gif", "--stills", "s"], cwd=out,
                         stderr=subprocess.PIPE)
    # Once a still is in the staged directory, the run is under way: every check made before
    # it has passed, and only the one before the outputs go in place is left.
    def still_written():
        try:
            staged = [n for n in os.listdir(out) if n.startswith(".s.tmp-")]
            return any(os.listdir(os.path.join(out, n)) for n in staged)
        except FileNotFoundError:  # the run has just put its outputs in place
            return True

    deadline = time.monotonic() + 60
    while p.poll() is None and time.monotonic() < deadline and not still_written():
        time.sleep(0.01)
    check(p.poll() is None, "the slow run ended before its directory filled up")
    with open(os.path.join(out, "s", "intruder"), "w") as f:
        f.write("mine\n")
    try:
        _, err = p.communicate(timeout=300)
    except subprocess.TimeoutExpired:
        p.kill()
        _, err = p.communicate()
    check(p.returncode == 1 and b"cannot write s: the directory exists and is not empty" in err,
          f"a directory that filled up: {p.returncode} {err}")
    check(open(os.path.join(out, "x.gif")).read() == "older\n", "the older GIF was replaced")
    check(sorted(os.listdir(out)) == ["s", "x.gif"] and os.listdir(os.path.join(out, "s")) ==
          ["intruder"], f"the failed capture left {sorted(os.listdir(out))}")


def check_final_names(work):
    """A failure inside an output directory names the file under its final path."""
    out = os.path.join(work, "small")
    os.mkdir(out)

    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (40000, 40000))

    r = subprocess.run([CAPTURE, "--png-frames", "fr"], cwd=out, capture_output=True,
                       preexec_fn=small_files)
    err = r.stderr.decode()
    check(r.returncode == 1 and "cannot write fr/" in err and "File too large" in err and
          ".tmp-" not in err, f"a frame that cannot be written: {r.returncode} {err}")
    check(os.listdir(out) == [], f"the failed capture left {os.listdir(out)}")


def check_modes(work):
    """What replaces a file or an empty directory keeps its permissions, read-only ones too."""
    out = os.path.join(work, "modes")
    os.mkdir(out)
    modes = {"ro.gif": 0o444, "shared.png": 0o664, "stills": 0o750}
    for name, mode in modes.items():
        path = os.path.join(out, name)
        if name == "stills":
            os.mkdir(path)
        else:
            open(path, "w").close()
        os.chmod(path, mode)
    r = capture(["--gif", "ro.gif", "--font-sheet", "shared.png", "--stills", "stills"], out)
    check(r.returncode == 0, f"replacing files of other modes: {r.returncode} {r.stderr.decode()}")
    for name, mode in modes.items():
        got = stat.S_IMODE(os.stat(os.path.join(out, name)).st_mode)
        check(got == mode, f"{name} was {mode:o} and is {got:o} now")
    check(open(os.path.join(out, "ro.gif"), "rb").read(6) == b"GIF89a", "ro.gif was not replaced")


def check_fifo_notice(work):
    """On a terminal a FIFO without a reader is told before the wait for one."""
    fifo = os.path.join(work, "waiting")
    os.mkfifo(fifo)
    got, readers = [], []

    def start_reader(shown):
        if not readers and b"waiting for a reader of the FIFO waiting" in shown:
            readers.append(threading.Thread(target=lambda: got.append(open(fifo, "rb").read()),
                                            daemon=True))
            readers[0].start()

    status, shown = on_terminal([CAPTURE, "--font-sheet", "waiting"], cwd=work, seen=start_reader,
                                timeout=60)
    reader = readers[0] if readers else None
    check(reader is not None, f"no word of the wait on a terminal: {shown!r}")
    if reader:
        reader.join(timeout=10)
    check(status == 0, f"--font-sheet to a FIFO: {shown!r}")
    check(got and got[0].startswith(b"\x89PNG"), "the FIFO's reader got no PNG")


def group_paths(work):
    check_modes(work)
    check_fifo_notice(work)
    frames = check_fifo(work)
    check(frames == int(Decimal(load_end(work)) * 60) + 1, f"{frames} frames through the FIFO")
    check_links(work)
    check_devices(work)
    check_as_a_user(work)
    check_all_or_nothing(work)
    check_final_names(work)


def load_end(work):
    """The intro's end in seconds, from a scene-pages capture."""
    capture_ok(["--scene-pages", "end-pages"], work)
    end = load(os.path.join(work, "end-pages", "scenes.json"))[-1]["time"]
    shutil.rmtree(os.path.join(work, "end-pages"))
    return str(end)


def group_range(work):
    """--from and --to record a part of the run: the whole run's frames within it, cut at its
    ends and timed from its start, and the scenes that end within it."""
    capture_ok(["--png-frames", "whole", "--scene-pages", "whole-pages"], work)
    whole = load(os.path.join(work, "whole", "frames.json"))
    scenes = load(os.path.join(work, "whole-pages", "scenes.json"))
    cube = next(s for s in scenes if s["scene"] == "greetings")["time"]  # the cube's start
    # Both ends at refreshes: 46.5 s is one, the cube's start goes to the next.
    start, end = 46.5, math.ceil(cube * 60 - 1e-6) / 60
    capture_ok(["--from", "46.5", "--to", "rotating-cube", "--png-frames", "part",
                "--scene-pages", "part-pages", "--gif", "part.gif"], work)
    part = load(os.path.join(work, "part", "frames.json"))
    expected = [f for f in whole if f["start"] + f["duration"] > start + 1e-9 and
                f["start"] < end - 1e-9]
    if check(len(part) == len(expected), f"the part has {len(part)} frames, the whole run "
             f"{len(expected)} between {start} and {end:.4f} s"):
        for got, want in zip(part, expected):
            want_start = max(want["start"], start) - start
            want_end = min(want["start"] + want["duration"], end) - start
            if not check(abs(got["start"] - want_start) < 1e-6 and
                         abs(got["start"] + got["duration"] - want_end) < 1e-6,
                         f"{got['file']} at {got['start']} s for {got['duration']} s, expected "
                         f"{want_start} s for {want_end - want_start} s"):
                break
            with open(os.path.join(work, "part", got["file"]), "rb") as a, \
                    open(os.path.join(work, "whole", want["file"]), "rb") as b:
                if not check(a.read() == b.read(), f"{got['file']} is not {want['file']}"):
                    break
    ends = load(os.path.join(work, "part-pages", "scenes.json"))
    check([(e["scene"], round(e["time"], 6)) for e in ends] ==
          [("greetings", round(cube - start, 6))],
          f"the part's scene ends: {[(e['scene'], e['time']) for e in ends]}")
    delays = sum(gif_info(os.path.join(work, "part.gif"))["delays"]) / 100
    check(abs(delays - (end - start)) < 0.011,
          f"the part's GIF lasts {delays} s, not {end - start:.3f} s")


def group_flash(work):
    capture_ok(["--flash-report", "flashes.json"], work)
    report = load(os.path.join(work, "flashes.json"))
    seconds = report["seconds"]
    check([s["second"] for s in seconds] == list(range(70)),
          f"the report covers seconds {[s['second'] for s in seconds][:3]}..., not 0 to 69")
    geometry = report["geometry"]
    check(geometry["fieldInPicturePixels"] == [107, 67] and
          geometry["countedAreaInPicturePixels"] == 1793, f"geometry {geometry}")
    # The intro passes: no flash anywhere, though whole fields change (scene by scene).
    check(report["passes"] and report["mostGeneralFlashesInOneSecond"] == 0 and
          report["mostRedFlashesInOneSecond"] == 0, f"the intro's verdict: {report}")
    check(all(s["generalFlashes"] == 0 and s["redFlashes"] == 0 for s in seconds),
          "a second with flashes in a passing report")
    changed = [s["second"] for s in seconds if s["generalArea"] >= 1793]
    check(len(changed) >= 2, f"only seconds {changed} show a change of a field's quarter")
    check(report["viewing"]["speed"] == 1 and report["viewing"]["look"] == "crt",
          f"the report's default viewing: {report['viewing']}")
    check("linear-light sRGB" in report["light"]["luminanceModel"] and
          "1024 x 768" in geometry["display"], f"the report's assumptions: {report['light']}")

    # As a viewer sees it at other speeds and in either look: the viewer's seconds, the ray
    # bursts' stripes standing longer than half a second in the crt look at 1x.
    for speed, look, length in (("4", "sharp", 18), ("0.25", "crt", 280), ("1", "sharp", 70)):
        capture_ok(["--flash-report", "viewed.json", "--speed", speed, "--look", look], work)
        viewed = load(os.path.join(work, "viewed.json"))
        check(viewed["viewing"] == {**viewed["viewing"], "speed": float(speed), "look": look} and
              len(viewed["seconds"]) == length,
              f"at {speed}x {look}: {viewed['viewing']}, {len(viewed['seconds'])} seconds")
        check(viewed["passes"], f"the intro fails at {speed}x in the {look} look")
    check(any(s["percentOfPictureOverThreeFlashes"] > 10 for s in viewed["seconds"]),
          "no second where pixels change more often than three flashes make")
    bursts = [p for p in report["patterns"] if 32 < float(p["from"]) < 37.3]
    check(len(bursts) == 1 and bursts[0]["percentOfPicture"] > 25,
          f"the ray bursts' stripes: {report['patterns']}")


def refused_alone(args, work, message):
    """vemu-capture refuses before it runs: status 2, one line of its own that says `message`,
    and nothing written in `work`."""
    listing = sorted(os.listdir(work))
    r = capture(args, work)
    err = r.stderr.decode()
    check(r.returncode == 2, f"{args}: status {r.returncode}, not 2 ({err!r})")
    # One line of its own; a moment past the end at the default options is a bad argument,
    # told with the usage's synopsis as every one is.
    lines = err.splitlines()
    check(lines[:1] and lines[0].startswith("vemu-capture: ") and message in lines[0] and
          lines[1:] in ([], ["usage: vemu-capture [OPTION]...", "(vemu-capture --help tells more)"]),
          f"{args}: {err!r} is not one line saying {message!r}")
    check(r.stdout == b"", f"{args} wrote {len(r.stdout)} bytes to standard output")
    check(sorted(os.listdir(work)) == listing,
          f"{args} left {sorted(set(os.listdir(work)) - set(listing))}")


def group_empty(work):
    """A part of the run that holds no refresh is refused before anything runs, saying how long
    the intro is; the last refresh before the end is still a part of one frame."""
    end = Decimal(load_end(work))
    millis = int(end * 1000)
    length = f"the intro lasts {millis // 60000}:{millis // 1000 % 60:02d}.{millis % 1000:03d}"
    last = math.floor(end * 60) / 60  # the last refresh before the end, at 60 Hz
    cases = [
        ["--from", "100", "--gif", "x.gif"],
        ["--from", "100", "--video", "x.mp4"],
        ["--from", "100", "--flash-report", "x.json"],
        ["--from", "100", "--png-frames", "frames", "--raw", "-"],
        ["--from", "100"],
        ["--from", str(end), "--stills", "stills"],
        ["--from", f"{last + 0.001:.3f}", "--gif", "x.gif"],
        # No refresh between the ends: 25.0166... is a refresh, 25.016666667 just after it.
        ["--from", "25.016666667", "--to", "25.025", "--gif", "x.gif"],
        # At 50 Hz none between 25.001 and 25.019, where 60 Hz has 25.0166...
        ["--refresh-hz", "50", "--from", "25.001", "--to", "25.019", "--png-frames", "frames"],
    ]
    for args in cases:
        refused_alone(args, work, length)
    for args, images in ((["--from", f"{last - 0.001:.3f}"], 1),
                         (["--from", "25.001", "--to", "25.019"], 1)):
        capture_ok(args + ["--gif", "part.gif"], work)
        got = gif_info(os.path.join(work, "part.gif"))["images"]
        check(got == images, f"{args}: {got} images, not {images}")
        os.remove(os.path.join(work, "part.gif"))


def group_poster(work):
    # Sharp at 1600 x 1200, every pixel an exact block of 5 x 6: its colour numbers.
    def poster_colours(args):
        capture_ok(["--poster", "p.png", "--look", "sharp"] + args, work)
        path = os.path.join(work, "p.png")
        check(image_size(path) == (1600, 1200), f"{args}: poster of {image_size(path)}")
        return set(color_numbers(path))

    title = {9, 10, 11, 12, 13}  # the title's letters, the last (the "!") light magenta
    whole = poster_colours([])
    check(title <= whole, f"the title word's colours {title} not all in the poster: {whole}")
    # Before the "!" is struck, its colour is missing; the later moment is what --at names.
    check(13 not in poster_colours(["--at", "11.5"]), "the 11.5 s poster shows the whole title")
    check(poster_colours(["--at", "bouncing-ball"]) != whole, "--at does not move the poster")

    # The page's preview: 1200 x 630, the 4:3 crt picture of whole lines centred on black.
    capture_ok(["--poster", "og.png", "--size", "1200x630"], work)
    path = os.path.join(work, "og.png")
    check(image_size(path) == (1200, 630), f"the preview is {image_size(path)}")
    rgb = rgb_pixels(path)
    lit = [x for x in range(1200) if any(rgb[(y * 1200 + x) * 3:(y * 1200 + x) * 3 + 3] != b"\0\0\0"
                                           for y in range(0, 630, 3))]
    check(lit and lit[0] >= 200 and lit[-1] < 1000,
          f"the 800 x 600 picture is not centred: columns {lit[:1]} to {lit[-1:]} lit")

    # A part without the title fails and leaves nothing.
    r = capture(["--from", "greetings", "--poster", "late.png"], work)
    check(r.returncode == 1 and b"does not draw the title word" in r.stderr and
          not os.path.exists(os.path.join(work, "late.png")), f"a poster after the title: {r}")
    for args, message in ((["--at", "10"], "the poster's"), (["--size", "640x480"], "the poster's"),
                          (["--poster", "x.png", "--size", "640"], "--size"),
                          (["--poster", "x.png", "--size", "8x8"], "--size"),
                          (["--poster", "x.png", "--at", "100"], "the intro lasts 1:09.795"),
                          (["--poster", "x.png", "--from", "20", "--at", "10"], "within the part"),
                          (["--poster", "-"], "standard output")):
        r = capture(args, work)
        check(r.returncode == 2 and message.encode() in r.stderr and
              not os.path.exists(os.path.join(work, "x.png")), f"{args}: {r.returncode} {r.stderr}")


NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def owner_and_mode(path):
    st = os.stat(path)
    return st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)


def group_permissions(work):
    """What the user may not write is refused before the run, though renaming would only need
    the directory's permission; what is replaced keeps its owner and mode. Run as the user
    nobody, in a directory of nobody's own, and as root."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        print("skipped: switching to the user nobody needs root and setpriv", flush=True)
        return
    path = os.path.dirname(CAPTURE)
    while path != "/":
        if not os.stat(path).st_mode & stat.S_IXOTH:
            print(f"skipped: the user nobody cannot reach {path}", flush=True)
            return
        path = os.path.dirname(path)
    os.chmod(work, 0o755)
    nobody, nogroup = 65534, 65534
    home = os.path.join(work, "nobody")
    os.mkdir(home)
    os.chown(home, nobody, nogroup)

    def made(name, mode, uid, directory=False, text="before\n"):
        path = os.path.join(home, name)
        if directory:
            os.mkdir(path)
        else:
            with open(path, "w") as f:
                f.write(text)
        os.chown(path, uid, nogroup if uid == nobody else 0)
        os.chmod(path, mode)
        return path

    read_only = made("read-only.gif", 0o444, nobody)
    closed = made("closed", 0o555, nobody, directory=True)
    roots = made("roots.gif", 0o666, 0)
    for args, reason in ((["--gif", read_only], "Permission denied"),
                         (["--stills", closed], "Permission denied"),
                         (["--gif", roots], "belongs to another user"),
                         # A device or a FIFO too: raw video streams as the run goes, so any of it
                         # means the run came before the refusal.
                         (["--raw", "-", "--gif", read_only], "Permission denied")):
        listing = sorted(os.listdir(home))
        r = subprocess.run(NOBODY + [CAPTURE] + args, cwd=home, capture_output=True)
        err = r.stderr.decode()
        check(r.returncode == 2, f"as nobody, {args}: status {r.returncode}, not 2 ({err!r})")
        check(err.count("\n") == 1 and reason in err, f"as nobody, {args}: {err!r} lacks {reason!r}")
        check(r.stdout == b"", f"as nobody, {args}: the run came before the refusal")
        check(sorted(os.listdir(home)) == listing, f"as nobody, {args} left "
              f"{sorted(set(os.listdir(home)) - set(listing))}")
    check(open(read_only, "rb").read() == b"before\n" and open(roots, "rb").read() == b"before\n"
          and os.listdir(closed) == [], "as nobody, what was refused changed")

    # What the user may write is replaced, and keeps its owner and mode; so it does for root,
    # whose replacement of another user's file stays theirs.
    own = made("own.gif", 0o640, nobody)
    r = subprocess.run(NOBODY + [CAPTURE, "--gif", own], cwd=home, capture_output=True)
    check(r.returncode == 0, f"as nobody, --gif on a file of nobody's: {r.stderr.decode()}")
    theirs = made("theirs.gif", 0o600, nobody)
    empty = made("empty", 0o750, nobody, directory=True)
    r = capture(["--gif", theirs, "--stills", empty], home)
    check(r.returncode == 0, f"as root, on nobody's file and directory: {r.stderr.decode()}")
    for path, mode in ((own, 0o640), (theirs, 0o600), (empty, 0o750)):
        check(owner_and_mode(path) == (nobody, nogroup, mode),
              f"{os.path.basename(path)} is now {owner_and_mode(path)}, not nobody's {mode:o}")
    for path in (own, theirs):
        check(open(path, "rb").read(6) == b"GIF89a", f"{os.path.basename(path)} was not replaced")
    check(len(os.listdir(empty)) > 1, "the stills did not fill nobody's directory")


def group_reasons(work):
    """A failed output says why in one line of vemu-capture's own, with the system's reason."""
    # A GIF whose reader has gone, and one on a full device.
    p = subprocess.Popen([CAPTURE, "--scale", "2", "--gif", "-"], cwd=work,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    p.stdout.read(100)
    p.stdout.close()
    _, err = p.communicate(timeout=120)
    check(p.returncode == 1 and err == b"vemu-capture: cannot write standard output: Broken pipe\n",
          f"a GIF to a reader that went away: {p.returncode} {err!r}")
    r = capture(["--gif", "/dev/full"], work)
    check(r.returncode == 1 and
          r.stderr == b"vemu-capture: cannot write /dev/full: No space left on device\n",
          f"a GIF to a full device: {r.returncode} {r.stderr!r}")
    # A video into a FIFO or a device cannot be finished: refused before the run, in our words.
    fifo = os.path.join(work, "fifo.mp4")
    os.mkfifo(fifo)
    device = os.path.join(work, "null.mp4")
    os.symlink("/dev/null", device)
    for target in (fifo, device):
        r = capture(["--video", target, "--raw", "-"], work, timeout=60)
        err = r.stderr.decode()
        check(r.returncode == 2 and err.count("\n") == 1 and "device or a FIFO" in err and
              "@ 0x" not in err, f"--video {target}: {r.returncode} {err!r}")
        check(r.stdout == b"", f"--video {target}: the run came before the refusal")


def read_vtt(path):
    """The cues of a WebVTT file: (start, end, text), times as Decimal seconds."""
    with open(path, encoding="utf-8") as f:
        blocks = f.read().split("\n\n")
    check(blocks[0] == "WEBVTT", f"{path} starts {blocks[0]!r}")
    cues = []
    for block in blocks[1:]:
        lines = block.strip("\n").split("\n")
        m = re.fullmatch(r"(\d\d):(\d\d):(\d\d\.\d\d\d) --> (\d\d):(\d\d):(\d\d\.\d\d\d)", lines[1])
        check(len(lines) == 3 and lines[0].isdigit() and m is not None, f"a cue {block!r}")
        if m:
            g = m.groups()
            start = int(g[0]) * 3600 + int(g[1]) * 60 + Decimal(g[2])
            end = int(g[3]) * 3600 + int(g[4]) * 60 + Decimal(g[5])
            cues.append((start, end, lines[2]))
    return cues


def printed_words():
    """Every text the intro prints, as the reference lists them: its words (printable ASCII,
    trimmed) with the times it was printed, for those of two letters or more."""
    out = subprocess.run([REFERENCE, "prints"], check=True, capture_output=True, text=True).stdout
    prints = {}
    for line in out.splitlines():
        at, _, hex_text = line.partition(" ")
        text = "".join(chr(b) if 32 <= b < 127 else " " for b in bytes.fromhex(hex_text)).strip()
        if sum(c.isalpha() for c in text) >= 2:
            prints.setdefault(text, []).append(Decimal(at))
    return prints


def group_transcript(work):
    capture_ok(["--transcript", "words.vtt"], work)
    cues = read_vtt(os.path.join(work, "words.vtt"))
    prints = printed_words()
    texts = [c[2] for c in cues]
    check(all(a[0] <= b[0] for a, b in zip(cues, cues[1:])) and all(s < e for s, e, _ in cues),
          "cues out of order or empty")
    # Every printed text shows, and every cue but the title word is a printed text, shown from a
    # refresh within a twentieth of a second after one of its prints.
    missing = [t for t in prints if t not in texts and not any(
        len(t) == len(c) and sum(a != b for a, b in zip(t, c)) <= 2 for c in texts)]
    check(not missing, f"printed but not in the transcript: {missing}")
    def variants(text):  # the printed texts it reads as: itself, or with a highlight moved
        return [t for t in prints if len(t) == len(text) and sum(a != b for a, b in zip(t, text)) <= 2]

    for start, end, text in cues:
        if text == "VEMU!":
            continue
        times = [t for v in variants(text) for t in prints[v]]
        check(any(t <= start < t + Decimal("0.05") for t in times),
              f"{text!r} shows at {start}, printed at {sorted(times)[:3]}")
    # A text inside a longer one that shows is no cue of its own: "BY" is the caption alone.
    check(texts.count("BY") == 1, f"BY in {texts.count('BY')} cues")
    names = {c[2]: c for c in cues}
    # The title word once it is drawn, within the opening titles; the greetings one a second,
    # all gone together at the scene's end; the notice through the start-up.
    title = names.get("VEMU!")
    check(title is not None and 6 < title[0] < 16.25 and title[1] > title[0] + 1,
          f"the title word's cue {title}")
    greets = [names.get(n) for n in ("Pemko", "Dorfin", "Lubrak", "Yrmo")]
    check(all(greets) and len({g[1] for g in greets}) == 1 and
          all(abs(b[0] - a[0] - 1) < Decimal("0.05") for a, b in zip(greets, greets[1:])),
          f"the greetings' cues {greets}")
    notice = cues[0]
    check("EGUIBMENT USED" in notice[2] and abs(notice[1] - Decimal("6.017")) < Decimal("0.01"),
          f"the first cue {notice}")
    # A line whose highlight runs along it is one cue, in its plain form.
    closing = cues[-1]
    check(closing[2] == "t  h  e     e  n  d" and closing[1] == Decimal("69.795"),
          f"the closing line's cue {closing}")

    # A part: its own times, only what shows in it.
    capture_ok(["--from", "greetings", "--to", "rotating-cube", "--transcript", "part.vtt"], work)
    part = read_vtt(os.path.join(work, "part.vtt"))
    check([c[2] for c in part][:2] == ["to", "Pemko"] and part[0][0] < 2 and
          "VEMU!" not in [c[2] for c in part], f"the part's cues {part[:3]}")
    r = capture(["--from", "rotating-cube", "--to", "53", "--transcript", "none.vtt"], work)
    check(r.returncode == 1 and b"no text shows" in r.stderr and
          not os.path.exists(os.path.join(work, "none.vtt")), f"a part without words: {r}")


GROUPS = {"outputs": group_outputs, "scaled": group_scaled, "look": group_look,
          "repeat": group_repeat, "cli": group_cli, "stop": group_stop, "paths": group_paths,
          "flash": group_flash, "poster": group_poster, "transcript": group_transcript, "range": group_range, "empty": group_empty,
          "permissions": group_permissions, "reasons": group_reasons}


def main():
    global CAPTURE, GOLDEN, REFERENCE
    parser = argparse.ArgumentParser()
    parser.add_argument("--capture", required=True)
    parser.add_argument("--golden", required=True)
    parser.add_argument("--reference", required=True)
    args = parse(parser, GROUPS)
    CAPTURE, GOLDEN = os.path.abspath(args.capture), args.golden
    REFERENCE = os.path.abspath(args.reference)
    return run(f"capture {args.group}", GROUPS[args.group], TOOLS, tools_required=True)


if __name__ == "__main__":
    sys.exit(main())

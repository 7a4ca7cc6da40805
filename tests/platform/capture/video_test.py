#!/usr/bin/env python3
"""vemu-capture --video as a user runs it, its files read back with ffprobe and decoded by
ffmpeg (libavcodec): frame count, timestamps, colour tags, key frames, fidelity to the raw frames
(which are the PNG frames' pixels), exact equality for the lossless kind, and the chapters and
subtitles against the scenes and the transcript.

usage: video_test.py --capture BIN GROUP
(upload needs --roundtrip BIN: bench/upload_roundtrip.cpp)


GROUP: web | lossless | cli | crt | same | chapters | subtitles | upload
"""
import argparse
import json
import os
import re
import subprocess
import sys
from decimal import Decimal
from fractions import Fraction

import capture_test
from harness.checks import check, parse, run
from harness.terminal import on_terminal

RATE = 60
# 640 x 400: every enlarged pixel a block of 2 x 2, so each chroma sample covers one colour.
SIZE_ARGS = ["--scale", "2"]
WIDTH, HEIGHT = 640, 400
# The intro lasts 69.8 s of period time: one frame a refresh.
FRAMES = 4188


def capture(args, cwd):
    r = subprocess.run([CAPTURE] + args, cwd=cwd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"vemu-capture {' '.join(args)} failed with {r.returncode}: {r.stderr}")


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json",
                          path], check=True, capture_output=True, text=True).stdout
    info = json.loads(out)
    return info["streams"][0], info["format"]


def frame_times(path):
    """Each decoded frame's start as an exact fraction of a second, and whether it is a key
    frame."""
    stream, _ = probe(path)
    base = Fraction(stream["time_base"])
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "frame=pts,key_frame", "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout
    frames = []
    for line in out.split():
        key, pts = line.split(",")[:2]
        frames.append((int(pts) * base, key == "1"))
    return frames


def raw_input_args(size):
    return ["-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate",
            str(RATE), "-i"]


def psnr(video, raw, size):
    """ffmpeg's PSNR of the decoded video, turned into RGB by its tags, against the raw frames:
    the average and the worst frame. A frame stored once for a run of refreshes stands for each
    of them."""
    graph = ("[1]fps=60,settb=1/60,setpts=N,scale=in_color_matrix=bt709:in_range=tv,format=rgb24[d];"
             "[0]settb=1/60,setpts=N[r];[r][d]psnr")
    r = subprocess.run(["ffmpeg", "-v", "info", "-nostats"] + raw_input_args(size) +
                       [raw, "-i", video, "-lavfi", graph, "-f", "null", "-"],
                       capture_output=True, text=True, check=True)
    m = re.search(r"average:([0-9.]+|inf) min:([0-9.]+|inf)", r.stderr)
    return float(m.group(1)), float(m.group(2))


def psnr_of_capture(video, args, size):
    """As psnr, against the raw frames vemu-capture writes with `args`, read from a pipe."""
    graph = ("[1]fps=60,settb=1/60,setpts=N,scale=in_color_matrix=bt709:in_range=tv,format=rgb24[d];"
             "[0]settb=1/60,setpts=N[r];[r][d]psnr")
    frames = subprocess.Popen([CAPTURE] + args + ["--raw", "-"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    r = subprocess.run(["ffmpeg", "-v", "info", "-nostats"] + raw_input_args(size) +
                       ["-", "-i", video, "-lavfi", graph, "-f", "null", "-"],
                       stdin=frames.stdout, capture_output=True, text=True)
    frames.stdout.close()
    check(frames.wait() == 0 and r.returncode == 0, f"{video}: no PSNR: {r.stderr[-300:]}")
    m = re.search(r"average:([0-9.]+|inf) min:([0-9.]+|inf)", r.stderr)
    return float(m.group(1)), float(m.group(2))


def frame_hashes(args):
    out = subprocess.run(["ffmpeg", "-v", "error"] + args + ["-f", "framemd5", "-"],
                         check=True, capture_output=True, text=True).stdout
    return [line.split(",")[-1].strip() for line in out.splitlines() if not line.startswith("#")]


def check_frames(path, exact):
    frames = frame_times(path)
    check(len(frames) == FRAMES, f"{path}: {len(frames)} frames, not {FRAMES}")
    # MP4 keeps the exact time; Matroska and WebM count milliseconds.
    tolerance = Fraction(0) if exact else Fraction(1, 2000)
    late = [n for n, (t, _) in enumerate(frames) if abs(t - Fraction(n, RATE)) > tolerance]
    check(not late, f"{path}: frames {late[:5]} are not at n / {RATE} s")
    keys = [n for n, (_, key) in enumerate(frames) if key]
    gaps = [b - a for a, b in zip(keys, keys[1:] + [len(frames)])]
    check(keys[:1] == [0] and max(gaps) <= RATE, f"{path}: key frames {keys[:8]}... more than "
          f"a second apart (longest gap {max(gaps)} frames)")


def check_changes_only(path):
    """Frames at refreshes (to the millisecond), in order, fewer than there are refreshes, the
    last refresh among them, and a key frame at least once a second of refreshes."""
    frames = frame_times(path)
    refreshes = [round(t * RATE) for t, _ in frames]
    late = [n for n, (t, _) in zip(refreshes, frames) if abs(t - Fraction(n, RATE)) > Fraction(1, 2000)]
    check(not late, f"{path}: frames {late[:5]} are not at a refresh")
    check(refreshes[:1] == [0] and refreshes[-1:] == [FRAMES - 1] and
          refreshes == sorted(set(refreshes)) and len(frames) < FRAMES,
          f"{path}: {len(frames)} frames at refreshes {refreshes[:5]}...{refreshes[-3:]}, not the "
          f"changes of {FRAMES}")
    keys = [n for n, (_, key) in zip(refreshes, frames) if key]
    gaps = [b - a for a, b in zip(keys, keys[1:] + [FRAMES])]
    check(keys[:1] == [0] and max(gaps) <= RATE, f"{path}: key frames at refreshes {keys[:8]}... "
          f"more than a second apart (longest gap {max(gaps)} refreshes)")
    return len(frames)


def check_tags(path, want, frames=FRAMES):
    stream, fmt = probe(path)
    for field, value in want.items():
        check(stream.get(field) == value,
              f"{path}: {field} is {stream.get(field)!r}, not {value!r}")
    check(Fraction(fmt["duration"]) == Fraction(frames, RATE),
          f"{path}: lasts {fmt['duration']} s, not {frames / RATE}")


def top_level_boxes(path):
    with open(path, "rb") as f:
        data = f.read()
    boxes, pos = [], 0
    while pos + 8 <= len(data):
        size = int.from_bytes(data[pos:pos + 4], "big")
        boxes.append(data[pos + 4:pos + 8].decode("latin-1"))
        if size < 8:
            break
        pos += size
    return boxes


WEB_TAGS = {"width": WIDTH, "height": HEIGHT, "pix_fmt": "yuv420p", "color_range": "tv",
            "color_space": "bt709", "color_primaries": "bt709", "color_transfer": "bt709",
            "sample_aspect_ratio": "1:1", "r_frame_rate": "60/1"}


def group_web(work):
    raw = os.path.join(work, "frames.rgb")
    capture(SIZE_ARGS + ["--raw", raw, "--video", "intro.mp4"], work)
    capture(SIZE_ARGS + ["--video", "intro.webm"], work)
    size = f"{WIDTH}x{HEIGHT}"
    for name, extra in (("intro.mp4", {"codec_name": "h264", "profile": "High",
                                       "chroma_location": "center"}),
                        ("intro.webm", {"codec_name": "vp9"})):
        path = os.path.join(work, name)
        check_tags(path, {**WEB_TAGS, **extra})
        if name.endswith(".mp4"):
            check_frames(path, exact=True)
        else:
            print(f"{name}: {check_changes_only(path)} frames stored", flush=True)
        average, worst = psnr(path, raw, size)
        print(f"{name}: PSNR {average:.2f} dB on average, {worst:.2f} dB at worst", flush=True)
        check(average >= 48 and worst >= 40,
              f"{name}: PSNR {average} average, {worst} worst; wanted 48 and 40")
    boxes = top_level_boxes(os.path.join(work, "intro.mp4"))
    check("moov" in boxes and boxes.index("moov") < boxes.index("mdat"),
          f"intro.mp4: the index does not come first: {boxes}")


def group_lossless(work):
    raw = os.path.join(work, "frames.rgb")
    capture(SIZE_ARGS + ["--aspect", "--raw", raw, "--video", "intro.mkv", "--lossless"], work)
    path = os.path.join(work, "intro.mkv")
    check_tags(path, {"codec_name": "h264", "width": WIDTH, "height": 480, "pix_fmt": "gbrp",
                      "color_space": "gbr", "color_primaries": "bt709",
                      "color_transfer": "bt709", "sample_aspect_ratio": "1:1"})
    check_frames(path, exact=False)
    decoded = frame_hashes(["-i", path, "-pix_fmt", "rgb24"])
    original = frame_hashes(raw_input_args(f"{WIDTH}x480") + [raw])
    differ = [n for n, (a, b) in enumerate(zip(decoded, original)) if a != b]
    check(len(decoded) == len(original) and not differ,
          f"intro.mkv: {len(decoded)} frames decoded, {len(original)} captured; frames "
          f"{differ[:5]} differ")


def group_cli(work):
    refused = [(["--video", "intro.avi"], "--video makes .mp4"),
               (["--video", "intro.mkv"], "give --lossless too"),
               (["--video", "intro.mp4", "--lossless"], "--lossless video is a .mkv"),
               (["--lossless"], "--lossless is for --video"),
               (["--video", "same.mp4", "--gif", "./same.mp4"], "two outputs"),
               (["--video", "-"], "standard output cannot take"),
               (["--flash-report", "-"], "standard output cannot take")]
    for args, message in refused:
        r = subprocess.run([CAPTURE] + args, cwd=work, capture_output=True, text=True)
        check(r.returncode == 2 and message in r.stderr,
              f"{args}: status {r.returncode}, said {r.stderr!r}")
    check(os.listdir(work) == [], f"refused runs left {os.listdir(work)}")
    # On a terminal the progress bar shows, and a line on what was written ends the run.
    status, shown = on_terminal([CAPTURE, "--video", os.path.join(work, "small.mp4"), "--scale", "1"])
    text = shown.decode(errors="replace")
    check(status == 0 and "scenes" in text, f"on a terminal: status {status}, showed {text!r}")
    line = re.search(r"wrote \S*/small\.mp4: H\.264, 320 x 200, (\d+) frames at 60 a second "
                     r"\(69\.80 s\), [0-9.]+ MiB", text)
    check(line and int(line.group(1)) == FRAMES, f"no summary of the video in {text!r}")


def group_crt(work):
    # The default video, crt at 1600 x 1200, over a second of the ray bursts, whose lines a pixel
    # wide are the hardest for 4:2:0: it shows the look without the mask.
    part = ["--from", "36.5", "--to", "37.5"]
    capture(part + ["--video", "crt.mp4"], work)
    path = os.path.join(work, "crt.mp4")
    stream, _ = probe(path)
    check((stream["width"], stream["height"]) == (1600, 1200), f"crt.mp4: {stream}")
    look = part + ["--scale", "5", "--aspect", "--look", "crt"]
    plain = psnr_of_capture(path, look + ["--mask", "off"], "1600x1200")
    masked = psnr_of_capture(path, look, "1600x1200")
    print(f"crt.mp4: PSNR {plain[0]:.2f} / {plain[1]:.2f} dB against the frames without the "
          f"mask, {masked[0]:.2f} / {masked[1]:.2f} dB with it", flush=True)
    check(plain[0] > masked[0] + 1.5 and plain[1] > masked[1] + 1.5,
          f"crt.mp4 is no nearer the maskless frames: {plain}, {masked}")


def chapters_of(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_chapters", "-of", "json", path],
                         check=True, capture_output=True, text=True).stdout
    return [(c["tags"]["title"], Fraction(c["start"]) * Fraction(c["time_base"]),
             Fraction(c["end"]) * Fraction(c["time_base"])) for c in json.loads(out)["chapters"]]


def at_refresh(t):
    """The first refresh at or after t seconds, as a fraction."""
    n = -(-t * RATE // 1)
    return Fraction(n, RATE)


def group_chapters(work):
    # Where each scene ends in the run, as the scene pages' manifest has it.
    capture(["--scene-pages", "pages"], work)
    ends = [at_refresh(Fraction(s["time"]).limit_denominator(10**9))
            for s in capture_test.load(os.path.join(work, "pages", "scenes.json"))]
    starts = [Fraction(0)] + ends[:-1]
    small = ["--scale", "1", "--look", "sharp"]
    for name, extra, unit in (("c.mp4", [], Fraction(1, 1000)), ("c.webm", [], Fraction(1, 1000)),
                              ("c.mkv", ["--lossless"], Fraction(1, 10**9))):
        capture(small + extra + ["--video", name], work)
        chapters = chapters_of(os.path.join(work, name))
        check([c[0] for c in chapters] == capture_test.SCENES,
              f"{name}: chapters {[c[0] for c in chapters]}")
        # Each from its scene's first refresh to the next one's, to the millisecond at least.
        wrong = [(c, s, e) for c, s, e in zip(chapters, starts, ends)
                 if abs(c[1] - s) > unit or abs(c[2] - e) > unit]
        check(len(chapters) == 9 and not wrong, f"{name}: chapters against the scenes: {wrong}")

    # A part: the scenes within it, counted from its start, the first and last cut to it.
    capture(small + ["--from", "25", "--to", "greetings", "--video", "part.mp4"], work)
    chapters = chapters_of(os.path.join(work, "part.mp4"))
    check([c[0] for c in chapters] == ["bouncing-ball", "closing-bursts", "computer-and-figure"] and
          chapters[0][1] == 0 and abs(chapters[1][1] - (ends[3] - 25)) <= Fraction(1, 1000) and
          abs(chapters[-1][2] - (ends[5] - 25)) <= Fraction(1, 1000),
          f"the part's chapters: {chapters}")

    # For a description: from 0:00, each at least ten seconds by the starts as written, every
    # scene in order in one of them.
    capture(["--chapters", "chapters.txt"], work)
    with open(os.path.join(work, "chapters.txt")) as f:
        lines = f.read().splitlines()
    written = []
    for line in lines:
        m = re.fullmatch(r"(\d+):(\d\d) (.+)", line)
        check(m is not None, f"a description line {line!r}")
        if m:
            written.append((int(m.group(1)) * 60 + int(m.group(2)), m.group(3).split(" / ")))
    seconds = [w[0] for w in written] + [int(ends[-1])]
    check(seconds[0] == 0 and all(b - a >= 10 for a, b in zip(seconds, seconds[1:])),
          f"the description's chapters start at {seconds}")
    check([n for w in written for n in w[1]] == capture_test.SCENES, f"description {lines}")
    check(len(written) >= 3, f"video sites want three chapters at least: {lines}")
    # Each starts where its first scene does.
    for at, names in written:
        check(at == int(starts[capture_test.SCENES.index(names[0])]), f"{names} at {at} s")

    r = subprocess.run([CAPTURE, "--from", "rotating-cube", "--to", "58", "--chapters", "c.txt"],
                       cwd=work, capture_output=True, text=True)
    check(r.returncode == 1 and "too short for a chapter" in r.stderr and
          not os.path.exists(os.path.join(work, "c.txt")), f"a part of 6 s: {r}")


def subtitle_streams(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "s", "-show_streams",
                          "-of", "json", path], check=True, capture_output=True, text=True).stdout
    return json.loads(out)["streams"]


def extracted_cues(path):
    """The subtitle stream's cues as ffmpeg reads them back and writes them as WebVTT: (start,
    end, text), times as Decimal seconds, the text's lines joined by newlines."""
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:s", "-f", "webvtt", "-"],
                       capture_output=True, text=True)
    check(r.returncode == 0, f"{path}: no subtitles to read back: {r.stderr[-200:]}")
    out = r.stdout
    blocks = out.split("\n\n")
    check(r.returncode != 0 or blocks[0].strip() == "WEBVTT",
          f"{path}: its subtitles read back as {out[:80]!r}")
    stamp = r"(?:(\d+):)?(\d\d):(\d\d\.\d\d\d)"
    cues = []
    for block in blocks[1:]:
        lines = block.strip("\n").split("\n")
        m = re.fullmatch(stamp + " --> " + stamp, lines[0])
        check(m is not None and len(lines) >= 2, f"{path}: a cue {block!r}")
        if m:
            g = m.groups()
            start = int(g[0] or 0) * 3600 + int(g[1]) * 60 + Decimal(g[2])
            end = int(g[3] or 0) * 3600 + int(g[4]) * 60 + Decimal(g[5])
            cues.append((start, end, "\n".join(lines[1:])))
    return cues


def shown(cues, moment):
    """The lines the cues show at `moment`, in the order their cues started."""
    return [line for s, e, t in sorted(cues, key=lambda c: c[0]) if s <= moment < e
            for line in t.split("\n")]


def different_screens(a, b):
    """The moments at which two lists of cues show other lines, among those at which any starts
    or ends: MP4's timed text cannot overlap, so it shows the same words as one cue for each
    stretch of the same lines."""
    moments = sorted({t for c in a + b for t in c[:2]})
    return [m for m in moments if shown(a, m) != shown(b, m)]


def packet_order(path):
    """The packets of a file in the order they are stored: (stream, time in seconds)."""
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time",
                          "-of", "csv=p=0", path], check=True, capture_output=True, text=True).stdout
    return [(int(i), float(t)) for i, t in (line.split(",")[:2] for line in out.split())]


def group_subtitles(work):
    """The videos carry the transcript's cues as their one subtitle stream, not shown by
    default: read back by ffmpeg, the cues of a run are those --transcript writes in the same
    run, to the millisecond, for the whole intro and for a part. WebM and Matroska keep each cue
    as it is; MP4's timed text shows, at every moment, the lines of the cues that show then."""
    small = ["--scale", "1", "--look", "sharp"]
    part = ["--from", "greetings", "--to", "rotating-cube"]
    cases = [("c.mp4", small, "mov_text", "handler_name"),
             ("c.webm", small, "webvtt", "title"),
             ("c.mkv", small + ["--lossless"], "webvtt", "title"),
             ("part.mp4", small + part, "mov_text", "handler_name"),
             ("part.mkv", small + part + ["--lossless"], "webvtt", "title"),
             ("up.mp4", ["--from", "36", "--to", "38"], "mov_text", "handler_name")]
    for name, args, codec, title in cases:
        option = "--upload" if name.startswith("up") else "--video"
        vtt = name + ".vtt"
        capture(args + [option, name, "--transcript", vtt], work)
        path = os.path.join(work, name)
        streams = subtitle_streams(path)
        check(len(streams) == 1, f"{name}: {len(streams)} subtitle streams, not one")
        if not streams:
            continue
        s = streams[0]
        tags = s.get("tags", {})
        check(s["codec_name"] == codec and s["disposition"]["default"] == 0 and
              tags.get(title) == "Words on the screen" and
              # Matroska leaves "und" unwritten (its default, "eng", would show)
              tags.get("language", "und") == "und",
              f"{name}: subtitles {s['codec_name']}, default {s['disposition']['default']}, "
              f"tags {tags}")
        got = extracted_cues(path)
        want = capture_test.read_vtt(os.path.join(work, vtt))
        check(len(want) > 3 or name == "up.mp4", f"{vtt}: only {len(want)} cues")
        if codec == "webvtt":
            wrong = [(g, w) for g, w in zip(got, want) if g != w]
            check(len(got) == len(want) and not wrong,
                  f"{name}: {len(got)} cues, the transcript {len(want)}; differ: {wrong[:3]}")
        else:
            wrong = different_screens(got, want)
            check(got and not wrong, f"{name}: other words than the transcript's at {wrong[:5]}")
        print(f"{name}: {len(streams)} {codec} stream of {len(got)} cues, the transcript's "
              f"{len(want)}", flush=True)
        if name.endswith(".webm") or name.endswith(".mkv"):
            # Each cue stored among the frames of its time, not after them all.
            order = packet_order(path)
            misplaced = [(t, n) for n, (i, t) in enumerate(order) if i == 1 and any(
                (j == 0 and (u > t + 0.1 if m < n else u < t - 0.1)) for m, (j, u) in enumerate(order))]
            check(not misplaced, f"{name}: cues stored away from their frames: {misplaced[:3]}")

    # The greetings stand together on the screen: MP4 shows them as one cue a line each.
    lines = [t for _, _, t in extracted_cues(os.path.join(work, "part.mp4"))]
    check("to\nPemko\nDorfin" in "".join(lines), f"part.mp4: the greetings as {lines[:4]}")

    # A part without words: a video without subtitles, and no word of complaint.
    capture(small + ["--from", "rotating-cube", "--to", "53", "--video", "none.webm"], work)
    check(subtitle_streams(os.path.join(work, "none.webm")) == [],
          "none.webm: subtitles for a part without words")


def group_upload(work):
    # The ray bursts, lines a pixel wide side by side in different colours: the hardest second.
    part = ["--from", "36", "--to", "37.5"]
    capture(part + ["--upload", "up.mp4"], work)
    path = os.path.join(work, "up.mp4")
    check_tags(path, {**WEB_TAGS, "codec_name": "h264", "profile": "High", "width": 3200,
                      "height": 2400, "chroma_location": "center"}, frames=90)
    # Only the changed pictures, each at its refresh, and a key frame every half second.
    frames = frame_times(path)
    times = [t for t, _ in frames]
    keys = [t for t, key in frames if key]
    check(keys == [0, Fraction(1, 2), 1] and times == sorted(set(times)) and
          all((t * RATE).denominator == 1 for t in times) and len(frames) < 90,
          f"up.mp4: {len(frames)} frames, key frames at {keys}, not every half second")
    boxes = top_level_boxes(path)
    check(boxes.index("moov") < boxes.index("mdat"), f"up.mp4: the index after the data: {boxes}")
    check([c[0] for c in chapters_of(path)] == ["closing-bursts", "computer-and-figure"],
          f"up.mp4: chapters {chapters_of(path)}")
    # Every block decodes to its colour, and the picture is within the PSNR goal.
    r = subprocess.run([ROUNDTRIP, path, CAPTURE] + part, capture_output=True, text=True)
    print(r.stdout, flush=True)
    check(r.returncode == 0 and "blocks exactly right: 100.0000 %" in r.stdout,
          f"the round trip: {r.returncode} {r.stdout} {r.stderr}")
    for args, message in ((["--upload", "up.webm"], "--upload makes an .mp4"),
                          (["--upload", "u.mp4", "--look", "crt"], "sharp pixels")):
        r = subprocess.run([CAPTURE] + args, cwd=work, capture_output=True, text=True)
        check(r.returncode == 2 and message in r.stderr, f"{args}: {r.returncode} {r.stderr!r}")


def group_same(work):
    """Every kind of video and the GIF are the same bytes on one core as on all of them: the
    encoders' threads do not follow the machine. A stretch with the most change (the ray bursts
    and the figure), where frame threads differ most."""
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 2:
        print("skipped: one processor, nothing to compare with", flush=True)
        return
    part = ["--from", "closing-bursts", "--to", "computer-and-figure"]
    for name, option, args in (("x.mp4", "--video", []), ("x.webm", "--video", []),
                               ("x.mkv", "--video", ["--lossless"]),
                               ("x.gif", "--gif", ["--scale", "2"]), ("up.mp4", "--upload", [])):
        output = [option, name] + args
        files = []
        for affinity in ({cpus[0]}, set(cpus)):
            subdir = os.path.join(work, f"on-{len(affinity)}")
            os.makedirs(subdir, exist_ok=True)
            r = subprocess.run([CAPTURE] + part + output, cwd=subdir, capture_output=True,
                               preexec_fn=lambda a=affinity: os.sched_setaffinity(0, a))
            check(r.returncode == 0, f"{name} on {len(affinity)} cores: {r.stderr.decode()}")
            with open(os.path.join(subdir, name), "rb") as f:
                files.append(f.read())
        check(files[0] == files[1] and len(files[0]) > 1000,
              f"{name}: {len(files[0])} bytes on one core, {len(files[1])} on {len(cpus)}, "
              "not the same")


GROUPS = {"web": group_web, "lossless": group_lossless, "cli": group_cli, "crt": group_crt,
          "same": group_same, "chapters": group_chapters, "subtitles": group_subtitles,
          "upload": group_upload}


def main():
    global CAPTURE, ROUNDTRIP
    parser = argparse.ArgumentParser()
    parser.add_argument("--capture", required=True)
    parser.add_argument("--roundtrip")
    args = parse(parser, GROUPS)
    CAPTURE = capture_test.CAPTURE = os.path.abspath(args.capture)
    ROUNDTRIP = args.roundtrip and os.path.abspath(args.roundtrip)
    if args.group == "upload" and not ROUNDTRIP:
        sys.exit("the upload group needs --roundtrip")
    return run(f"video {args.group}", GROUPS[args.group], ["ffmpeg", "ffprobe"],
               tools_required=True)


if __name__ == "__main__":
    sys.exit(main())

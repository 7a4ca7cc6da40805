#!/usr/bin/env python3
"""Runs the real vemu on a private virtual X server and checks what its window shows and how
the program ends.

    window_test.py --vemu PATH --reference PATH --version X.Y.Z GROUP

GROUP is one of: cli, picture, stops, keys, full-run. Exits 0 when every check passes, 1 on a
failure and 77 (skipped) when a tool it needs is missing.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness.checks import check, parse, run
from harness.pictures import (HEIGHT, WIDTH, check_screenshot, describe_differences,
                              logical_pixels, picture_rect)
from harness.x11 import (FullscreenRequests, Run, VirtualScreen, XError, capture, close_window,
                         current_window, destroy_window, find_window, press, program_env,
                         sanitized, wait_for_size, wait_for_title, wait_for_window, window_after,
                         window_size, window_title, x_tool)

NOTICE = " ** EGUIBMENT USED: 286 10 MHZ - EGA **"
WIDTH, HEIGHT = 320, 200
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)  # colour 15
LIGHT_GREY = (170, 170, 170)  # colour 7, the text screen's cursor
DEFAULT_WINDOW = (800, 600)  # on a 1280 x 1024 screen


# --- what the picture should be --------------------------------------------------------------


def expected_text_row(reference, text):
    rows = subprocess.run([reference, "text", text], capture_output=True, text=True,
                          check=True).stdout.split()
    return [[WHITE if bit == "#" else BLACK for bit in row] for row in rows]



def notice_differences(picture, reference):
    """How the picture differs from the notice: the count and description of the pixels of
    text row 1 that differ, and the pixels below it that are not black."""
    pixels = logical_pixels(picture)
    expected = expected_text_row(reference, NOTICE)
    count, detail = describe_differences([row[:len(NOTICE) * 8] for row in pixels[:8]], expected)
    stray = [(x, y) for y in range(8, HEIGHT) for x in range(WIDTH) if pixels[y][x] != BLACK]
    return count, detail, stray


def check_notice(picture, reference, where):
    count, detail, stray = notice_differences(picture, reference)
    check(count == 0, f"{where}: text row 1 shows the notice in colour 15 on black"
          + (f"; {count} pixels differ:\n{detail}" if count else ""))
    check(not stray, f"{where}: rows 8-199 are black"
          + (f"; not at {stray[:5]}" if stray else ""))


def check_border_black(picture, where):
    x0, y0, w, h = picture_rect(picture.width, picture.height)
    stray = [(x, y) for y in range(0, picture.height, 4) for x in range(0, picture.width, 4)
             if not (x0 <= x < x0 + w and y0 <= y < y0 + h) and picture.at(x, y) != BLACK]
    check(not stray, f"{where}: the border around the picture is black"
          + (f"; not at {stray[:5]}" if stray else ""))


def is_cursor_grey(colour):
    """The cursor's colour, or a blend of it with black where the picture is scaled smoothly."""
    return colour[0] == colour[1] == colour[2] <= LIGHT_GREY[0]


def text_screen_state(picture):
    """'on' or 'off' for the cursor when the window shows the text screen, else what is wrong.

    The cursor is an underline in the first of 80 x 25 cells of 8 x 14 scan lines, on scan lines
    11 and 12: 4 x 2 pixels of the picture, scaled as the picture is, so a pixel's margin around
    it may show either colour or a grey between them."""
    x0, y0, w, h = picture_rect(picture.width, picture.height)
    line = h / 350
    cursor_x = range(x0, x0 + w // 80 + 1)
    cursor_y = range(int(y0 + 10 * line), int(y0 + 14 * line) + 1)
    for y in range(picture.height):
        if picture.row_is_black(y):
            continue
        for x in range(picture.width):
            colour = picture.at(x, y)
            if colour != BLACK and not (x in cursor_x and y in cursor_y and is_cursor_grey(colour)):
                return f"{colour} at ({x}, {y})"
    centre = picture.at(x0 + w // 160, int(y0 + 12 * line))
    return "on" if centre == LIGHT_GREY else "off"



# --- the groups ----------------------------------------------------------------------------


def run_cli(args, work):
    """Options and the absence of a display: status and messages."""
    usage = "usage: vemu"
    cases = [
        # arguments, environment changes, status, stdout has, stderr has
        (["--help"], {}, 0, usage, None),
        (["-h"], {}, 0, usage, None),
        (["--version"], {}, 0,
         f"vemu {args.version}\nCopyright 2026 The VEMU developers\nLicence: MIT", None),
        (["--bogus"], {}, 2, None, "--bogus"),
        (["extra"], {}, 2, None, "extra"),
        (["--help", "more"], {}, 2, None, "unexpected argument 'more'"),
        (["--fullscreen", "extra"], {}, 2, None, "unexpected argument 'extra'"),
        (["--fullscreen=no"], {}, 2, None, "vemu: --fullscreen takes no value"),
        (["--fullscreen=1"], {}, 2, None, "vemu: --fullscreen takes no value"),
        (["--fullscreen", "--fullscreen"], {}, 2, None, "vemu: --fullscreen is given twice"),
        (["--help", "--help"], {}, 2, None, "vemu: --help is given twice"),
        (["--full"], {}, 2, None, "unknown option --full"),
        (["-h", "x"], {}, 2, None, "x"),
        (["--screenshot-dir"], {}, 2, None, "--screenshot-dir"),
        (["--screenshot-dir", ""], {}, 2, None, "--screenshot-dir needs a folder"),
        (["--screenshot-dir", "a", "--screenshot-dir=b"], {}, 2, None, "--screenshot-dir"),
        # Numbers as vemu-capture reads them, worded alike.
        *[(["--speed", v], {}, 2, None, f"vemu: --speed needs a number from 0.25 to 4, not '{v}'")
          for v in ("0x1p-2", " 1", "1 ", "+1", "1e0", "inf", "0.2", "4.01", ".")],
        # Moments: checked before anything runs (no window tried: status 2, not 1), a name in
        # any case, a typo told the nearest name, a time past the end told the intro's length.
        (["--list-scenes", "--start", "bogus"], {}, 2, None,
         "--start needs seconds, m:ss.fff or a scene's name, not 'bogus'; the scenes, nearest "
         "first: "),
        (["--list-scenes", "--speed", "2"], {}, 2, None,
         "--list-scenes plays nothing, so --speed does not go with it"),
        (["--paused", "--list-scenes"], {}, 2, None, "so --paused does not go with it"),
        (["--start", "greeting"], {}, 2, None, "not 'greeting'; the scenes, nearest first: "
         "greetings, "),
        (["--start", "100", "--time-of-day", "12:00:00"], {}, 2, None,
         "vemu: --start 100 is past the end: the intro lasts 1:09."),
        (["--start", "1:10"], {}, 2, None, "--start 1:10 is past the end"),
        (["--start", "1e1"], {}, 2, None, "not '1e1'"),
        *[(["--start", t], {}, 1, None, "vemu: cannot open a window: ")
          for t in ("GREETINGS", "Opening-Titles", ".5", "5.", "0:46.5", "1:09")],
        (["--fullscreen"], {"DISPLAY": None}, 1, None, "vemu: cannot open a window: "),
        ([], {"DISPLAY": None}, 1, None, "vemu: cannot open a window: "),
        ([], {"DISPLAY": ":999"}, 1, None, "vemu: cannot open a window: "),
    ]
    for arguments, changes, status, out_has, err_has in cases:
        env = {k: v for k, v in program_env(os.environ).items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env["DISPLAY"] = ":999"
        for key, value in changes.items():
            env.pop(key, None)
            if value is not None:
                env[key] = value
        name = " ".join(arguments) or f"no option, DISPLAY={env.get('DISPLAY')}"
        run = Run(args.vemu, env, *arguments)
        got = run.wait(timeout=5)
        out, err = run.output()
        check(got == status, f"{name}: exit status {got}, expected {status}, within 5 s "
              f"({run.elapsed():.2f} s)")
        if out_has is not None:
            check(out.startswith(out_has) and err == "", f"{name}: {out_has!r} on stdout only")
        if err_has is not None:
            check(err_has in err and out == "", f"{name}: {err_has!r} on stderr, stdout empty")
        if status == 2:
            check(err.endswith("\n(vemu --help tells more)\n"), f"{name}: where to read more")
            check("\nusage: vemu " in err, f"{name}: the usage's synopsis")
        if arguments == ["--help"]:
            keys = ["Space, P", ". (full stop)", "F12", "Alt+Enter, F11", "Esc, Q", "--fullscreen",
                    "--screenshot-dir"]
            check(all(key in out for key in keys), f"--help lists the keys and options {keys}")
    run_list_scenes(args)


def run_list_scenes(args):
    """--list-scenes: every start plus its length is the next start, and the names are the
    intro's."""
    run = Run(args.vemu, program_env(os.environ), "--list-scenes", "--time-of-day", "12:00:00")
    got = run.wait(timeout=5)
    out, err = run.output()
    check(got == 0 and err == "", f"--list-scenes: status {got}, {err!r}")
    rows = [line.split() for line in out.splitlines()[1:]]
    check(len(rows) == 9 and all(len(row) == 4 and row[3] == "s" for row in rows),
          f"--list-scenes: nine rows of name, start, length: {out!r}")

    def milliseconds(text):
        minutes, seconds = text.split(":") if ":" in text else ("0", text)
        whole, fraction = seconds.split(".")
        check(len(fraction) == 3, f"--list-scenes: {text} in milliseconds")
        return (int(minutes) * 60 + int(whole)) * 1000 + int(fraction)

    check(rows[0][0] == "start-up" and rows[0][1] == "0:00.000", f"the start first: {rows[0]}")
    for row, following in zip(rows, rows[1:]):
        check(milliseconds(row[1]) + milliseconds(row[2]) == milliseconds(following[1]),
              f"--list-scenes: {row[0]} at {row[1]} for {row[2]} s, then {following[1]}")


def run_picture(args, work):
    """The text screen while the program calibrates, then the notice, at two window sizes."""
    with VirtualScreen() as screen:
        check_picture(args, screen)


def check_picture(args, screen):
    run = screen.run(args.vemu)
    window = wait_for_window(screen, run.process)
    if not check(window is not None, "the window titled VEMU appears"):
        return
    appeared = run.elapsed()
    check_text_screen(screen, window, run, appeared)
    # The graphics mode comes after the calibration, which starts once the loop's speed has
    # settled (up to two seconds); the notice then stays up for five.
    graphics_at = None
    while graphics_at is None and run.elapsed() < appeared + 6:
        if text_screen_state(capture(screen, window)) not in ("on", "off"):
            graphics_at = run.elapsed()
    if not check(graphics_at is not None, "the graphics mode comes within 6 s"):
        return
    run.sleep_until(graphics_at + 0.5)
    window = current_window(screen, run, "the notice")
    if window is None:
        return
    picture = capture(screen, window)
    check((picture.width, picture.height) == DEFAULT_WINDOW,
          f"the window's default size is {picture.width} x {picture.height}")
    check_notice(picture, args.reference,
                 f"{graphics_at - appeared + 0.5:.1f} s after the window appeared")
    window = current_window(screen, run, "resizing")
    if window is not None:
        check_resized_notice(args, screen, window)


def check_text_screen(screen, window, run, appeared):
    """The calibration takes a second from the start: the text screen, its cursor blinking. The
    window is read until the cursor has shown both ways, however few reads a slow machine makes
    meanwhile, or until the text screen gives way to the graphics mode; in the first 0.8 s
    every read must show the text screen."""
    states, stray = [], None
    while not {"on", "off"} <= set(states) and run.elapsed() < appeared + 6:
        read_at = run.elapsed()
        state = text_screen_state(capture(screen, window))
        if state not in ("on", "off"):
            if read_at < appeared + 0.8:
                stray = state
            break
        states.append(state)
    check(stray is None, f"text screen: black but for the cursor ({len(states)} captures)"
          + (f"; {stray}" if stray else ""))
    check({"on", "off"} <= set(states), f"text screen: the cursor blinks {states}")


def check_resized_notice(args, screen, window):
    """The window made 1000 x 600 while the notice shows: the notice in its 4:3 rectangle, at the
    next refresh after the window's new size is known, and black around it."""
    x_tool(screen, "xdotool", "windowsize", window, "1000", "600")
    deadline = time.monotonic() + 3
    while True:
        picture = capture(screen, window)
        resized = (picture.width, picture.height) == (1000, 600)
        count, _, stray = notice_differences(picture, args.reference)
        if (resized and count == 0 and not stray) or time.monotonic() > deadline:
            break
    if check(resized, f"the window resized to 1000x600 ({picture.width} x {picture.height})"):
        check_notice(picture, args.reference, "at 1000 x 600")
        check_border_black(picture, "at 1000 x 600")


def send_signal(number):
    return lambda run, screen, window: run.process.send_signal(number)


# How soon a stop ends the program, from the moment it is asked for: at once, with room for a
# loaded machine and the sanitizers.
STOPS_WITHIN = 1.0


def run_stops(args, work):
    """Stopping the program while it plays: signals, the window's close, the window destroyed
    by another program and its connection to the X server killed (xkill), on a bare server and
    under a window manager."""
    lost = "vemu: the window was closed by another program\n"
    # {display} is the X server's name.
    cut = ("vemu: the connection to the X server {display} was closed by another program or by "
           "the server\n")

    def close(run, screen, window):
        close_window(screen, window)

    def destroy(run, screen, window):
        destroy_window(screen, window)

    def kill_client(run, screen, window):
        x_tool(screen, "xkill", "-id", window)

    def kill_client_and_terminate(run, screen, window):
        """xkill and SIGTERM at once: the signal may interrupt Xlib as it finds the connection
        gone, or end the program first."""
        xkill = subprocess.Popen(["xkill", "-id", window], env=screen.env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run.process.send_signal(signal.SIGTERM)
        xkill.wait(timeout=10)

    cases = [
        # name, how to stop it, the (exit status, stderr) it may end with, under a window manager
        ("SIGTERM", send_signal(signal.SIGTERM), [(143, "")], False),
        ("SIGINT", send_signal(signal.SIGINT), [(130, "")], False),
        ("window closed", close, [(0, "")], False),
        ("window destroyed", destroy, [(1, lost)], False),
        ("connection killed", kill_client, [(1, cut)], False),
        ("connection killed as SIGTERM arrives", kill_client_and_terminate,
         [(1, cut), (143, "")], False),
        ("window closed under a window manager", close, [(0, "")], True),
        ("window destroyed under a window manager", destroy, [(1, lost)], True),
    ]
    for name, stop, outcomes, managed in cases:
        with VirtualScreen(window_manager=managed) as screen:
            expected = [(status, err.format(display=screen.display)) for status, err in outcomes]
            check_stop(args, screen, name, stop, expected)


def check_stop(args, screen, name, stop, outcomes):
    run = screen.run(args.vemu)
    window = window_after(screen, run, name, 2.0)
    if window is None:
        return
    asked = run.elapsed()
    try:
        stop(run, screen, window)
    except XError as e:
        check(False, f"{name}: asking the program to stop: {e}")
        return
    got = run.wait(timeout=10)
    took = run.elapsed() - asked
    out, err = run.output()
    statuses = [status for status, _ in outcomes]
    check(got in statuses, f"{name}: exit status {got}, expected {' or '.join(map(str, statuses))}")
    check(got is not None and took < STOPS_WITHIN,
          f"{name}: stopped within {STOPS_WITHIN} s ({took:.2f} s)")
    expected = dict(outcomes).get(got, outcomes[0][1])
    check(out == "" and err == expected, f"{name}: stdout {out!r}, stderr {err!r}, expected "
          f"{expected!r}")


PAUSED = "VEMU \u2013 paused"
NOTICE_SHOWS = 4.95  # seconds of period time, as vemu-capture records it
STEPS = 180  # three seconds of refreshes
PAUSE = 5.0


def notice_picture(reference):
    """The notice's picture: its row of text in colour 15 on black, the rest black."""
    text = expected_text_row(reference, NOTICE)
    return ([row + [BLACK] * (WIDTH - len(row)) for row in text]
            + [[BLACK] * WIDTH for _ in range(HEIGHT - len(text))])


def first_capture(screen, window, run, holds, timeout):
    """When the window first shows a picture of which `holds` is true, as the span of elapsed
    seconds it lies in: from the start of the read before (which did not show it) to the end
    of the read that did; None when it does not within `timeout`. A slow machine reads slowly,
    and the span says how far the moment is known."""
    deadline = run.elapsed() + timeout
    earliest = run.elapsed()
    while run.elapsed() < deadline:
        started = run.elapsed()
        picture = capture(screen, window)
        if holds(picture):
            return earliest, run.elapsed(), picture
        earliest = started
    return None


def keys_pause_step_save_escape(args, screen, parent):
    """While the notice shows: Space pauses, F12 saves in the --screenshot-dir folder, not the
    pictures directory (never over an existing file), "." steps, F12 where a file stands in the
    folder's place says why, Space resumes; the notice then lasts its period time plus the pause
    less the steps. Esc ends the run."""
    folder, pictures = os.path.join(parent, "shots"), os.path.join(parent, "pictures")
    os.makedirs(folder)
    with open(os.path.join(folder, "vemu-0002.png"), "wb") as mine:
        mine.write(b"mine")
    saved = []
    run = screen.run(args.vemu, "--screenshot-dir", folder, env={"XDG_PICTURES_DIR": pictures})
    try:
        window = wait_for_window(screen, run.process)
        if not check(window is not None, "keys: the window appears"):
            return
        notice = first_capture(screen, window, run,
                               lambda p: text_screen_state(p) not in ("on", "off"), timeout=10)
        if not check(notice is not None, "keys: the notice appears"):
            return
        *shown, picture = notice
        paused_at = run.elapsed()
        press(screen, window, "space")
        check(wait_for_title(screen, window, PAUSED) is not None,
              f"Space: the title reads {PAUSED!r} ({window_title(screen, window)!r})")
        pause_seen = run.elapsed()
        saved = keys_save(screen, window, run, folder, pictures)
        keys_step_and_fail_to_save(screen, window, folder)
        run.sleep_until(paused_at + PAUSE)
        resumed_at, resume_seen = keys_resume(screen, window, run)
        ended = first_capture(screen, window, run, lambda p: p.data != picture.data, timeout=15)
        if check(ended is not None, "keys: the notice ends"):
            check_notice_lasted(shown, ended, (resumed_at - pause_seen, resume_seen - paused_at))
        keys_escape(screen, window, run, folder)
    finally:
        run.process.kill()
        run.wait(timeout=10)
    notice = notice_picture(args.reference)
    for name, data in saved:
        with tempfile.NamedTemporaryFile(suffix=".png") as copy:
            copy.write(data)
            copy.flush()
            check_screenshot(copy.name, notice, f"F12: {name}")


def keys_save(screen, window, run, folder, pictures):
    """Paused: F12 twice saves vemu-0001.png and, past the file already there, vemu-0003.png,
    in the folder and not the pictures directory, and tells of each in the title for two
    seconds. Returns the files' names and contents."""
    saved = []
    for name in ("vemu-0001.png", "vemu-0003.png"):
        last_saved = run.elapsed()
        press(screen, window, "F12")
        path = os.path.join(folder, name)
        title = f"{PAUSED} \u2013 saved {path}"
        check(wait_for_title(screen, window, title) is not None,
              f"F12: the title reads {title!r} ({window_title(screen, window)!r})")
        with open(path, "rb") as f:
            saved.append((name, f.read()))
    with open(os.path.join(folder, "vemu-0002.png"), "rb") as mine:
        check(mine.read() == b"mine", "F12: vemu-0002.png, already there, is left as it was")
    check(not os.path.exists(pictures), "F12: nothing goes to the pictures directory")
    # From before the key was sent to when the title is seen back: at least the two seconds,
    # however late a slow machine sees either.
    gone = wait_for_title(screen, window, PAUSED, timeout=10)
    shown_for = run.elapsed() - last_saved
    check(gone is not None and shown_for > 1.5, "F12: the title tells of the file for two "
          "seconds " + (f"(back {shown_for:.2f} s after F12)" if gone is not None
                        else "(it stays)"))
    return saved


def keys_step_and_fail_to_save(screen, window, folder):
    """Paused: STEPS presses of "." and then F12 with a file in the folder's place, which the
    title tells of."""
    press(screen, window, *["period"] * STEPS)
    shutil.rmtree(folder)
    with open(folder, "w") as in_the_way:
        in_the_way.write("a file, not a folder")
    press(screen, window, "F12")
    # Keys are handled in order, and each step shows its refresh before the next: once F12 tells
    # why it failed, every step has been taken, however long a slow machine took.
    failed = f"{PAUSED} \u2013 cannot save a screenshot in {folder}: Not a directory"
    check(wait_for_title(screen, window, failed, timeout=60) is not None,
          f"F12 with a file in the folder's place: the title says why "
          f"({window_title(screen, window)!r})")


def keys_resume(screen, window, run):
    """Space plays on: when it was sent and when the title no longer told of the pause."""
    resumed_at = run.elapsed()
    press(screen, window, "space")
    deadline = time.monotonic() + 10
    while "paused" in window_title(screen, window) and time.monotonic() < deadline:
        time.sleep(0.02)
    resume_seen = run.elapsed()
    # The failure's notice stays in the title for its two seconds.
    check(wait_for_title(screen, window, "VEMU", timeout=10) is not None,
          f"Space again: the title reads 'VEMU' ({window_title(screen, window)!r})")
    return resumed_at, resume_seen


def check_notice_lasted(shown, ended, paused):
    """The notice, shown and ended within those spans of elapsed seconds and paused for a time
    within `paused`, lasted its period time plus the pause less the steps.

    Each moment is known within a span: from before its key was sent to when the title told of
    it, or from the read before the one that saw it to the end of that read. A slow machine
    widens the spans. The pause, the first step and the refreshes that show the notice come and
    go each round by up to a refresh, and a stall of the intro's thread longer than the host
    catches up with moves the rest later (a tenth of a second or two on a busy machine); a pause
    not kept or steps not taken are off by seconds."""
    expected = [NOTICE_SHOWS + p - STEPS / 60 for p in paused]
    lasted = (ended[0] - shown[1], ended[1] - shown[0])
    rounding = 1.0
    check(lasted[0] - rounding <= expected[1] and expected[0] <= lasted[1] + rounding,
          f"the notice showed for {lasted[0]:.2f} to {lasted[1]:.2f} s: {NOTICE_SHOWS} s, "
          f"paused {paused[0]:.2f} to {paused[1]:.2f} s, less {STEPS} steps of 1/60 s, "
          f"makes {expected[0]:.2f} to {expected[1]:.2f} s")


def keys_escape(screen, window, run, folder):
    """Esc ends the run at once with status 0, the failed save the only thing it printed."""
    asked = run.elapsed()
    press(screen, window, "Escape")
    got = run.wait(timeout=10)
    check(got == 0 and run.elapsed() - asked < 5,
          f"Esc: exit status {got}, expected 0, at once ({run.elapsed() - asked:.2f} s)")
    out, err = run.output()
    expected_err = f"vemu: cannot save a screenshot in {folder}: Not a directory\n"
    check(out == "" and err == expected_err, f"keys: only the failed save printed {out!r} {err!r}")


def keys_quit(args, screen, name, key, options):
    """Q ends a paused run at once with status 0, paused by P or from the start (--paused);
    --fullscreen asks for fullscreen first, and a window manager grants it."""
    try:
        requests = FullscreenRequests(screen)
    except XError as e:
        check(False, f"{name}: listening for fullscreen requests: {e}")
        return
    run = screen.run(args.vemu, *options)
    paused_from_start = "--paused" in options
    try:
        window = wait_for_window(screen, run.process, PAUSED if paused_from_start else "VEMU")
        if not check(window is not None, f"{name}: the window appears"):
            return
        fullscreen = "--fullscreen" in options
        asked_fullscreen = requests.asked_by(window, timeout=3 if fullscreen else 0.5)
        check(asked_fullscreen == fullscreen,
              f"{name}: the window {'asks' if asked_fullscreen else 'does not ask'} for fullscreen")
        if fullscreen and screen.window_manager:
            check(wait_for_size(screen, window, (1280, 1024)),
                  f"{name}: the window fills the screen ({window_size(screen, window)})")
            # The program sees the new size too: the cursor shows where the text screen, drawn
            # at that size, has it. Paused from the start, the text screen stays however long a
            # slow machine takes, and its cursor blinks on the window's own clock.
            deadline, state = time.monotonic() + 30, None
            while state != "on" and time.monotonic() < deadline:
                state = text_screen_state(capture(screen, window))
            check(state == "on", f"{name}: the text screen fills the screen, its cursor on "
                  f"({state})")
            press(screen, window, "F11")
            check(wait_for_size(screen, window, DEFAULT_WINDOW),
                  f"{name}: F11 gives the window its size back ({window_size(screen, window)})")
        if paused_from_start:
            check(wait_for_title(screen, window, PAUSED) is not None, f"{name}: paused")
        else:
            run.sleep_until(1.5)
            press(screen, window, "p")
            check(wait_for_title(screen, window, PAUSED) is not None, f"{name}: P pauses")
        asked = run.elapsed()
        press(screen, window, key)
        got = run.wait(timeout=10)
        out, err = run.output()
        check(got == 0 and run.elapsed() - asked < STOPS_WITHIN,
              f"{name}: exit status {got}, expected 0, within {STOPS_WITHIN} s "
              f"({run.elapsed() - asked:.2f} s)")
        check(out == "" and err == "", f"{name}: nothing printed {out!r} {err!r}")
    finally:
        requests.close()
        run.process.kill()
        run.wait(timeout=10)


def keys_fullscreen_burst(args, screen, name, toggles):
    """F11 pressed again and again, 1 ms apart, with no window manager to carry the changes
    out, and then Esc: the program still stops at once."""
    run = screen.run(args.vemu)
    try:
        window = window_after(screen, run, name, 1.5)
        if window is None:
            return
        press(screen, window, *["F11"] * toggles, delay=1)
        asked = run.elapsed()
        x_tool(screen, "xdotool", "key", "Escape")
        got = run.wait(timeout=10)
        took = run.elapsed() - asked
        check(got == 0 and took < STOPS_WITHIN,
              f"{name}, then Esc: exit status {got}, expected 0, within {STOPS_WITHIN} s "
              f"({took:.2f} s)")
    finally:
        run.process.kill()
        run.wait(timeout=10)


def run_keys(args, work):
    """The player's keys, typed into the window."""
    with VirtualScreen() as screen:
        keys_pause_step_save_escape(args, screen, work)
    cases = [
        # name, the case, under a window manager
        ("Q while paused", lambda screen, name: keys_quit(args, screen, name, "q", []), False),
        ("Q while paused, started with --fullscreen",
         lambda screen, name: keys_quit(args, screen, name, "q", ["--fullscreen"]), False),
        ("Q while paused, started paused with --fullscreen under a window manager",
         lambda screen, name: keys_quit(args, screen, name, "q", ["--fullscreen", "--paused"]),
         True),
        ("61 fullscreen toggles",
         lambda screen, name: keys_fullscreen_burst(args, screen, name, 61), False),
    ]
    for name, run_case, managed in cases:
        with VirtualScreen(window_manager=managed) as screen:
            run_case(screen, name)


def run_full(args, work):
    """The whole intro to its end: status 0, nothing printed, the window gone."""
    with VirtualScreen() as screen:
        run = screen.run(args.vemu)
        check(wait_for_window(screen, run.process) is not None, "the window appears")
        got = run.wait(timeout=args.end_timeout)
        out, err = run.output()
        check(got == 0, f"the intro ends with status {got} after {run.elapsed():.1f} s")
        check(out == "" and err == "", f"nothing printed {out!r} {err!r}")
        check(find_window(screen) is None, "the window has closed")


MANAGED_GROUPS = ("stops", "keys")  # those with cases under a window manager
GROUPS = {"cli": run_cli, "picture": run_picture, "stops": run_stops, "keys": run_keys,
          "full-run": run_full}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vemu", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--end-timeout", type=float, default=300)
    parser.add_argument("--sanitize", default="", help="the sanitizers vemu was built with")
    args = parse(parser, GROUPS)
    sanitized(args.sanitize)
    tools = ["Xvfb", "xwininfo", "convert", "xdotool"]
    if args.group == "stops":
        tools += ["xkill"]
    if args.group in MANAGED_GROUPS:
        tools += ["openbox", "xprop"]
    return run(f"window {args.group}", lambda work: GROUPS[args.group](args, work), tools)


if __name__ == "__main__":
    sys.exit(main())

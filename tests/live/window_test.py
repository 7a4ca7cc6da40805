#!/usr/bin/env python3
"""Runs the real vemu on a private virtual X server and checks what its window shows and how
the program ends.

    window_test.py --vemu PATH --render-text PATH --version X.Y.Z GROUP

GROUP is one of: cli, picture, stops, full-run. Exits 0 when every check passes, 1 on a
failure and 77 (skipped) when a tool it needs is missing.
"""

import argparse
import ctypes
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

NOTICE = " ** EGUIBMENT USED: 286 10 MHZ - EGA **"
WIDTH, HEIGHT = 320, 200
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)  # colour 15
LIGHT_GREY = (170, 170, 170)  # colour 7, the text screen's cursor
DEFAULT_WINDOW = (960, 720)  # on a 1280 x 1024 screen
SKIPPED = 77

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


# --- the X server and the window -------------------------------------------------------------

PR_SET_PDEATHSIG = 1
libc = ctypes.CDLL(None, use_errno=True)


def end_with_this_test():
    """For a child process: the kernel sends it SIGTERM should this script die before it has
    stopped the child, even of a signal that no `finally` sees."""
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def stop_process(process, timeout=10):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class VirtualScreen:
    """An Xvfb of 1280 x 1024 on a display number of its own, answering before it is used.

    The number is drawn at random from a high range rather than taken as the first free one:
    another X server on this machine (one whose lock file this one cannot see) can hold the
    low numbers' sockets, and a program would then fail to connect or reach the wrong server.

    Use it as
        screen = VirtualScreen()
        try:
            screen.start()
            ...
        finally:
            screen.stop()
    so that the server and the programs run on it end however the test does.
    """

    ATTEMPTS = 8

    def __init__(self):
        self.process = None
        self.runs = []

    def start(self):
        for _ in range(self.ATTEMPTS):
            if self._start(random.randrange(100, 30000)):
                return self
        raise RuntimeError("Xvfb did not start")

    def stop(self):
        """Ends the programs run on this screen, then the server; harmless when done already."""
        for run in self.runs:
            stop_process(run.process)
        self.runs = []
        if self.process is not None:
            stop_process(self.process)
            self.process = None

    def run(self, vemu, *args):
        run = Run(vemu, self.env(), *args)
        self.runs.append(run)
        return run

    def _start(self, number):
        read_end, write_end = os.pipe()
        self.log = tempfile.TemporaryFile()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                 "1280x1024x24", "-nolisten", "tcp"],
                pass_fds=[write_end], stdout=self.log, stderr=self.log,
                preexec_fn=end_with_this_test)
        finally:
            os.close(write_end)
        try:
            with os.fdopen(read_end) as numbers:
                written = numbers.readline().strip()
            self.display = ":" + written
            if written == str(number) and self._answers():
                return True
        except BaseException:
            self.stop()
            raise
        self.stop()
        return False

    def _answers(self, timeout=5):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.process.poll() is None:
            root = subprocess.run(["xwininfo", "-root"], env=self.env(), capture_output=True,
                                  text=True, timeout=10)
            if root.returncode == 0:
                return "Width: 1280" in root.stdout and "Height: 1024" in root.stdout
            time.sleep(0.05)
        return False

    def env(self):
        env = program_env(dict(os.environ, DISPLAY=self.display))
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        return env


LEAK_CHECKED = False  # set from --sanitize


def program_env(env):
    """The environment vemu runs in. Under LeakSanitizer the GL driver would be unloaded before
    the leak check, leaving its own leaks without a name to tell them from ours; SDL's software
    renderer, drawing without GL, keeps every allocation attributable."""
    if LEAK_CHECKED:
        env = dict(env, SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        env["LSAN_OPTIONS"] = ":".join(
            filter(None, [env.get("LSAN_OPTIONS"), "print_suppressions=0",
                          "suppressions=" + suppressions]))
    return env


def x_tool(screen, *args):
    return subprocess.run(args, env=screen.env(), capture_output=True, text=True, timeout=10)


def find_window(screen, title="VEMU"):
    """The id of the shown window with this title, or None."""
    listing = x_tool(screen, "xwininfo", "-root", "-children").stdout
    for line in listing.splitlines():
        if f'"{title}"' in line:
            window = line.split()[0]
            state = x_tool(screen, "xwininfo", "-id", window).stdout
            if "Map State: IsViewable" in state:
                return window
    return None


def wait_for_window(screen, process, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        window = find_window(screen)
        if window:
            return window
        time.sleep(0.02)
    return None


def current_window(screen, run, what):
    """The program's window found anew, right before acting on it, once the program is seen
    to be still running; None (a failed check) otherwise."""
    if not check(run.process.poll() is None,
                 f"{what}: the program is still running (status {run.process.poll()})"):
        return None
    window = find_window(screen)
    check(window is not None, f"{what}: the window is there")
    return window


class Picture:
    """A captured window: rows of (r, g, b)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def row_is_black(self, y):
        start = y * self.width * 3
        return not any(self.data[start:start + self.width * 3])


def read_ppm(data):
    # P6, then width, height and maxval as whitespace-separated fields, one whitespace byte,
    # then the pixels.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return Picture(width, height, data[pos + 1:pos + 1 + width * height * 3])


def capture(screen, window):
    dump = subprocess.run(["xwd", "-id", window, "-silent"], env=screen.env(),
                          capture_output=True, timeout=10).stdout
    ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=dump, capture_output=True,
                         timeout=10).stdout
    return read_ppm(ppm)


class XClient:
    """A connection of this script's own to the X server, for what no X tool does.

    Xlib's default answer to an X error (a window that has gone, say) is to exit the process:
    this script's `finally` would not run and its X server would be left behind. Errors are
    kept instead, and a request that failed says so."""

    class ErrorEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                    ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                    ("minor_code", ctypes.c_ubyte)]

    ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ErrorEvent))
    errors = []

    @staticmethod
    @ERROR_HANDLER
    def _keep_error(_display, event):
        XClient.errors.append(event.contents.error_code)
        return 0

    def __init__(self, screen):
        x11 = self.x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XSetErrorHandler.argtypes = [self.ERROR_HANDLER]
        x11.XSetErrorHandler.restype = ctypes.c_void_p
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XSetErrorHandler(self._keep_error)
        self.display = x11.XOpenDisplay(screen.display.encode())
        if not self.display:
            raise RuntimeError(f"cannot connect to {screen.display}")

    def request(self, send):
        """Sends what `send` asks for and waits for the server's answer: whether it succeeded."""
        XClient.errors = []
        try:
            send(self.x11, self.display)
            self.x11.XSync(self.display, False)
        finally:
            self.x11.XCloseDisplay(self.display)
        return not XClient.errors


def close_window(screen, window):
    """Asks the window to close as a window manager does: WM_DELETE_WINDOW."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 24)]

    def send(x11, display):
        message = ClientMessage()
        message.type = 33  # ClientMessage
        message.window = int(window, 16)
        message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", False)
        message.format = 32
        message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", False)
        message.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, message.window, False, 0, ctypes.byref(message))

    return XClient(screen).request(send)


def destroy_window(screen, window):
    """Destroys the window from another client, as a misbehaving program or a tool may."""
    return XClient(screen).request(lambda x11, display: x11.XDestroyWindow(display,
                                                                           int(window, 16)))


# --- what the picture should be --------------------------------------------------------------


def picture_rect(width, height):
    """The 4:3 rectangle the 320 x 200 picture fills, centred in the window."""
    w = min(width, height * 4 // 3)
    h = w * 3 // 4
    return (width - w) // 2, (height - h) // 2, w, h


def logical_pixels(picture):
    """The 320 x 200 picture read back at the centre of each logical pixel."""
    x0, y0, w, h = picture_rect(picture.width, picture.height)
    return [[picture.at(x0 + int((x + 0.5) * w / WIDTH), y0 + int((y + 0.5) * h / HEIGHT))
             for x in range(WIDTH)] for y in range(HEIGHT)]


def expected_text_row(render_text, text):
    rows = subprocess.run([render_text, text], capture_output=True, text=True,
                          check=True).stdout.split()
    return [[WHITE if bit == "#" else BLACK for bit in row] for row in rows]


def describe_differences(actual, expected, origin_y=0, limit=8):
    lines = []
    for y, (got_row, want_row) in enumerate(zip(actual, expected)):
        for x, (got, want) in enumerate(zip(got_row, want_row)):
            if got != want:
                lines.append(f"  ({x}, {origin_y + y}): {got}, expected {want}")
    shown = lines[:limit] + ([f"  ... {len(lines) - limit} more"] if len(lines) > limit else [])
    return len(lines), "\n".join(shown)


def check_notice(picture, render_text, where):
    pixels = logical_pixels(picture)
    expected = expected_text_row(render_text, NOTICE)
    count, detail = describe_differences([row[:len(NOTICE) * 8] for row in pixels[:8]], expected)
    check(count == 0, f"{where}: text row 1 shows the notice in colour 15 on black"
          + (f"; {count} pixels differ:\n{detail}" if count else ""))
    stray = [(x, y) for y in range(8, HEIGHT) for x in range(WIDTH) if pixels[y][x] != BLACK]
    check(not stray, f"{where}: rows 8-199 are black"
          + (f"; not at {stray[:5]}" if stray else ""))


def check_border_black(picture, where):
    x0, y0, w, h = picture_rect(picture.width, picture.height)
    stray = [(x, y) for y in range(0, picture.height, 4) for x in range(0, picture.width, 4)
             if not (x0 <= x < x0 + w and y0 <= y < y0 + h) and picture.at(x, y) != BLACK]
    check(not stray, f"{where}: the border around the picture is black"
          + (f"; not at {stray[:5]}" if stray else ""))


def text_screen_state(picture):
    """'on' or 'off' for the cursor when the window shows the text screen, else what is wrong.

    The cursor is an underline in the first of 80 x 25 cells of 8 x 14 scan lines, on scan lines
    11 and 12; a scan line's margin around it may show either colour."""
    x0, y0, w, h = picture_rect(picture.width, picture.height)
    line = h / 350
    cursor_x = range(x0, x0 + w // 80 + 1)
    cursor_y = range(int(y0 + 10 * line), int(y0 + 14 * line) + 1)
    for y in range(picture.height):
        if picture.row_is_black(y):
            continue
        for x in range(picture.width):
            colour = picture.at(x, y)
            if colour != BLACK and not (x in cursor_x and y in cursor_y and colour == LIGHT_GREY):
                return f"{colour} at ({x}, {y})"
    centre = picture.at(x0 + w // 160, int(y0 + 12 * line))
    return "on" if centre == LIGHT_GREY else "off"


# --- running the program ---------------------------------------------------------------------


class Run:
    def __init__(self, vemu, env, *args):
        self.started = time.monotonic()
        self.stdout = tempfile.TemporaryFile()
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen([vemu, *args], env=env, stdout=self.stdout,
                                        stderr=self.stderr, preexec_fn=end_with_this_test)

    def elapsed(self):
        return time.monotonic() - self.started

    def sleep_until(self, seconds):
        time.sleep(max(0.0, seconds - self.elapsed()))

    def wait(self, timeout):
        """The exit status, or None when the program is still running after `timeout` s."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None

    def output(self):
        self.stdout.seek(0)
        self.stderr.seek(0)
        return self.stdout.read().decode(errors="replace"), self.stderr.read().decode(
            errors="replace")


def run_cli(args):
    """Options and the absence of a display: status and messages."""
    usage = "usage: vemu"
    cases = [
        # arguments, environment changes, status, stdout has, stderr has
        (["--help"], {}, 0, usage, None),
        (["--version"], {}, 0, f"vemu {args.version}\n", None),
        (["--bogus"], {}, 2, None, "--bogus"),
        (["extra"], {}, 2, None, "extra"),
        (["--help", "more"], {}, 2, None, "more"),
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
            check(usage in err, f"{name}: the usage on stderr")


def run_picture(args):
    """The text screen while the program calibrates, then the notice, at two window sizes."""
    screen = VirtualScreen()
    try:
        screen.start()
        check_picture(args, screen)
    finally:
        screen.stop()


def check_picture(args, screen):
    run = screen.run(args.vemu)
    window = wait_for_window(screen, run.process)
    if not check(window is not None, "the window titled VEMU appears"):
        return
    appeared = run.elapsed()

    # The calibration takes a second from the start: the text screen, its cursor blinking.
    states = []
    while run.elapsed() < appeared + 0.8:
        states.append(text_screen_state(capture(screen, window)))
    bad = [s for s in states if s not in ("on", "off")]
    check(not bad, f"text screen: black but for the cursor ({len(states)} captures)"
          + (f"; {bad[0]}" if bad else ""))
    check("on" in states and "off" in states, f"text screen: the cursor blinks {states}")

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
    check_notice(picture, args.render_text,
                 f"{graphics_at - appeared + 0.5:.1f} s after the window appeared")

    window = current_window(screen, run, "resizing")
    if window is None:
        return
    x_tool(screen, "xdotool", "windowsize", window, "1000", "600")
    time.sleep(0.4)
    picture = capture(screen, window)
    if check((picture.width, picture.height) == (1000, 600), "the window resized to 1000x600"):
        check_notice(picture, args.render_text, "at 1000 x 600")
        check_border_black(picture, "at 1000 x 600")


def send_signal(number):
    def stop(run, screen, window):
        run.process.send_signal(number)
        return True
    return stop


def run_stops(args):
    """Stopping the program while it plays: signals, the window's close, and the window
    destroyed by another program."""
    lost = "vemu: the window was closed by another program\n"
    cases = [
        # name, how to stop it, exit status, stderr
        ("SIGTERM", send_signal(signal.SIGTERM), 143, ""),
        ("SIGINT", send_signal(signal.SIGINT), 130, ""),
        ("window closed", lambda run, screen, window: close_window(screen, window), 0, ""),
        ("window destroyed", lambda run, screen, window: destroy_window(screen, window), 1, lost),
    ]
    for name, stop, status, stderr in cases:
        screen = VirtualScreen()
        try:
            screen.start()
            check_stop(args, screen, name, stop, status, stderr)
        finally:
            screen.stop()


def check_stop(args, screen, name, stop, status, stderr):
    run = screen.run(args.vemu)
    if not check(wait_for_window(screen, run.process) is not None, f"{name}: the window appears"):
        return
    run.sleep_until(2.0)
    window = current_window(screen, run, name)
    if window is None:
        return
    asked = run.elapsed()
    if not check(stop(run, screen, window), f"{name}: asked the program to stop"):
        return
    got = run.wait(timeout=10)
    out, err = run.output()
    check(got == status, f"{name}: exit status {got}, expected {status}")
    check(got is not None and run.elapsed() - asked < 5,
          f"{name}: stopped at once ({run.elapsed() - asked:.2f} s)")
    check(out == "" and err == stderr, f"{name}: stdout {out!r}, stderr {err!r}, expected "
          f"{stderr!r}")


def run_full(args):
    """The whole intro to its end: status 0, nothing printed, the window gone."""
    screen = VirtualScreen()
    try:
        screen.start()
        run = screen.run(args.vemu)
        check(wait_for_window(screen, run.process) is not None, "the window appears")
        got = run.wait(timeout=args.end_timeout)
        out, err = run.output()
        check(got == 0, f"the intro ends with status {got} after {run.elapsed():.1f} s")
        check(out == "" and err == "", f"nothing printed {out!r} {err!r}")
        check(find_window(screen) is None, "the window has closed")
    finally:
        screen.stop()


GROUPS = {"cli": run_cli, "picture": run_picture, "stops": run_stops, "full-run": run_full}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vemu", required=True)
    parser.add_argument("--render-text", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--end-timeout", type=float, default=300)
    parser.add_argument("--sanitize", default="", help="the sanitizers vemu was built with")
    parser.add_argument("group", choices=GROUPS)
    args = parser.parse_args()
    global LEAK_CHECKED
    LEAK_CHECKED = "address" in args.sanitize

    missing = [tool for tool in ("Xvfb", "xwd", "xwininfo", "convert", "xdotool")
               if shutil.which(tool) is None]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIPPED
    # A SIGTERM (from a test runner giving up, say) ends the script through its `finally`s.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    GROUPS[args.group](args)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

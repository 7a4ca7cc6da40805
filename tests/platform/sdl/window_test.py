#!/usr/bin/env python3
"""Runs the real vemu on a private virtual X server and checks what its window shows and how
the program ends.

    window_test.py --vemu PATH --reference PATH --version X.Y.Z GROUP

GROUP is one of: cli, picture, stops, keys, full-run. Exits 0 when every check passes, 1 on a
failure and 77 (skipped) when a tool it needs is missing.
"""

import argparse
import ctypes
import os
import random
import shutil
import struct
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
DEFAULT_WINDOW = (800, 600)  # on a 1280 x 1024 screen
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
    """An Xvfb of 1280 x 1024 on a display number of its own, answering before it is used, with
    openbox managing its windows when asked for.

    The server never resets (-noreset). By default an X server resets whenever its last client
    leaves, and connections that come meanwhile (the program's, or a probe's) may be refused;
    the probes here come and go all the time, so a reset could fall at any moment.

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

    def __init__(self, window_manager=False):
        self.window_manager = window_manager
        self.process = None
        self.manager = None
        self.runs = []

    def start(self):
        for _ in range(self.ATTEMPTS):
            if self._start(random.randrange(100, 30000)):
                if self.window_manager:
                    self._start_window_manager()
                return self
        raise RuntimeError("Xvfb did not start")

    def stop(self):
        """Ends the programs run on this screen, the window manager, then the server; harmless
        when done already."""
        for run in self.runs:
            stop_process(run.process)
        self.runs = []
        for process in (self.manager, self.process):
            if process is not None:
                stop_process(process)
        self.manager = self.process = None

    def run(self, vemu, *args, cwd=None, env=None):
        # The checks read the colour numbers' own pixels back: sharp, unless a test asks.
        if not any(a.startswith("--look") for a in args):
            args = ("--look", "sharp") + args
        run = Run(vemu, {**self.env(), **(env or {})}, *args, cwd=cwd)
        self.runs.append(run)
        return run

    def _start_window_manager(self, timeout=10):
        """openbox, once it manages the screen: it names itself on the root window."""
        self.manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                                        stdout=self.log, stderr=self.log,
                                        preexec_fn=end_with_this_test)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.manager.poll() is None:
            named = x_tool(self, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
            if "window id" in named.stdout:
                return
            time.sleep(0.05)
        raise RuntimeError(f"openbox did not start (status {self.manager.poll()})")

    def _start(self, number):
        read_end, write_end = os.pipe()
        self.log = tempfile.TemporaryFile()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                 "1280x1024x24", "-nolisten", "tcp", "-noreset"],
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
THREAD_CHECKED = False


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
    if THREAD_CHECKED:
        # ThreadSanitizer sleeps a second before the process ends while other threads still
        # run. A window destroyed by another program leaves SDL, and the GL driver's threads
        # with it, to the process's end, and would seem to take that second to stop.
        env["TSAN_OPTIONS"] = ":".join(filter(None, [env.get("TSAN_OPTIONS"),
                                                     "atexit_sleep_ms=0"]))
    return env


def x_tool(screen, *args):
    return subprocess.run(args, env=screen.env(), capture_output=True, text=True, timeout=10)


def find_window(screen, title="VEMU"):
    """The id of the shown window with this title, or None; under a window manager, inside
    the frame it is given."""
    listing = x_tool(screen, "xwininfo", "-root", "-tree").stdout
    for line in listing.splitlines():
        if f'"{title}"' in line:
            window = line.split()[0]
            state = x_tool(screen, "xwininfo", "-id", window).stdout
            if "Map State: IsViewable" in state:
                return window
    return None


def wait_for_window(screen, process, title="VEMU", timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        window = find_window(screen, title)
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
        if pos >= len(data):
            # A converter that failed writes nothing.
            raise ValueError("not a PPM: it ends before its header does")
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return Picture(width, height, data[pos + 1:pos + 1 + width * height * 3])


def capture(screen, window):
    """The window's pixels as the X server holds them, read through a connection of this
    script's own: one request, quick enough to see a message that shows for two seconds on a
    slow machine (an X tool and a converter per read were not)."""
    with XConnection(screen) as x:
        return x.window_picture(int(window, 16))


class XError(Exception):
    """A request of this script's own to the X server failed; the checks report it."""


class ErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, as far as the pixels' layout."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ErrorEvent))
x_errors = []  # (display, error code, request code) since each connection's last sync


@ERROR_HANDLER
def keep_x_error(display, event):
    x_errors.append((display, event.contents.error_code, event.contents.request_code))
    return 0


_libx11 = None


def libx11():
    """Xlib with the prototypes of the calls made here, loaded once. Xlib's default answer to an
    X error (a window that has gone, say) is to exit the process: this script's `finally` would
    not run and its X server would be left behind. Errors are kept instead, for XConnection.sync
    to report."""
    global _libx11
    if _libx11 is None:
        vp, window, integer = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
        prototypes = {
            "XOpenDisplay": (vp, [ctypes.c_char_p]),
            "XCloseDisplay": (integer, [vp]),
            "XSetErrorHandler": (vp, [ERROR_HANDLER]),
            "XInternAtom": (ctypes.c_ulong, [vp, ctypes.c_char_p, integer]),
            "XDefaultRootWindow": (window, [vp]),
            "XSelectInput": (integer, [vp, window, ctypes.c_long]),
            "XSendEvent": (integer, [vp, window, integer, ctypes.c_long, vp]),
            "XDestroyWindow": (integer, [vp, window]),
            "XSync": (integer, [vp, integer]),
            "XPending": (integer, [vp]),
            "XNextEvent": (integer, [vp, vp]),
            "XGetGeometry": (integer, [vp, window, ctypes.POINTER(window)]
                             + [ctypes.POINTER(integer)] * 2
                             + [ctypes.POINTER(ctypes.c_uint)] * 4),
            "XGetImage": (ctypes.POINTER(XImage), [vp, window, integer, integer, ctypes.c_uint,
                                                   ctypes.c_uint, ctypes.c_ulong, integer]),
            "XDestroyImage": (integer, [ctypes.POINTER(XImage)]),
        }
        x11 = ctypes.CDLL("libX11.so.6")
        for name, (restype, argtypes) in prototypes.items():
            function = getattr(x11, name)
            function.restype, function.argtypes = restype, argtypes
        x11.XSetErrorHandler(keep_x_error)
        _libx11 = x11
    return _libx11


class XConnection:
    """A connection of this script's own to the X server, for what no X tool does. Every call
    that can fail is checked, and a failure raises XError: a failed check, never a crash.

    Use it as `with XConnection(screen) as x: ...`, which closes it however the block ends."""

    def __init__(self, screen, timeout=5):
        self.x11 = libx11()
        self.display = None
        # A server that has answered once keeps answering (it never resets, see VirtualScreen);
        # should it still refuse, the test waits a while and then says so.
        deadline = time.monotonic() + timeout
        while not self.display:
            self.display = self.x11.XOpenDisplay(screen.display.encode())
            if not self.display:
                if time.monotonic() > deadline:
                    raise XError(f"cannot connect to the X server {screen.display} "
                                 f"within {timeout} s")
                time.sleep(0.05)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None

    def atom(self, name):
        atom = self.x11.XInternAtom(self.display, name.encode(), False)
        if not atom:
            raise XError(f"the X server has no atom {name}")
        return atom

    def root(self):
        return self.x11.XDefaultRootWindow(self.display)

    Z_PIXMAP, ALL_PLANES, LSB_FIRST = 2, (1 << 64) - 1, 0

    def window_picture(self, window):
        """The window's pixels as a Picture; XError when it is gone or its pixels are not
        32-bit little-endian BGRX, the only layout a 24-bit virtual screen gives."""
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        found = self.x11.XGetGeometry(self.display, window, root, x, y, width, height, border,
                                      depth)
        self.sync("reading the window's size")
        if not found:
            raise XError("the window's size cannot be read")
        image = self.x11.XGetImage(self.display, window, 0, 0, width, height, self.ALL_PLANES,
                                   self.Z_PIXMAP)
        try:
            self.sync("reading the window's pixels")
            if not image:
                raise XError("the window's pixels cannot be read")
            layout = image.contents
            if (layout.bits_per_pixel != 32 or layout.byte_order != self.LSB_FIRST
                    or (layout.red_mask, layout.green_mask, layout.blue_mask)
                    != (0xFF0000, 0xFF00, 0xFF)):
                raise XError(f"the window's pixels are in an unknown layout "
                             f"({layout.bits_per_pixel} bits, masks {layout.red_mask:x})")
            return self._rgb(layout, ctypes.string_at(layout.data,
                                                      layout.bytes_per_line * layout.height))
        finally:
            if image:
                self.x11.XDestroyImage(image)

    @staticmethod
    def _rgb(layout, bgrx):
        w, h, stride = layout.width, layout.height, layout.bytes_per_line
        if stride != w * 4:
            bgrx = b"".join(bgrx[row * stride:row * stride + w * 4] for row in range(h))
        rgb = bytearray(w * h * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
        return Picture(w, h, bytes(rgb))

    def send_event(self, window, mask, event):
        if not self.x11.XSendEvent(self.display, window, False, mask, ctypes.byref(event)):
            raise XError("Xlib could not send the event")

    def sync(self, what):
        """Waits until the server has handled every request so far; XError when one failed."""
        self.x11.XSync(self.display, False)
        failed = [(code, request) for display, code, request in x_errors
                  if display == self.display]
        x_errors[:] = [error for error in x_errors if error[0] != self.display]
        if failed:
            raise XError(f"{what}: X errors (code, request) {failed}")


def close_window(screen, window):
    """Asks the window to close as a window manager does: WM_DELETE_WINDOW."""
    with XConnection(screen) as x:
        message = ClientMessage()
        message.type = CLIENT_MESSAGE
        message.window = int(window, 16)
        message.message_type = x.atom("WM_PROTOCOLS")
        message.format = 32
        message.data[0] = x.atom("WM_DELETE_WINDOW")
        message.data[1] = 0  # CurrentTime
        x.send_event(message.window, 0, message)
        x.sync("asking the window to close")


def destroy_window(screen, window):
    """Destroys the window from another client, as a misbehaving program or a tool may."""
    with XConnection(screen) as x:
        x.x11.XDestroyWindow(x.display, int(window, 16))
        x.sync("destroying the window")


class ClientMessage(ctypes.Structure):
    """XClientMessageEvent, padded to the size of any XEvent."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33


class FullscreenRequests(XConnection):
    """Listens on the root window, as a window manager does, for the requests of windows to be
    made fullscreen (_NET_WM_STATE); the bare virtual screen has no window manager to grant
    them."""

    SUBSTRUCTURE_NOTIFY = 1 << 19
    ADD = 1

    def __init__(self, screen):
        super().__init__(screen)
        try:
            self.state = self.atom("_NET_WM_STATE")
            self.fullscreen = self.atom("_NET_WM_STATE_FULLSCREEN")
            self.x11.XSelectInput(self.display, self.root(), self.SUBSTRUCTURE_NOTIFY)
            self.sync("listening on the root window")
        except BaseException:
            self.close()
            raise
        self.windows = set()

    def asked_by(self, window, timeout=3):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while self.x11.XPending(self.display):
                event = ClientMessage()
                self.x11.XNextEvent(self.display, ctypes.byref(event))
                if (event.type == CLIENT_MESSAGE and event.message_type == self.state
                        and event.data[0] == self.ADD and self.fullscreen in event.data[1:3]):
                    self.windows.add(event.window)
            if int(window, 16) in self.windows:
                return True
            time.sleep(0.02)
        return False


# --- the keys, the title and screenshots -----------------------------------------------------


def press(screen, window, *keys, delay=12):
    """Types keys into the window as a user does (XTEST), the window focused first, `delay` ms
    apart."""
    x_tool(screen, "xdotool", "windowfocus", "--sync", window)
    x_tool(screen, "xdotool", "key", "--delay", str(delay), *keys)


def window_title(screen, window):
    return subprocess.run(["xdotool", "getwindowname", window], env=screen.env(),
                          capture_output=True, timeout=10).stdout.decode(errors="replace").rstrip("\n")


def wait_for_title(screen, window, title, timeout=3):
    """How long until the window's title reads `title`; None when it never does."""
    start = time.monotonic()
    while time.monotonic() < start + timeout:
        if window_title(screen, window) == title:
            return time.monotonic() - start
        time.sleep(0.02)
    return None


def read_indexed_png(path):
    """The header's size, bit depth and colour type, and the palette, from the PNG's chunks."""
    with open(path, "rb") as f:
        data = f.read()
    pos, header, palette = 8, None, None
    while data[:8] == b"\x89PNG\r\n\x1a\n" and pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        pos += 12 + length
    return header, palette


STANDARD_PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0),
                    (170, 0, 170), (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255),
                    (85, 255, 85), (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85),
                    (255, 255, 255)]


def check_screenshot(path, expected, what, *others):
    """A screenshot: 1600 x 1200 in the 16 colours, every pixel of `expected` (rows of 320
    (r, g, b)), or of one of `others`, an exact block of 5 x 6."""
    header, palette = read_indexed_png(path)
    if not check(header == (1600, 1200, 4, 3) and palette == STANDARD_PALETTE,
                 f"{what}: 1600 x 1200, 4-bit indexed in the 16 colours ({header}, "
                 f"{palette and len(palette)} colours)"):
        return
    ppm = subprocess.run(["convert", path, "ppm:-"], capture_output=True, check=True,
                         timeout=10).stdout
    shot = read_ppm(ppm)

    def first_wrong_row(picture):
        for y in range(1200):
            row = b"".join(bytes(colour) * 5 for colour in picture[y // 6])
            if shot.data[y * 4800:(y + 1) * 4800] != row:
                return y
        return None

    wrong = first_wrong_row(expected)
    if wrong is not None and any(first_wrong_row(other) is None for other in others):
        wrong = None
    check(wrong is None, f"{what}: every pixel a block of 5 x 6 of the expected picture"
          + (f"; output row {wrong} differs" if wrong is not None else ""))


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


def expected_text_row(reference, text):
    rows = subprocess.run([reference, "text", text], capture_output=True, text=True,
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


# --- running the program ---------------------------------------------------------------------


class Run:
    def __init__(self, vemu, env, *args, cwd=None):
        self.started = time.monotonic()
        self.stdout = tempfile.TemporaryFile()
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen([os.path.abspath(vemu), *args], env=env,
                                        stdout=self.stdout, stderr=self.stderr, cwd=cwd,
                                        preexec_fn=end_with_this_test)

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

    # The calibration takes a second from the start: the text screen, its cursor blinking. The
    # window is read until the cursor has shown both ways, however few reads a slow machine makes
    # meanwhile, or until the text screen gives way to the graphics mode; in the first 0.8 s
    # every read must show the text screen.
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
    if window is None:
        return
    x_tool(screen, "xdotool", "windowsize", window, "1000", "600")
    # The picture is drawn again at the next refresh after the window's new size is known.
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


def run_stops(args):
    """Stopping the program while it plays: signals, the window's close, and the window
    destroyed by another program, on a bare server and under a window manager."""
    lost = "vemu: the window was closed by another program\n"

    def close(run, screen, window):
        close_window(screen, window)

    def destroy(run, screen, window):
        destroy_window(screen, window)

    cases = [
        # name, how to stop it, exit status, stderr, under a window manager
        ("SIGTERM", send_signal(signal.SIGTERM), 143, "", False),
        ("SIGINT", send_signal(signal.SIGINT), 130, "", False),
        ("window closed", close, 0, "", False),
        ("window destroyed", destroy, 1, lost, False),
        ("window closed under a window manager", close, 0, "", True),
        ("window destroyed under a window manager", destroy, 1, lost, True),
    ]
    for name, stop, status, stderr, managed in cases:
        screen = VirtualScreen(window_manager=managed)
        try:
            screen.start()
            check_stop(args, screen, name, stop, status, stderr)
        finally:
            screen.stop()


def check_stop(args, screen, name, stop, status, stderr):
    run = screen.run(args.vemu)
    if not check(wait_for_window(screen, run.process) is not None,
                 f"{name}: the window appears (status {run.process.poll()}, "
                 f"stderr {run.output()[1][-2000:]!r})"):
        return
    run.sleep_until(2.0)
    window = current_window(screen, run, name)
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
    check(got == status, f"{name}: exit status {got}, expected {status}")
    check(got is not None and took < STOPS_WITHIN,
          f"{name}: stopped within {STOPS_WITHIN} s ({took:.2f} s)")
    check(out == "" and err == stderr, f"{name}: stdout {out!r}, stderr {err!r}, expected "
          f"{stderr!r}")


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
        # From before the key was sent to when the title is seen back: at least the two
        # seconds, however late a slow machine sees either.
        gone = wait_for_title(screen, window, PAUSED, timeout=10)
        shown_for = run.elapsed() - last_saved
        check(gone is not None and shown_for > 1.5, "F12: the title tells of the file for two "
              "seconds " + (f"(back {shown_for:.2f} s after F12)" if gone is not None
                            else "(it stays)"))

        press(screen, window, *["period"] * STEPS)
        shutil.rmtree(folder)
        with open(folder, "w") as in_the_way:
            in_the_way.write("a file, not a folder")
        press(screen, window, "F12")
        # Keys are handled in order, and each step shows its refresh before the next: once F12
        # tells why it failed, every step has been taken, however long a slow machine took.
        failed = f"{PAUSED} \u2013 cannot save a screenshot in {folder}: Not a directory"
        check(wait_for_title(screen, window, failed, timeout=60) is not None,
              f"F12 with a file in the folder's place: the title says why "
              f"({window_title(screen, window)!r})")

        run.sleep_until(paused_at + PAUSE)
        resumed_at = run.elapsed()
        press(screen, window, "space")
        deadline = time.monotonic() + 10
        while "paused" in window_title(screen, window) and time.monotonic() < deadline:
            time.sleep(0.02)
        resume_seen = run.elapsed()
        # The failure's notice stays in the title for its two seconds.
        check(wait_for_title(screen, window, "VEMU", timeout=10) is not None,
              f"Space again: the title reads 'VEMU' ({window_title(screen, window)!r})")
        ended = first_capture(screen, window, run, lambda p: p.data != picture.data, timeout=15)
        if check(ended is not None, "keys: the notice ends"):
            # Each moment is known within a span: from before its key was sent to when the title
            # told of it, or from the read before the one that saw it to the end of that read.
            # A slow machine widens the spans. The pause, the first step and the refreshes that
            # show the notice come and go each round by up to a refresh, and a stall of the
            # intro's thread longer than the host catches up with moves the rest later (a
            # tenth of a second or two on a busy machine); a pause not kept or steps not taken
            # are off by seconds.
            paused = (resumed_at - pause_seen, resume_seen - paused_at)
            expected = [NOTICE_SHOWS + p - STEPS / 60 for p in paused]
            lasted = (ended[0] - shown[1], ended[1] - shown[0])
            rounding = 1.0
            check(lasted[0] - rounding <= expected[1] and expected[0] <= lasted[1] + rounding,
                  f"the notice showed for {lasted[0]:.2f} to {lasted[1]:.2f} s: {NOTICE_SHOWS} s, "
                  f"paused {paused[0]:.2f} to {paused[1]:.2f} s, less {STEPS} steps of 1/60 s, "
                  f"makes {expected[0]:.2f} to {expected[1]:.2f} s")
        asked = run.elapsed()
        press(screen, window, "Escape")
        got = run.wait(timeout=10)
        check(got == 0 and run.elapsed() - asked < 5,
              f"Esc: exit status {got}, expected 0, at once ({run.elapsed() - asked:.2f} s)")
        out, err = run.output()
        expected_err = f"vemu: cannot save a screenshot in {folder}: Not a directory\n"
        check(out == "" and err == expected_err, f"keys: only the failed save printed {out!r} {err!r}")
    finally:
        run.process.kill()
        run.wait(timeout=10)
    notice = notice_picture(args.reference)
    for name, data in saved:
        with tempfile.NamedTemporaryFile(suffix=".png") as copy:
            copy.write(data)
            copy.flush()
            check_screenshot(copy.name, notice, f"F12: {name}")


def window_size(screen, window):
    info = x_tool(screen, "xwininfo", "-id", window).stdout
    fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
    return int(fields.get("Width", 0)), int(fields.get("Height", 0))


def wait_for_size(screen, window, size, timeout=3):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if window_size(screen, window) == size:
            return True
        time.sleep(0.02)
    return False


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
        if not check(wait_for_window(screen, run.process) is not None,
                     f"{name}: the window appears"):
            return
        run.sleep_until(1.5)
        window = current_window(screen, run, name)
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


def run_keys(args):
    """The player's keys, typed into the window."""
    screen = VirtualScreen()
    try:
        screen.start()
        with tempfile.TemporaryDirectory() as parent:
            keys_pause_step_save_escape(args, screen, parent)
    finally:
        screen.stop()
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
        screen = VirtualScreen(window_manager=managed)
        try:
            screen.start()
            run_case(screen, name)
        finally:
            screen.stop()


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
    parser.add_argument("group", choices=GROUPS)
    args = parser.parse_args()
    global LEAK_CHECKED, THREAD_CHECKED
    LEAK_CHECKED = "address" in args.sanitize
    THREAD_CHECKED = "thread" in args.sanitize

    tools = ["Xvfb", "xwininfo", "convert", "xdotool"]
    if args.group in MANAGED_GROUPS:
        tools += ["openbox", "xprop"]
    missing = [tool for tool in tools if shutil.which(tool) is None]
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

"""A private X server for the window tests, the program run on it, and a connection of the test's
own to read windows back and send them what a user or a window manager would."""

import ctypes
import os
import random
import signal
import subprocess
import tempfile
import time

from harness.checks import check
from harness.pictures import Picture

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

    Use it as `with VirtualScreen() as screen: ...`, which starts it, and ends the server and
    the programs run on it however the block ends.
    """

    ATTEMPTS = 8

    def __init__(self, window_manager=False):
        self.window_manager = window_manager
        self.process = None
        self.manager = None
        self.runs = []

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *_):
        self.stop()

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



SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
LEAK_CHECKED = False  # set by sanitized()
THREAD_CHECKED = False


def sanitized(sanitizers):
    """Tells the runs to come which sanitizers the program was built with ("address,undefined",
    "thread" or "")."""
    global LEAK_CHECKED, THREAD_CHECKED
    LEAK_CHECKED = "address" in sanitizers
    THREAD_CHECKED = "thread" in sanitizers



def program_env(env):
    """The environment vemu runs in. Under LeakSanitizer the GL driver would be unloaded before
    the leak check, leaving its own leaks without a name to tell them from ours; SDL's software
    renderer, drawing without GL, keeps every allocation attributable."""
    if LEAK_CHECKED:
        env = dict(env, SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
        env["LSAN_OPTIONS"] = ":".join(
            filter(None, [env.get("LSAN_OPTIONS"), "print_suppressions=0",
                          "suppressions=" + SUPPRESSIONS]))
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


def window_after(screen, run, what, seconds):
    """The program's window once it has appeared and the run is `seconds` old, found anew; None
    (a failed check) when it does not appear or is gone by then."""
    if not check(wait_for_window(screen, run.process) is not None,
                 f"{what}: the window appears (status {run.process.poll()}, "
                 f"stderr {run.output()[1][-2000:]!r})"):
        return None
    run.sleep_until(seconds)
    return current_window(screen, run, what)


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



# --- the keys and the title -----------------------------------------------------------------


def press(screen, window, *keys, delay=12):
    """Types keys into the window as a user does (XTEST), the window focused first, `delay` ms
    apart."""
    x_tool(screen, "xdotool", "windowfocus", "--sync", window)
    x_tool(screen, "xdotool", "key", "--delay", str(delay), *keys)


def window_title(screen, window):
    named = subprocess.run(["xdotool", "getwindowname", window], env=screen.env(),
                           capture_output=True, timeout=10)
    return named.stdout.decode(errors="replace").rstrip("\n")


def wait_for_title(screen, window, title, timeout=3):
    """The window's title once it reads `title`; None when it does not within `timeout`."""
    return wait_for_title_with(screen, window, title, timeout, whole=True)


def wait_for_title_with(screen, window, part, timeout=3, whole=False):
    """The window's title once it has `part` in it (or is `part`, when `whole`); None when it
    does not within `timeout`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        title = window_title(screen, window)
        if title == part or (not whole and part in title):
            return title
        time.sleep(0.02)
    return None


def capture_when(screen, window, settled, timeout=5):
    """The window read back once `settled` holds of it, or as it is when the time is up: a
    message over the picture goes after about two seconds."""
    deadline = time.monotonic() + timeout
    while True:
        shown = capture(screen, window)
        if settled(shown) or time.monotonic() >= deadline:
            return shown
        time.sleep(0.05)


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


# --- running the program -------------------------------------------------------------------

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


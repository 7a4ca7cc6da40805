"""A program run with a terminal for its standard output and error, as a user at a shell runs
it: what it shows there is what the user sees."""

import os
import pty
import time


def on_terminal(argv, cwd=None, seen=None, timeout=None):
    """Runs `argv` on a new pseudo-terminal until it ends: its exit status and everything it
    showed. `seen(shown)` is called with all shown so far after each read; reading stops after
    `timeout` seconds, when given, and the program is then waited for all the same."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            if cwd is not None:
                os.chdir(cwd)
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    shown = b""
    deadline = None if timeout is None else time.monotonic() + timeout
    try:
        while deadline is None or time.monotonic() < deadline:
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # EIO: the program has closed its side
                break
            if not chunk:
                break
            shown += chunk
            if seen is not None:
                seen(shown)
        _, status = os.waitpid(pid, 0)
    finally:
        os.close(fd)
    return os.waitstatus_to_exitcode(status), shown

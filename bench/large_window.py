#!/usr/bin/env python3
"""What a very large window costs the presenter: vemu on a private virtual X server of
1280 x 1024, its window resized far beyond the screen, with figures for each size.

    bench/large_window.py [--vemu build/release/vemu] [--sizes 960x720,32767x32767]

For each size: the program's peak resident memory (VmHWM, shared memory included), the main
thread's share of a core (it only presents; the intro busy-waits on a thread of its own) over
five seconds of the notice and the scenes after it, and how long SIGTERM takes to end it.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "platform", "sdl"))
import window_test  # noqa: E402  (the private X server and its window helpers)

TICKS = os.sysconf("SC_CLK_TCK")


def status_field(pid, name):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(name + ":"):
                return int(line.split()[1])  # kB
    return 0


def thread_cpu_seconds(pid):
    with open(f"/proc/{pid}/task/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def measure(vemu, width, height, seconds):
    screen = window_test.VirtualScreen()
    try:
        screen.start()
        run = screen.run(vemu)
        window = window_test.wait_for_window(screen, run.process)
        if window is None:
            raise RuntimeError("the window did not appear")
        window_test.x_tool(screen, "xdotool", "windowsize", window, str(width), str(height))
        run.sleep_until(2.0)
        pid = run.process.pid
        cpu, wall = thread_cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        share = (thread_cpu_seconds(pid) - cpu) / (time.monotonic() - wall)
        peak = status_field(pid, "VmHWM")
        asked = time.monotonic()
        run.process.send_signal(signal.SIGTERM)
        status = run.wait(timeout=30)
        stop = time.monotonic() - asked
        return peak / 1024, share * 100, stop * 1000, status
    finally:
        screen.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vemu", default="build/release/vemu")
    parser.add_argument("--sizes", default="960x720,2560x1920,8192x8192,32767x32767")
    parser.add_argument("--seconds", type=float, default=5)
    args = parser.parse_args()
    env_driver = os.environ.get("SDL_RENDER_DRIVER", "SDL's choice")
    print(f"{args.vemu}, renderer: {env_driver}")
    print(f"{'window':>13} {'peak RSS (MiB)':>15} {'presenter (% core)':>19} "
          f"{'stop (ms)':>10} {'status':>7}")
    for size in args.sizes.split(","):
        width, height = (int(n) for n in size.split("x"))
        peak, share, stop, status = measure(args.vemu, width, height, args.seconds)
        print(f"{size:>13} {peak:15.0f} {share:19.0f} {stop:10.0f} {status!s:>7}", flush=True)


if __name__ == "__main__":
    main()

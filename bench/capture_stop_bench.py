#!/usr/bin/env python3
"""How long vemu-capture takes to exit after Ctrl+C in a long --raw capture into a file (or with
--video, in a video at its default size), over stops at random moments. The target: every stop
within 200 ms, leaving nothing behind.
  bench/capture_stop_bench.py [path/to/vemu-capture] [--runs N] [--scale N] [--video FILE]
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("capture", nargs="?", default="build/release/vemu-capture")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--scale", type=int, default=8, help="bigger frames, a bigger file")
    parser.add_argument("--latest", type=float, default=4.0, help="latest stop, in seconds")
    parser.add_argument("--video", help="a video of this name instead of raw frames")
    args = parser.parse_args()
    capture = os.path.abspath(args.capture)
    if not os.access(capture, os.X_OK):
        sys.exit(f"no {capture}: build the release first")
    work = tempfile.mkdtemp(prefix="vemu-stop-bench-", dir=os.path.dirname(capture))
    latencies, leftovers = [], 0
    try:
        for run in range(args.runs):
            output = (["--video", args.video] if args.video else
                      ["--scale", str(args.scale), "--raw", "r.rgb"])
            p = subprocess.Popen([capture] + output, cwd=work, stderr=subprocess.DEVNULL)
            time.sleep(random.uniform(0.2, args.latest))
            size = sum(os.path.getsize(os.path.join(work, n)) for n in os.listdir(work))
            start = time.monotonic()
            p.send_signal(signal.SIGINT)
            status = p.wait()
            latency = time.monotonic() - start
            latencies.append(latency)
            left = os.listdir(work)
            leftovers += bool(left)
            print(f"run {run + 1:2}: {size / 2**20:8.0f} MiB written, status {status}, "
                  f"exit after {latency * 1000:6.1f} ms{', left ' + str(left) if left else ''}",
                  flush=True)
            for name in left:
                os.remove(os.path.join(work, name))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    latencies.sort()
    within = sum(t <= 0.2 for t in latencies)
    print(f"{within} of {len(latencies)} stops within 200 ms; median "
          f"{latencies[len(latencies) // 2] * 1000:.1f} ms, worst {latencies[-1] * 1000:.1f} ms; "
          f"{leftovers} runs left files behind")


if __name__ == "__main__":
    main()

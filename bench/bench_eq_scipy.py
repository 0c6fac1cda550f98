#!/usr/bin/python3
"""Times scipy.signal.sosfreqz on the sections and chart grid of bench_eq and
prints how many times faster the C++ curve update is.

usage: /usr/bin/python3 bench/bench_eq_scipy.py BUILD_DIR/bench/bench_eq [--repeat N]

bench_eq --dump gives the 48 kHz sections of its 10 points, the 4000 plot
frequencies and its own dB curve; scipy evaluates the same cascade on the
same grid (and its curve is checked against ours first), then bench_eq runs
with --benchmark_format=json and each figure is compared with scipy's. Both
sides report the fastest of their repetitions, the figure least disturbed by
other work on the machine.
"""
import argparse
import json
import subprocess
import sys
import timeit

import numpy as np
from scipy import signal


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench", help="path of the built bench_eq")
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()

    dump = json.loads(subprocess.run([args.bench, "--dump"], check=True,
                                     capture_output=True, text=True).stdout)
    sos = np.array([[c2, c2 * c3, c2 * c4, 1.0, -c0, -c1]
                    for c0, c1, c2, c3, c4 in dump["sections"]], dtype=float)
    grid = np.array(dump["grid"], dtype=float)
    ours = np.array(dump["curve"], dtype=float)

    def scipy_curve():
        _, h = signal.sosfreqz(sos, worN=grid, fs=48000.0)
        return 20.0 * np.log10(np.abs(h))

    worst = float(np.max(np.abs(scipy_curve() - ours)))
    print(f"{len(sos)} sections, {len(grid)} frequencies; largest curve difference "
          f"to scipy {worst:.2e} dB")
    if worst > 0.01:
        print("curves disagree by more than 0.01 dB", file=sys.stderr)
        return 1

    timer = timeit.Timer(scipy_curve)
    loops, _ = timer.autorange()
    scipy_us = min(timer.repeat(args.repeat, loops)) / loops * 1e6
    print(f"scipy sosfreqz + dB: {scipy_us:10.1f} us")

    out = subprocess.run([args.bench, "--benchmark_format=json",
                          f"--benchmark_repetitions={args.repeat}"],
                         check=True, capture_output=True, text=True).stdout
    fastest = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        name = b["run_name"]
        fastest[name] = min(fastest.get(name, float("inf")), b["real_time"] * scale)
    for name, ours_us in fastest.items():
        print(f"{name:28s} {ours_us:10.1f} us   scipy / sonark = {scipy_us / ours_us:6.1f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Times scipy.linalg.solve_toeplitz with numpy's correlation on the input of
bench_miccurve (512 taps, 32768 samples) and prints how many times faster the
C++ fit is.

usage: /usr/bin/python3 bench/bench_miccurve_scipy.py BUILD_DIR/bench/bench_miccurve
           [--repeat N] [--no-lstsq]

bench_miccurve --dump DIR writes the stimulus and recording and its own taps.
First the taps are checked against numpy's least squares on the literal
32768 x 512 convolution matrix (skip with --no-lstsq; it takes seconds). Then
two scipy pipelines are timed on the same input:
  np.correlate: the 512 lags of the auto- and cross-correlation by numpy's
                direct correlation, then solve_toeplitz;
  rfft:         the same correlations through numpy's real FFT, then
                solve_toeplitz.
Both solve the Toeplitz system of the full correlations, which leaves out the
start-up terms of the exact fit; their taps differ from the least-squares ones
by about 1e-3 and are printed for the record. bench_miccurve then runs with
--benchmark_format=json; every side reports the fastest of its repetitions.
"""
import argparse
import json
import subprocess
import sys
import tempfile
import timeit

import numpy as np
from scipy import linalg

TAPS = 512


def relative(a, b):
    return float(np.max(np.abs(a - b)) / np.max(np.abs(b)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench", help="path of the built bench_miccurve")
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--no-lstsq", action="store_true")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([args.bench, "--dump", tmp], check=True)
        data = np.fromfile(f"{tmp}/input.raw", dtype="<i2").astype(np.float64)
        ours = np.loadtxt(f"{tmp}/taps.txt")
    n = data.size // 2
    s, y = data[:n], data[n:]
    print(f"{TAPS} taps, {n} samples")

    if not args.no_lstsq:
        X = np.zeros((n, TAPS))
        for k in range(TAPS):
            X[k:, k] = s[:n - k]
        ref, *_ = np.linalg.lstsq(X, y, rcond=None)
        del X
        diff = relative(ours, ref)
        print(f"sonark taps against numpy lstsq: largest relative difference {diff:.2e}")
        if diff > 1e-6:
            print("taps disagree with numpy's least squares by more than 1e-6", file=sys.stderr)
            return 1

    padded_s = np.concatenate([s, np.zeros(TAPS - 1)])
    padded_y = np.concatenate([y, np.zeros(TAPS - 1)])
    size = 1 << int(np.ceil(np.log2(n + TAPS)))

    def scipy_correlate():
        a = np.correlate(padded_s, s, "valid")
        r = np.correlate(padded_y, s, "valid")
        return linalg.solve_toeplitz(a, r)

    def scipy_rfft():
        S = np.fft.rfft(s, size)
        a = np.fft.irfft(S * np.conj(S), size)[:TAPS]
        r = np.fft.irfft(np.fft.rfft(y, size) * np.conj(S), size)[:TAPS]
        return linalg.solve_toeplitz(a, r)

    scipy_ms = {}
    for name, fn in (("np.correlate + solve_toeplitz", scipy_correlate),
                     ("rfft + solve_toeplitz", scipy_rfft)):
        h = fn()
        timer = timeit.Timer(fn)
        loops, _ = timer.autorange()
        scipy_ms[name] = min(timer.repeat(args.repeat, loops)) / loops * 1e3
        print(f"scipy {name:30s} {scipy_ms[name]:8.2f} ms   "
              f"(Toeplitz taps vs exact: {relative(h, ours):.1e})")

    out = subprocess.run([args.bench, "--benchmark_format=json",
                          f"--benchmark_repetitions={args.repeat}"],
                         check=True, capture_output=True, text=True).stdout
    fastest = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        if b.get("error_occurred"):
            print(f"{b['run_name']}: {b.get('error_message')}", file=sys.stderr)
            return 1
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        name = b["run_name"]
        fastest[name] = min(fastest.get(name, float("inf")), b["real_time"] * scale)
    for name, ours_ms in fastest.items():
        ratios = "   ".join(f"{label.split()[0]}: {ms / ours_ms:5.1f}x" for label, ms in scipy_ms.items())
        print(f"{name:28s} {ours_ms:8.2f} ms   scipy / sonark  {ratios}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

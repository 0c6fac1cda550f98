#!/usr/bin/python3
"""Independent solver for the microphone fit test: numpy's least squares on the
literal convolution matrix, X[b][k] = s[b - k] (0 before the start).

usage: mic_curve_lstsq.py INPUT TAPS OUTPUT
INPUT holds n int16 stimulus samples followed by n int16 recording samples
(little-endian); OUTPUT receives the taps as one float per line.
Exits 77 with a message when numpy is missing.
"""
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is not installed", file=sys.stderr)
    sys.exit(77)


def main():
    path, taps, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    data = np.fromfile(path, dtype="<i2").astype(np.float64)
    n = data.size // 2
    s, y = data[:n], data[n:]
    X = np.zeros((n, taps))
    for k in range(taps):
        X[k:, k] = s[:n - k]
    h, *_ = np.linalg.lstsq(X, y, rcond=None)
    np.savetxt(out, h, fmt="%.17g")
    return 0


if __name__ == "__main__":
    sys.exit(main())

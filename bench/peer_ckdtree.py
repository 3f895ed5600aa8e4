#!/usr/bin/env python3
"""The splitting as someone might write it with numpy and scipy: a peer to time
lobu-run against. Double precision and not exact (no single-precision rounding,
no sentinel, ties as the tree breaks them): same work, not the same numbers.

    peer_ckdtree.py STEPS [POINTS] [WIDTH] [HEIGHT] [WORKERS]

WORKERS is the trees' query threads: 1 by default, -1 for every processor.
"""
import sys

import numpy as np
from scipy.spatial import cKDTree


def main() -> None:
    steps = int(sys.argv[1]) if len(sys.argv) > 1 else 18
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    width = float(sys.argv[3]) if len(sys.argv) > 3 else 1000.0
    height = float(sys.argv[4]) if len(sys.argv) > 4 else 700.0
    workers = int(sys.argv[5]) if len(sys.argv) > 5 else 1
    rng = np.random.default_rng(5)
    points = np.column_stack([rng.random(n) * width, rng.random(n) * height])
    codebook = np.zeros((0, 2))
    assign = np.zeros(n, dtype=np.intp)
    for step in range(1, steps + 1):
        if len(codebook) == 0:
            codebook = np.zeros((1, 2))
        else:
            draws = rng.integers(0, 32768, size=codebook.shape)
            codebook = np.vstack([codebook, codebook + np.where(draws > 16384, -1.0, 1.0)])
            _, assign = cKDTree(codebook).query(points, workers=workers)
        k = len(codebook)
        counts = np.bincount(assign, minlength=k)
        used = counts > 0
        codebook[used, 0] = np.bincount(assign, weights=points[:, 0], minlength=k)[used] / counts[used]
        codebook[used, 1] = np.bincount(assign, weights=points[:, 1], minlength=k)[used] / counts[used]
        nearest, _ = cKDTree(codebook).query(points, workers=workers)
        total = float(nearest.sum())
        print(f"Step {step} Nr.centroizi: {k} eroare absoluta {total:f} eroare medie {total / n:f}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The example data sets lobu installs beside docs/anscombe.csv, in the points-file
syntax: `x,y` lines in pixels of a 600 by 400 plotting area (y upward), `#` comments.

    python3 tools/make-data.py OUT_DIR

Each set has a fixed seed of its own, so the files are the same at every run; they
are committed in data/ and tests/cli/data_sets.sh checks that this script still
makes them byte for byte. Only the standard library: no numpy.
"""
import math
import os
import random
import sys

WIDTH, HEIGHT = 600, 400


def normal(rnd):
    # Box-Muller from the generator's own uniforms: the same numbers on any Python 3.
    u1 = 1.0 - rnd.random()
    u2 = rnd.random()
    return math.sqrt(-2.0 * math.log(u1)) * math.cos(2.0 * math.pi * u2)


def clusters(rnd):
    # Five round Gaussian clusters of 80 points, of different spreads.
    centres = [(120, 300, 22), (300, 320, 14), (470, 270, 30), (200, 110, 26), (440, 90, 18)]
    for cx, cy, sd in centres:
        for _ in range(80):
            yield cx + sd * normal(rnd), cy + sd * normal(rnd)


def ring(rnd):
    # 300 points on a circle of radius 150, spread 8 across it: the mean lies where no point is.
    for _ in range(300):
        a = 2.0 * math.pi * rnd.random()
        r = 150 + 8 * normal(rnd)
        yield 300 + r * math.cos(a), 200 + r * math.sin(a)


def moons(rnd):
    # Two interleaved half-moons of 150 points: the upper one, and the lower one
    # shifted right under its opening.
    for _ in range(150):
        a = math.pi * rnd.random()
        yield 200 + 130 * math.cos(a) + 9 * normal(rnd), 170 + 130 * math.sin(a) + 9 * normal(rnd)
    for _ in range(150):
        a = math.pi * rnd.random()
        yield 330 - 130 * math.cos(a) + 9 * normal(rnd), 235 - 130 * math.sin(a) + 9 * normal(rnd)


def gradient(rnd):
    # 400 points whose density grows linearly from the left edge to the right one
    # (x = W * sqrt(u) has density 2x / W^2), uniform in y.
    for _ in range(400):
        yield 20 + 560 * math.sqrt(rnd.random()), 20 + 360 * rnd.random()


SETS = [
    ("clusters", 101, clusters, "five Gaussian clusters of 80 points, different spreads"),
    ("ring", 102, ring, "300 points on a ring of radius 150 around (300, 200)"),
    ("moons", 103, moons, "two interleaved half-moons of 150 points each"),
    ("gradient", 104, gradient, "400 points, their density growing from left to right"),
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-data.py OUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, seed, make, what in SETS:
        rnd = random.Random(seed)
        lines = ["# lobu example data: %s" % what,
                 "# made by tools/make-data.py, seed %d; pixels of a %d by %d area, y upward" % (seed, WIDTH, HEIGHT),
                 "x,y"]
        for x, y in make(rnd):
            assert 0 <= x <= WIDTH and 0 <= y <= HEIGHT, (name, x, y)
            lines.append("%.2f,%.2f" % (x, y))
        with open(os.path.join(out, name + ".csv"), "w", newline="\n") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

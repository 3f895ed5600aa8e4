#!/usr/bin/env python3
"""The example signals lobu installs with its data sets, made here so that they are
ours to ship (CC0): a photograph-like grey landscape (binary PGM) and a short tune
(16-bit mono WAV).

    python3 tools/make-signals.py OUT_DIR [WIDTH HEIGHT]

Fixed seeds: the files are the same at every run; they are committed in data/ and
tests/cli/data_sets.sh checks that this script still makes them byte for byte.
WIDTH and HEIGHT make a landscape of another size (the benchmarks' 1024 by 1024).
Only the standard library.
"""
import math
import os
import random
import struct
import sys
import wave


def smooth(t):
    return t * t * (3 - 2 * t)


class Noise:
    """Value noise: random levels on a lattice, blended smoothly between."""

    def __init__(self, rnd, cells_x, cells_y):
        self.cx, self.cy = cells_x, cells_y
        self.v = [[rnd.random() for _ in range(cells_x + 2)] for _ in range(cells_y + 2)]

    def at(self, u, v):
        x, y = u * self.cx, v * self.cy
        i, j = int(x), int(y)
        fx, fy = smooth(x - i), smooth(y - j)
        row0, row1 = self.v[j], self.v[j + 1]
        a = row0[i] + (row0[i + 1] - row0[i]) * fx
        b = row1[i] + (row1[i + 1] - row1[i]) * fx
        return a + (b - a) * fy


def fractal(octaves, u, v):
    total, weight = 0.0, 0.0
    amp = 1.0
    for n in octaves:
        total += amp * n.at(u, v)
        weight += amp
        amp *= 0.5
    return total / weight


def ridge_top(ridge, u):
    # Peaks: the noise folded about its middle, higher to the left.
    f = fractal(ridge, u, 0.5)
    return 0.2 + 0.5 * abs(f - 0.5) + 0.12 * u


def land(grass, u, v, top, horizon):
    # Snow on the peaks, rock below, darker towards the shore.
    below = v - top
    depth = below / max(horizon - top, 1e-6)
    rock = 60 + 90 * fractal(grass, u * 0.7, v * 1.3) - 30 * depth
    return rock + 110 * max(0.0, 1 - below / 0.03) * (top < 0.3)


def landscape(width, height):
    rnd = random.Random(2027)
    clouds = [Noise(rnd, 3 * 2**k, 2 * 2**k) for k in range(5)]
    ridge = [Noise(rnd, 4 * 2**k, 1) for k in range(6)]
    grass = [Noise(rnd, 16 * 2**k, 12 * 2**k) for k in range(4)]
    grain = random.Random(7)
    horizon = 0.62  # the lake's shore, as a fraction of the height from the top
    sun_u, sun_v, sun_r = 0.72, 0.2, 0.06
    rows = []
    for y in range(height):
        v = y / height
        row = bytearray(width)
        for x in range(width):
            u = x / width
            # The mountains' ridge, higher to the left.
            top = ridge_top(ridge, u)
            if v < horizon:
                if v < top:
                    sky = 215 - 70 * v / horizon
                    c = fractal(clouds, u, v)
                    sky += 60 * max(0.0, c - 0.45)
                    d = math.hypot((u - sun_u) * width / height, v - sun_v)
                    sky += 90 * math.exp(-((d / (3 * sun_r)) ** 2))
                    level = 252 if d < sun_r else sky
                else:
                    level = land(grass, u, v, top, horizon)
            else:
                # The lake mirrors the land above the shore, darker and rippled.
                mv = 2 * horizon - v
                ripple = 0.004 * math.sin(v * height * 0.9 + 6 * fractal(clouds, u, v))
                mu = min(max(u + ripple, 0.0), 0.999)
                mtop = ridge_top(ridge, mu)
                if mv < mtop:
                    level = 0.75 * (215 - 70 * mv / horizon + 60 * max(0.0, fractal(clouds, mu, mv) - 0.45))
                else:
                    level = 0.75 * land(grass, mu, mv, mtop, horizon)
                # The near shore: grass again.
                if v > 0.88 + 0.04 * fractal(ridge, u, 0.2):
                    level = 50 + 50 * fractal(grass, u, v)
            level += grain.gauss(0, 3)
            row[x] = min(255, max(0, int(round(level))))
        rows.append(bytes(row))
    return b"P5\n# lobu example: a landscape made by tools/make-signals.py, CC0\n%d %d\n255\n" % (
        width, height) + b"".join(rows)


def tune():
    rate = 16000
    notes = [(392.0, 0.3), (440.0, 0.3), (493.9, 0.3), (523.3, 0.6), (493.9, 0.3), (440.0, 0.3), (392.0, 0.6)]
    rnd = random.Random(26)
    frames = bytearray()
    for freq, length in notes:
        n = int(rate * length)
        for i in range(n):
            t = i / rate
            env = min(1.0, t / 0.02) * math.exp(-3.0 * t)
            s = sum(a * math.sin(2 * math.pi * freq * h * t) for h, a in ((1, 1.0), (2, 0.45), (3, 0.2), (4, 0.1)))
            s = 9000 * env * s + rnd.gauss(0, 40)
            frames += struct.pack("<h", max(-32768, min(32767, int(round(s)))))
    return rate, bytes(frames)


def main():
    out = sys.argv[1]
    width, height = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (320, 240)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "landscape.pgm"), "wb") as f:
        f.write(landscape(width, height))
    if len(sys.argv) <= 3:
        rate, frames = tune()
        with wave.open(os.path.join(out, "tune.wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(frames)


if __name__ == "__main__":
    main()

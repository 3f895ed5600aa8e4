#!/usr/bin/env python3
"""An independent model of the experiment, written from its rules, to check
lobu-run's output bit for bit. Single precision is modelled by rounding a double
to the nearest float32 after every operation that the program rounds."""
import math
import struct
import sys


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


class Rand:
    def __init__(self):
        self.state = 1

    def seed(self, s):
        self.state = s & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


def run(seed, width, height, npoints, maxsteps, threshold, steps, dump):
    out = []
    rnd = Rand()
    rnd.seed(seed)
    pts = []
    for _ in range(npoints):
        x = f32(width * rnd.next() / 32767.0)
        y = f32(height * rnd.next() / 32767.0)
        pts.append([x, y, 0])
    cb = []
    step = 0
    for _ in range(steps):
        step += 1
        if step == maxsteps:
            out.append("Am atins numarul maxim de pasi!")
        n = 1 if not cb else 2 * len(cb)
        if n == 1:
            cb = [[0.0, 0.0]]
        else:
            h = n // 2
            prev = cb
            cb = [list(c) for c in prev] + [[0.0, 0.0] for _ in range(h)]
            for i in range(h):
                sx = -1.0 if rnd.next() > 16384 else 1.0
                sy = -1.0 if rnd.next() > 16384 else 1.0
                cb[h + i] = [f32(prev[i][0] + sx), f32(prev[i][1] + sy)]
            for p in pts:
                best = f32(100000.0)
                for k, c in enumerate(cb):
                    dx = f32(p[0] - c[0])
                    dy = f32(p[1] - c[1])
                    d = f32(math.sqrt(dx * dx + dy * dy))
                    if d < best:
                        best = d
                        p[2] = k
        for k in range(n):
            cnt, sx, sy = 0, 0.0, 0.0
            for p in pts:
                if p[2] == k:
                    cnt += 1
                    sx = f32(sx + p[0])
                    sy = f32(sy + p[1])
            if cnt:
                cb[k] = [f32(sx / cnt), f32(sy / cnt)]
        total = 0.0
        for p in pts:
            nearest = 100000.0
            for c in cb:
                d = math.sqrt((p[0] - c[0]) ** 2 + (p[1] - c[1]) ** 2)
                if d < nearest:
                    nearest = d
            total += nearest
        mean = total / npoints
        out.append("Step %d Nr.centroizi: %d eroare absoluta %f eroare medie %f" % (step, n, total, mean))
        if dump:
            for k, c in enumerate(cb):
                out.append("centroid %d %.9g %.9g" % (k, c[0], c[1]))
            for j, p in enumerate(pts):
                out.append("assign %d %d" % (j, p[2]))
        if mean < threshold and threshold != -1.0:
            out.append("Eroarea este sub pragul impus!")
    return out


if __name__ == '__main__':
    a = sys.argv[1:]
    seed, width, height, npoints, maxsteps = (int(v) for v in a[:5])
    threshold = float(a[5])
    steps = int(a[6])
    dump = a[7] == '1'
    print("\n".join(run(seed, width, height, npoints, maxsteps, threshold, steps, dump)))

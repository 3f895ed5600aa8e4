#!/usr/bin/env python3
"""Checks an exported SVG against the experiment saved beside it: every link is
drawn from its entry's pixel to its point's pixel through one mapping, each entry
lies at the mean of its points' pixels (within the truncation), and no point lies
below the top of the status strip.

The mapping is worked out here from the rule the README gives: the experiment's
own area, as it is when it fits the plotting area, else (or with Fit to window)
scaled uniformly into it and centred; fitted, a margin of MARGIN pixels (the
small markers' half and three) stays free at each side.

Usage: check_links.py PICTURE.svg EXPERIMENT.lobu FIT(0|1)"""
import math
import re
import struct
import sys

STRIP = 20
BLUE, BLACK, RED = 0x0000C8, 0x000000, 0xFF0000


def single(text):
    return struct.unpack("f", struct.pack("f", float(text)))[0]


def read_experiment(path):
    area = mapped = None
    book, assigned, points = [], [], []
    with open(path) as f:
        for line in f:
            if line.startswith("# area "):
                area = [int(v) for v in line.split()[2:4]]
            elif line.startswith("# mapped-at "):
                mapped = [int(v) for v in line.split()[2:4]]
            elif line.startswith("# codebook "):
                book.append([single(v) for v in line.split()[2:4]])
            elif line.startswith("# assigned"):
                assigned += [int(v) for v in line.split()[2:]]
            elif not line.startswith("#") and "," in line:
                x, y = line.strip().split(",")
                points.append((single(x), single(y)))
    return area, mapped, book, assigned, points


def trunc(v):
    if math.isnan(v):
        return 0
    return max(-(2**31), min(2**31 - 1, int(v)))


MARGIN = 4


def mapping(area_w, area_h, w, h, fit, margin=MARGIN):
    if fit and margin and w > 2 * margin and h > 2 * margin:
        s, left, top, sh = mapping(area_w, area_h, w - 2 * margin, h - 2 * margin, True, 0)
        return s, left + margin, top + margin, sh
    if area_w <= 0 or area_h <= 0 or w <= 0 or h <= 0 or (not fit and area_w <= w and area_h <= h):
        return 1.0, 0, 0, area_h
    s = min(w / area_w, h / area_h)
    if s == 1.0:
        return 1.0, 0, 0, area_h
    sw, sh = min(trunc(area_w * s), w), min(trunc(area_h * s), h)
    return s, (w - sw) // 2, (h - sh) // 2, sh


def to_pixel(m, p):
    s, left, top, sh = m
    return left + trunc(p[0] * s), top + sh - trunc(p[1] * s)


def raster(path):
    text = open(path).read()
    w, h = (int(v) for v in re.search(r'<svg[^>]* width="(\d+)" height="(\d+)"', text).groups())
    grid = [0xFFFFFF] * (w * h)

    def fill(x, y, rw, rh, colour):
        for yy in range(max(y, 0), min(y + rh, h)):
            row = yy * w
            for xx in range(max(x, 0), min(x + rw, w)):
                grid[row + xx] = colour

    for m in re.finditer(r'<path fill="#([0-9a-f]{6})" d="([^"]*)"/>|<rect x="(-?\d+)" y="(-?\d+)" width="(\d+)" height="(\d+)" fill="#([0-9a-f]{6})"/>', text):
        if m.group(1):
            colour = int(m.group(1), 16)
            for r in re.finditer(r"M(-?\d+) (-?\d+)h(\d+)v(\d+)h-?\d+z", m.group(2)):
                fill(int(r.group(1)), int(r.group(2)), int(r.group(3)), int(r.group(4)), colour)
        else:
            fill(int(m.group(3)), int(m.group(4)), int(m.group(5)), int(m.group(6)), int(m.group(7), 16))
    return w, h, grid


def thin_line(a, b):
    """The pixels of a one-pixel line from a to b, b left out (the program's rule)."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    xmajor = abs(dx) >= abs(dy)
    n = abs(dx) if xmajor else abs(dy)
    m = abs(dy) if xmajor else abs(dx)
    sa = (1 if (dx if xmajor else dy) > 0 else -1)
    sb = (dy if xmajor else dx)
    sb = (sb > 0) - (sb < 0)
    for k in range(n):
        off = (2 * k * m + n - 1) // (2 * n)
        if xmajor:
            yield a[0] + sa * k, a[1] + sb * off
        else:
            yield a[0] + sb * off, a[1] + sa * k


def main():
    svg, lobu, fit = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
    w, ch, grid = raster(svg)
    h = ch - STRIP
    area, mapped, book, assigned, points = read_experiment(lobu)
    # The experiment's own area: as high as its points were mapped, as wide as they reach.
    area_w = max(math.floor(p[0]) + 1 for p in points)
    area_h = mapped[0]
    m = mapping(area_w, area_h, w, h, fit)
    print(f"picture {w}x{ch}, area {area_w}x{area_h}, scale {m[0]:.4f}, origin {m[1]},{m[2]}")
    faults = []
    sums = {}
    wrong_old = total_old = 0
    for j, p in enumerate(points):
        k = assigned[j]
        if not 0 <= k < len(book):
            continue
        e, q = to_pixel(m, book[k]), to_pixel(m, p)
        if q[1] > h:
            faults.append(f"point {j} drawn at row {q[1]}, in the status strip (from row {h})")
        if not (0 <= q[0] <= w and 0 <= q[1] <= h):
            faults.append(f"point {j} drawn at {q}, outside the plotting area {w}x{h}")
        if 0 <= q[0] < w and 0 <= q[1] < h and grid[q[1] * w + q[0]] not in (BLACK, BLUE, RED):
            faults.append(f"point {j}: no point at {q}")
        for x, y in thin_line(e, q):
            if 0 <= x < w and 0 <= y < h and grid[y * w + x] != BLUE:
                faults.append(f"link {k}-{j} from {e} to {q}: pixel {x},{y} is #{grid[y * w + x]:06x}")
                break
        # The picture the document's pixels alone would give: points where they
        # were mapped, entries at the window's height.
        old_e = (trunc(book[k][0]), h - trunc(book[k][1]))
        old_q = (trunc(p[0]), mapped[0] - trunc(p[1]))
        for x, y in thin_line(old_e, old_q):
            if 0 <= x < w and 0 <= y < h:
                total_old += 1
                wrong_old += grid[y * w + x] != BLUE
        sx, sy, n = sums.get(k, (0, 0, 0))
        sums[k] = (sx + q[0], sy + q[1], n + 1)
    for k, (sx, sy, n) in sums.items():
        e = to_pixel(m, book[k])
        if abs(sx / n - e[0]) > 1.01 or abs(sy / n - e[1]) > 1.01:
            faults.append(f"entry {k} drawn at {e}, its points' mean at ({sx / n:.2f}, {sy / n:.2f})")
    print(f"{len(sums)} entries, {sum(v[2] for v in sums.values())} links checked; "
          f"the documents' own pixels would miss {wrong_old} of {total_old} link pixels")
    if faults:
        print("\n".join(faults[:20]), file=sys.stderr)
        sys.exit(1)


main()

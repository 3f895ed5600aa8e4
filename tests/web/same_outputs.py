"""Two folders of one run's outputs, native and WebAssembly: the same files, byte
for byte, except that a curve's snr_db column (10 log10 of a ratio, from each C
library's own log10, which differ in the last bit or two) may differ by a few
units in the last place. Prints what differs; exits 1 then."""
import math
import os
import sys

ULPS = 4


def curve_close(a, b):
    la, lb = a.decode().splitlines(), b.decode().splitlines()
    if len(la) != len(lb) or not la or la[0] != lb[0] or "snr_db" not in la[0].split(","):
        return False
    col = la[0].split(",").index("snr_db")
    for ra, rb in zip(la[1:], lb[1:]):
        fa, fb = ra.split(","), rb.split(",")
        if len(fa) != len(fb) or fa[:col] + fa[col + 1:] != fb[:col] + fb[col + 1:]:
            return False
        x, y = float(fa[col]), float(fb[col])
        if x != y and not (math.isfinite(x) and abs(x - y) <= ULPS * math.ulp(x)):
            return False
    return True


def main(native, web):
    bad = []
    names = sorted(set(os.listdir(native)) | set(os.listdir(web)))
    for name in names:
        pa, pb = os.path.join(native, name), os.path.join(web, name)
        if not (os.path.isfile(pa) and os.path.isfile(pb)):
            bad.append(f"{name}: only in {'native' if os.path.isfile(pa) else 'web'}")
            continue
        a, b = open(pa, "rb").read(), open(pb, "rb").read()
        if a == b:
            continue
        if (name.endswith(".csv") or name.startswith("out")) and curve_close(a, b):
            print(f"{name}: the same but for snr_db within {ULPS} units in the last place")
            continue
        bad.append(f"{name}: differs (native {len(a)} bytes, web {len(b)})\n  native: {a[:300]!r}\n  web:    {b[:300]!r}")
    for name in names:
        pa, pb = os.path.join(native, name), os.path.join(web, name)
        if os.path.isfile(pa) and os.path.isfile(pb) and os.stat(pa).st_mode != os.stat(pb).st_mode:
            bad.append(f"{name}: mode {oct(os.stat(pa).st_mode)} against {oct(os.stat(pb).st_mode)}")
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

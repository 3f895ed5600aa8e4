#!/usr/bin/env bash
# Images and sounds as --input: the pairs of a small picture made here against the
# rule (luma of colour, grey as it is, an odd last column left out), the same from
# every format and whatever the file's name; --reconstruct's picture and sound against
# the nearest entries of the last step's codebook and the PSNR and SNR computed here;
# --dump and --curve carry each step's figure; a saved run continues to the same
# rebuilding; damaged and cut-short files are refused with their name.
set -u
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"

# A 5 by 3 colour picture as binary PPM, its bytes written out here.
python3 - "$tmp" <<'PY'
import struct, sys, wave, math
tmp = sys.argv[1]
pixels = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 0, 250), (9, 9, 9),
          (10, 20, 30), (200, 100, 50), (0, 0, 0), (255, 255, 255), (1, 2, 3),
          (128, 128, 128), (5, 0, 0), (0, 5, 0), (77, 77, 77), (255, 0, 255)]
with open(f"{tmp}/colour.ppm", "wb") as f:
    f.write(b"P6\n5 3\n255\n" + bytes(c for p in pixels for c in p))
grey = [min(255, (299 * r + 587 * g + 114 * b + 500) // 1000) for r, g, b in pixels]
with open(f"{tmp}/grey.pgm", "wb") as f:
    f.write(b"P5\n5 3\n255\n" + bytes(grey))
with open(f"{tmp}/expected", "w") as f:
    for row in range(3):
        for c in range(2):
            a, b = grey[row * 5 + 2 * c], grey[row * 5 + 2 * c + 1]
            f.write("%g,%g\n" % (a + 0.5, b + 0.5))
# A stereo sound: a tune on the left, noise on the right that the pairs never see.
w = wave.open(f"{tmp}/tune.wav", "wb")
w.setnchannels(2); w.setsampwidth(2); w.setframerate(8000)
w.writeframes(b"".join(struct.pack("<hh", int(9000 * math.sin(i / 7) + 3000 * math.sin(i / 3)),
                                   (i * 7919) % 20000 - 10000) for i in range(3001)))
w.close()
PY

points_of() { grep -v '^#' "$1" | grep -v '^$'; }
for f in colour.ppm grey.pgm; do
  "$run" --seed 1 --input "$tmp/$f" --steps 0 --save "$tmp/$f.lobu" >/dev/null 2>"$tmp/err"
  rc=$?; check "$f reads: $(cat "$tmp/err")" $rc
  diff <(points_of "$tmp/$f.lobu") "$tmp/expected" >/dev/null
  check "$f: the pairs as the rule gives them" $?
  grep -qx '# signal image 5 3' "$tmp/$f.lobu"
  check "$f: the picture's size stored" $?
  grep -qx '# area 256 256' "$tmp/$f.lobu"
  check "$f: in the 256 by 256 area" $?
done
# The lossless formats give the same pairs, recognised by their bytes, not their name.
for fmt in png bmp gif; do
  convert "$tmp/colour.ppm" "$fmt:$tmp/as-$fmt.txt"
  "$run" --seed 1 --input "$tmp/as-$fmt.txt" --steps 0 --save "$tmp/$fmt.lobu" >/dev/null 2>"$tmp/err"
  rc=$?; check "$fmt named .txt reads: $(cat "$tmp/err")" $rc
  diff <(points_of "$tmp/$fmt.lobu") "$tmp/expected" >/dev/null
  check "$fmt: the same pairs" $?
done
# Bitmaps of every kind ImageMagick writes, and one stored from the top down, give
# the same pairs: the bitmap's own header and palette forms, 8 and 4 bits in runs.
for v in bmp3 bmp2 bmp "-type palette bmp3" "-type palette -compress RLE bmp3" "-colors 16 -compress RLE bmp3"; do
  opts=${v% *}; [ "$opts" = "$v" ] && opts=
  convert "$tmp/colour.ppm" $opts "${v##* }:$tmp/kind.bmp"
  "$run" --seed 1 --input "$tmp/kind.bmp" --steps 0 --save "$tmp/kind.lobu" >/dev/null 2>"$tmp/err"
  rc=$?; check "a bitmap '$v' reads: $(cat "$tmp/err")" $rc
  diff <(points_of "$tmp/kind.lobu") "$tmp/expected" >/dev/null
  check "a bitmap '$v': the same pairs" $?
done
python3 - "$tmp" <<'PY'
import struct, sys
tmp = sys.argv[1]
b = open(f"{tmp}/as-bmp.txt", "rb").read()
off, = struct.unpack_from("<I", b, 10); w, h = struct.unpack_from("<ii", b, 18)
stride = (w * 3 + 3) // 4 * 4
rows = [b[off + r * stride: off + (r + 1) * stride] for r in range(h)]
top = bytearray(b[:off]) + b"".join(reversed(rows))
struct.pack_into("<i", top, 22, -h)
open(f"{tmp}/top-down.bmp", "wb").write(top)
PY
"$run" --seed 1 --input "$tmp/top-down.bmp" --steps 0 --save "$tmp/top.lobu" >/dev/null 2>"$tmp/err"
rc=$?; check "a bitmap from the top down reads: $(cat "$tmp/err")" $rc
diff <(points_of "$tmp/top.lobu") "$tmp/expected" >/dev/null
check "a bitmap from the top down: the same pairs" $?
# A level of any depth is the nearest of 256: 58310 of 65535 and 89 of 100 are 227
# in a 16-bit PNG, a 16-bit PGM and a PGM of maximum 100 alike.
python3 - "$tmp" <<'PY'
import struct, sys, zlib
tmp = sys.argv[1]
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
raw = b"\0" + struct.pack(">4H", 58310, 0, 65535, 0)
open(f"{tmp}/deep.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 1, 16, 0, 0, 0, 0))
                                   + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
open(f"{tmp}/deep.pgm", "wb").write(b"P5\n4 1\n65535\n" + struct.pack(">4H", 58310, 0, 65535, 0))
open(f"{tmp}/hundred.pgm", "wb").write(b"P5\n4 1\n100\n" + bytes([89, 0, 100, 0]))
PY
for f in deep.png deep.pgm hundred.pgm; do
  "$run" --seed 1 --input "$tmp/$f" --steps 0 --save "$tmp/deep.lobu" >/dev/null 2>"$tmp/err"
  got=$(points_of "$tmp/deep.lobu" | tr '\n' ' ')
  [ "$got" = "227.5,0.5 255.5,0.5 " ]
  ok=$?; check "$f: its levels the nearest of 256 ($got $(cat "$tmp/err"))" $ok
done
# Damaged bitmaps are refused, whatever the memory held before: cut in half with no
# file size, pixels past the end, runs that stop short.
python3 - "$tmp" <<'PY'
import struct, sys
tmp = sys.argv[1]
b = bytearray(open(f"{tmp}/as-bmp.txt", "rb").read())
half = b[:len(b) // 2]; struct.pack_into("<I", half, 2, 0)
open(f"{tmp}/half.bmp", "wb").write(half)
past = bytearray(b); struct.pack_into("<I", past, 10, len(b) + 100)
open(f"{tmp}/past.bmp", "wb").write(past)
info = struct.pack("<IiiHHIIiiII", 40, 32, 32, 1, 8, 1, 0, 0, 0, 2, 0)
pal = b"\0\0\0\0\xff\xff\xff\0"
open(f"{tmp}/short-runs.bmp", "wb").write(b"BM" + struct.pack("<IHHI", 0, 0, 0, 14 + 40 + 8) + info + pal + b"\x20\x01" * 5)
PY
for f in half.bmp past.bmp short-runs.bmp; do
  for perturb in 85 170; do
    MALLOC_PERTURB_=$perturb "$run" --seed 1 --input "$tmp/$f" --steps 0 --save "$tmp/d$perturb.lobu" >/dev/null 2>"$tmp/err"
    rc=$?
    [ $rc -eq 2 ] && grep -q "^lobu-run: $tmp/$f: the image is damaged" "$tmp/err"
    ok=$?; check "$f refused as damaged (MALLOC_PERTURB_=$perturb, rc=$rc): $(cat "$tmp/err")" $ok
  done
done
convert "$tmp/colour.ppm" -quality 95 "$tmp/colour.jpg"
"$run" --seed 1 --input - --steps 2 <"$tmp/colour.jpg" >"$tmp/out" 2>"$tmp/err"
rc=$?; check "a JPEG on standard input runs: $(cat "$tmp/err")" $rc
[ "$(grep -c '^Step' "$tmp/out")" -eq 2 ]
check "two steps of the JPEG's pairs" $?

# A larger picture, rebuilt after 5 steps.
convert -size 64x40 gradient:gray20-gray90 \( -size 64x40 xc: +noise Random -colorspace Gray \) \
  -compose blend -define compose:args=20 -composite -depth 8 "$tmp/pic.png"
convert "$tmp/pic.png" -depth 8 gray:"$tmp/pic.grey"
"$run" --seed 3 --input "$tmp/pic.png" --steps 5 --dump --reconstruct "$tmp/rebuilt.png" \
  --curve "$tmp/curve.csv" >"$tmp/out" 2>"$tmp/err"
rc=$?; check "--reconstruct an image: $(cat "$tmp/err")" $rc
convert "$tmp/rebuilt.png" -depth 8 gray:"$tmp/rebuilt.grey"
python3 - "$tmp" <<'PY' >"$tmp/py" 2>&1
import math, sys
tmp = sys.argv[1]
orig = open(f"{tmp}/pic.grey", "rb").read()
rebuilt = open(f"{tmp}/rebuilt.grey", "rb").read()
out = open(f"{tmp}/out").read().splitlines()
# The codebook of the last step, as --dump prints it.
last = max(i for i, l in enumerate(out) if l.startswith("Step 5 "))
book = [tuple(map(float, l.split()[2:4])) for l in out[last + 1:] if l.startswith("centroid ")]
assert len(book) == 16, len(book)
mse = 0
for j in range(len(orig) // 2):
    p = (orig[2 * j] + 0.5, orig[2 * j + 1] + 0.5)
    best, k = 100000.0, -1
    for i, (x, y) in enumerate(book):
        d = math.sqrt((p[0] - x) ** 2 + (p[1] - y) ** 2)
        if d < best:
            best, k = d, i
    want = [min(255, max(0, math.floor(v))) for v in book[k]]
    got = [rebuilt[2 * j], rebuilt[2 * j + 1]]
    assert want == got, (j, want, got)
    mse += sum((orig[2 * j + e] - want[e]) ** 2 for e in range(2))
mse /= len(orig)
psnr = 10 * math.log10(255 ** 2 / mse)
line = [l for l in out if l.startswith("rebuilt ")][0]
assert "64 x 40 pixels, 16 entries, 2 bits per pixel" in line, line
printed = float(line.split("PSNR ")[1].split()[0])
assert abs(printed - psnr) < 1e-6 * psnr, (printed, psnr)
psnrs = [float(l.split()[1]) for l in out if l.startswith("psnr ")]
assert len(psnrs) == 5 and abs(psnrs[-1] - psnr) < 1e-9 * psnr, psnrs
csv = open(f"{tmp}/curve.csv").read().splitlines()
assert csv[0] == "step,entries,total_error,mean_error,optimum,psnr,iteration,mean_squared_error,snr_db,rate", csv[0]
assert [float(r.split(",")[5]) for r in csv[1:]] == psnrs, csv
print("ok")
PY
[ "$(cat "$tmp/py")" = ok ]
ok=$?; check "the rebuilt picture: each pair the levels of its nearest entry, the PSNR as computed here: $(cat "$tmp/py")" $ok

# Saved at step 3 and continued two steps: the same rebuilding as five steps at once.
"$run" --seed 3 --input "$tmp/pic.png" --steps 3 --save "$tmp/pic3.lobu" >/dev/null 2>&1
head -n 1 "$tmp/pic3.lobu" | grep -qx '# lobu experiment 3'
check "a picture's experiment is stored as version 3" $?
"$run" --input "$tmp/pic3.lobu" --steps 2 --reconstruct "$tmp/continued.png" >"$tmp/out2" 2>"$tmp/err"
rc=$?; check "continued: $(cat "$tmp/err")" $rc
cmp -s "$tmp/rebuilt.png" "$tmp/continued.png"
check "continued to step 5, the same picture rebuilt" $?
[ "$(grep '^rebuilt' "$tmp/out" | sed 's/^rebuilt [^:]*//')" = "$(grep '^rebuilt' "$tmp/out2" | sed 's/^rebuilt [^:]*//')" ]
check "and the same figures" $?

# A sound, its first channel, rebuilt after 6 steps.
"$run" --seed 9 --input "$tmp/tune.wav" --steps 6 --dump --reconstruct "$tmp/rebuilt.wav" >"$tmp/out" 2>"$tmp/err"
rc=$?; check "--reconstruct a sound: $(cat "$tmp/err")" $rc
python3 - "$tmp" <<'PY' >"$tmp/py" 2>&1
import math, struct, sys, wave
tmp = sys.argv[1]
w = wave.open(f"{tmp}/tune.wav"); raw = w.readframes(w.getnframes())
left = [struct.unpack_from("<h", raw, 4 * i)[0] for i in range(w.getnframes())][:3000]
r = wave.open(f"{tmp}/rebuilt.wav")
assert (r.getnchannels(), r.getsampwidth(), r.getframerate(), r.getnframes()) == (1, 2, 8000, 3000)
rebuilt = list(struct.unpack("<%dh" % 3000, r.readframes(3000)))
out = open(f"{tmp}/out").read().splitlines()
last = max(i for i, l in enumerate(out) if l.startswith("Step 6 "))
book = [tuple(map(float, l.split()[2:4])) for l in out[last + 1:] if l.startswith("centroid ")]
noise = power = 0
for j in range(1500):
    p = ((left[2 * j] + 32768.5) / 256, (left[2 * j + 1] + 32768.5) / 256)
    best, k = 100000.0, -1
    for i, (x, y) in enumerate(book):
        d = math.sqrt((p[0] - x) ** 2 + (p[1] - y) ** 2)
        if d < best:
            best, k = d, i
    want = [min(32767, max(-32768, math.floor(v * 256) - 32768)) for v in book[k]]
    assert want == rebuilt[2 * j:2 * j + 2], (j, want, rebuilt[2 * j:2 * j + 2])
    for e in range(2):
        noise += (left[2 * j + e] - want[e]) ** 2
        power += left[2 * j + e] ** 2
snr = 10 * math.log10(power / noise)
line = [l for l in out if l.startswith("rebuilt ")][0]
printed = float(line.split("SNR ")[1].split()[0])
assert abs(printed - snr) < 1e-6 * abs(snr), (printed, snr)
assert "3000 samples at 8000 a second, 32 entries, 2.5 bits per sample" in line, line
assert len([l for l in out if l.startswith("snr ")]) == 6
print("ok")
PY
[ "$(cat "$tmp/py")" = ok ]
ok=$?; check "the rebuilt sound: each pair its nearest entry's samples, the SNR as computed here: $(cat "$tmp/py")" $ok

# Other points keep their outputs' bytes: no figure.
printf '1,2\n30,40\n5,60\n70,8\n' >"$tmp/pts.txt"
"$run" --seed 1 --input "$tmp/pts.txt" --steps 2 --dump --curve "$tmp/pts.csv" >"$tmp/out" 2>&1
! grep -q '^psnr\|^snr' "$tmp/out" && head -n 1 "$tmp/pts.csv" | grep -qx 'step,entries,total_error,mean_error,optimum,iteration,mean_squared_error,snr_db,rate'
check "points of one's own: no figure in --dump or the curve" $?

# Refusals, each naming the file, and the run never started.
head -c 300 "$tmp/pic.png" >"$tmp/cut.png"
convert "$tmp/pic.png" "$tmp/pic.jpg"
head -c 400 "$tmp/pic.jpg" >"$tmp/cut.jpg"
cp "$tmp/pic.png" "$tmp/damaged.png"
printf 'XXXXXXXXXXXXXXXXXXXXXXXX' | dd of="$tmp/damaged.png" bs=1 seek=40 conv=notrunc 2>/dev/null
head -c 3000 "$tmp/tune.wav" >"$tmp/cut.wav"
{ head -c 12 "$tmp/tune.wav"; printf 'garbage garbage garbage'; } >"$tmp/damaged.wav"
# A GIF cut in half with its trailer after it; a WAV whose data chunk gives ten times
# what the file holds, its RIFF size right.
convert "$tmp/pic.png" "$tmp/pic.gif"
{ head -c $(($(stat -c %s "$tmp/pic.gif") / 2)) "$tmp/pic.gif"; printf ';'; } >"$tmp/half.gif"
python3 - "$tmp" <<'PY'
import struct, sys
tmp = sys.argv[1]
b = bytearray(open(f"{tmp}/tune.wav", "rb").read())
at = b.find(b"data")
size, = struct.unpack_from("<I", b, at + 4)
struct.pack_into("<I", b, at + 4, size * 10)
open(f"{tmp}/long-data.wav", "wb").write(b)
PY
# Sizes beyond any memory, in headers of a few bytes: refused from the header alone.
python3 -c "
import struct, zlib, sys
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
sys.stdout.buffer.write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 150000, 150000, 8, 0, 0, 0, 0))
                        + chunk(b'IDAT', zlib.compress(b'\\0' * 1000)) + chunk(b'IEND', b''))" >"$tmp/huge.png"
for f in huge.png; do
  "$run" --seed 1 --input "$tmp/$f" --steps 1 >/dev/null 2>"$tmp/err"
  rc=$?; [ "$rc" -eq 2 ] && grep -q "^lobu-run: $tmp/$f: .*more than the memory bound allows" "$tmp/err"
  ok=$?; check "$f: refused by its size before it is read (exit $rc): $(cat "$tmp/err")" $ok
done
for f in cut.png cut.jpg damaged.png cut.wav damaged.wav half.gif long-data.wav; do
  "$run" --seed 1 --input "$tmp/$f" --steps 1 >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ "$rc" -eq 2 ] && grep -q "^lobu-run: $tmp/$f: " "$tmp/err" && [ ! -s "$tmp/out" ]
  ok=$?; check "$f refused with its name (exit $rc): $(cat "$tmp/err")" $ok
done
# A picture through a named pipe is read whole, as through standard input.
mkfifo "$tmp/pic.fifo"
cat "$tmp/pic.png" >"$tmp/pic.fifo" &
"$run" --seed 1 --input "$tmp/pic.fifo" --steps 2 --save "$tmp/fifo.lobu" >/dev/null 2>"$tmp/err"
rc=$?; wait
"$run" --seed 1 --input "$tmp/pic.png" --steps 2 --save "$tmp/file.lobu" >/dev/null 2>&1
[ $rc -eq 0 ] && cmp -s <(points_of "$tmp/fifo.lobu") <(points_of "$tmp/file.lobu")
ok=$?; check "a PNG through a named pipe reads as the file does (rc=$rc): $(cat "$tmp/err")" $ok
# Whole files with bytes after their end, as cameras write them, are read.
{ cat "$tmp/pic.jpg"; head -c 2048 /dev/urandom; } >"$tmp/trailing.jpg"
"$run" --seed 1 --input "$tmp/trailing.jpg" --steps 1 >/dev/null 2>"$tmp/err"
rc=$?; check "a JPEG with 2 KiB after its end reads: $(cat "$tmp/err")" $rc
"$run" --seed 1 --input "$tmp/pic.png" --steps 1 --reconstruct "$tmp/x.wav" >/dev/null 2>"$tmp/err"
rc=$?; [ "$rc" -eq 2 ] && grep -q 'an image is rebuilt as .png' "$tmp/err"
check "an image is not rebuilt as a sound (exit $rc)" $?
"$run" --seed 1 --input "$tmp/pts.txt" --steps 1 --reconstruct "$tmp/x.png" >/dev/null 2>"$tmp/err"
rc=$?; [ "$rc" -eq 2 ] && grep -q 'rebuilds an image or a sound' "$tmp/err"
check "points are not rebuilt (exit $rc)" $?
"$run" --seed 1 --input "$tmp/pic.png" --steps 1 --reconstruct "$tmp/x.gif" >/dev/null 2>"$tmp/err"
rc=$?; [ "$rc" -eq 2 ] && grep -q 'writes .png' "$tmp/err"
check "--reconstruct names .png or .wav (exit $rc)" $?
[ ! -e "$tmp/x.wav" ] && [ ! -e "$tmp/x.png" ]
check "no output left by a refused run" $?

echo "passed $pass, failed $fails"
[ "$fails" -eq 0 ]

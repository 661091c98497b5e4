#!/usr/bin/env bash
# Rebuilds the MP3 test fixtures from synthetic signals with lame. Run by
# hand; the tests use the checked-in results and never need lame.
# Every file is encoded without the informational first frame (-t), so that
# its first frame is already audio.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# signal <kind> <rate> <channels> <seconds> <output.raw>
signal() {
  python3 - "$@" <<'PY'
import math, random, struct, sys
kind, rate, channels, seconds, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
rng = random.Random(1234)
n = int(rate * seconds)
def clip(v):
    return max(-32768, min(32767, int(round(v))))
frames = []
for i in range(n):
    t = i / rate
    # Tones fade in and out over 0.3 s, so that neither end is a transient.
    fade = min(1.0, t / 0.3, (seconds - t) / 0.3) if kind in ("sine", "chord") else 1.0
    if kind == "sine":
        l = 16000 * math.sin(2 * math.pi * 440 * t)
        r = 12000 * math.sin(2 * math.pi * 660 * t)
    elif kind == "sweep":
        f0, f1 = 50.0, min(16000.0, rate * 0.45)
        k = math.log(f1 / f0) / seconds
        phase = 2 * math.pi * f0 * (math.exp(k * t) - 1) / k
        l = 14000 * math.sin(phase)
        r = 14000 * math.sin(phase + 0.25 * math.pi * t)
    elif kind == "noise":
        l = rng.gauss(0, 6000)
        r = rng.gauss(0, 6000)
    elif kind == "chord":
        l = sum(5000 * math.sin(2 * math.pi * f * t) for f in (220, 277.2, 329.6))
        r = sum(5000 * math.sin(2 * math.pi * f * t) for f in (246.9, 311.1, 370))
    elif kind == "clicks":
        # Sharp attacks over a quiet tone: the encoder switches to short blocks.
        burst = (i % (rate // 4)) < rate // 200
        l = 2000 * math.sin(2 * math.pi * 300 * t) + (rng.uniform(-20000, 20000) if burst else 0)
        r = 2000 * math.sin(2 * math.pi * 500 * t) + (rng.uniform(-20000, 20000) if (i + rate // 8) % (rate // 4) < rate // 200 else 0)
    elif kind == "square":
        l = 32767 if math.sin(2 * math.pi * 200 * t) >= 0 else -32768
        r = l
    elif kind == "music":
        # Chords that change each half second, a beat of noise bursts, a sweep.
        step = int(t * 2) % 4
        base = (220, 196, 174.6, 246.9)[step]
        l = sum(3500 * math.sin(2 * math.pi * base * m * t) / m for m in (1, 1.5, 2, 3))
        r = sum(3500 * math.sin(2 * math.pi * base * m * t + m) / m for m in (1.25, 2, 2.5, 4))
        if (i % (rate // 2)) < rate // 50:
            d = rng.uniform(-9000, 9000)
            l += d
            r -= d
        l += 2000 * math.sin(2 * math.pi * (500 + 3000 * (t % 1.0)) * t)
    elif kind == "silence":
        l = r = 0
    else:
        raise SystemExit("unknown signal " + kind)
    frames.append(struct.pack("<h", clip(l * fade)))
    if channels == 2:
        frames.append(struct.pack("<h", clip(r * fade)))
open(out, "wb").write(b"".join(frames))
PY
}

# encode <name> <kind> <rate> <channels> <seconds> <lame options...>
encode() {
  local name="$1" kind="$2" rate="$3" channels="$4" seconds="$5"
  shift 5
  signal "$kind" "$rate" "$channels" "$seconds" "$tmp/$name.raw"
  local khz
  khz="$(awk -v r="$rate" 'BEGIN { printf "%g", r / 1000 }')"
  local mode=()
  [ "$channels" -eq 1 ] && mode=(-m m)
  lame --quiet -t -r -s "$khz" --bitwidth 16 --signed --little-endian "${mode[@]}" "$@" \
    "$tmp/$name.raw" "$name.mp3" 2>/dev/null
}

encode sine_m44_cbr64      sine    44100 1 2.0 -b 64
encode sweep_j44_vbr       sweep   44100 2 2.5 -m j -V 5
encode noise_s48_cbr128    noise   48000 2 1.0 -m s -b 128
encode sine_m32_cbr48      sine    32000 1 1.5 -b 48
encode chord_j22_cbr64     chord   22050 2 2.0 -m j -b 64
encode sweep_m24_vbr       sweep   24000 1 2.0 -V 4
encode noise_s16_cbr32     noise   16000 2 1.0 -m s -b 32
encode clicks_m22_cbr32    clicks  22050 1 2.0 -b 32
# MPEG-2.5 tones without transients, so without short blocks: at 11025 Hz
# the long bands are those of 22050 Hz.
encode sine_m11_cbr24      sine    11025 1 2.0 -b 24
encode chord_j12_cbr32     chord   12000 2 2.0 -m j -b 32
encode sine_m8_cbr16       sine     8000 1 2.0 -b 16
encode silence_s44_cbr128  silence 44100 2 1.0 -m s -b 128
encode clicks_d44_cbr128   clicks  44100 2 1.5 -m d -b 128
encode sine_m44_crc96      sine    44100 1 1.0 -b 96 -p
encode square_m44_cbr128   square  44100 1 1.0 -b 128
encode music_j44_cbr128    music   44100 2 4.0 -m j -b 128

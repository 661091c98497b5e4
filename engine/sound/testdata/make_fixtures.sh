#!/usr/bin/env bash
# Rebuilds the sound system's MP3 test fixtures with lame. Run by hand; the
# tests use the checked-in files and never need lame. Files are encoded
# without the informational first frame (-t).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# tone <hz> <rate> <channels> <seconds> <amplitude> <output.raw>
tone() {
  python3 - "$@" <<'PY'
import math, struct, sys
hz, rate, channels, seconds, amp, out = float(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), sys.argv[6]
with open(out, "wb") as f:
    for i in range(int(rate * seconds)):
        v = int(round(amp * 32767 * math.sin(2 * math.pi * hz * i / rate)))
        f.write(struct.pack("<" + "h" * channels, *([v] * channels)))
PY
}

# encode <raw> <rate> <channels> <kbps> <output.mp3>
encode() {
  local mode=m
  [ "$3" = 2 ] && mode=j
  lame --quiet -t -r -s "$(echo "$2" | awk '{printf "%g", $1/1000}')" --bitwidth 16 \
       --signed --little-endian -m "$mode" -b "$4" --resample "$(echo "$2" | awk '{printf "%g", $1/1000}')" \
       "$1" "$5"
}

tone 1000 44100 1 1.0 0.5 "$tmp/tone.raw";   encode "$tmp/tone.raw" 44100 1 128 tone1k_m44.mp3
tone 880 44100 1 0.2 0.5 "$tmp/blip.raw";    encode "$tmp/blip.raw" 44100 1 64 blip_m44.mp3
tone 440 22050 2 0.5 0.4 "$tmp/stereo.raw";  encode "$tmp/stereo.raw" 22050 2 64 tone_s22.mp3

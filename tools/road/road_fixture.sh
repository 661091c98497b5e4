#!/usr/bin/env bash
# Makes a small content archive for the road test with qvarc: the full
# install set of the client's manifest 0 as generated files, each base id
# linked to a version of its own, the program's base id to the program's
# own file id (so the client starts no self-update), and the dependency
# table that names them all.
#
#   road_fixture.sh QVARC MANIFEST_TXT OUT_ARCHIVE
set -euo pipefail
qvarc="$1"
manifest="$2"
out="$3"

program="$(sed -n 's/^program[[:space:]]*=[[:space:]]*\([0-9]*\).*/\1/p' "$manifest")"
bases="$(sed -n 's/^manifest 0[[:space:]]*=//p' "$manifest")"
if [ -z "$program" ] || [ -z "$bases" ]; then
  echo "road_fixture: $manifest names no program or no manifest 0" >&2
  exit 1
fi
readonly DEPENDENCIES=4097 PROGRAM_BASE=4102 DEPENDENCY_FILE=69633

work="$out.parts"
rm -rf "$work" "$out"
mkdir -p "$work"

# Little-endian u32 words as printf escapes.
words() {
  local w
  for w in "$@"; do
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((w & 255)) $((w >> 8 & 255)) $((w >> 16 & 255)) \
      $((w >> 24 & 255))
  done
}

"$qvarc" create "$work/Qv.dat" > /dev/null
table="$(words 0)"
k=0
for base in $bases; do
  [ "$base" = "$DEPENDENCIES" ] && continue
  if [ "$base" = "$PROGRAM_BASE" ]; then id="$program"; else id=$((0x30000 + base)); fi
  # Text of a length of its own, so that every file differs.
  seq -f "file $base line %g" 1 $((40 + 97 * k)) > "$work/$base"
  "$qvarc" put "$work/Qv.dat" "$id" "$work/$base" > /dev/null
  "$qvarc" link "$work/Qv.dat" "$base" "$id" > /dev/null
  table+="$(words "$id" "$base" 0)"
  k=$((k + 1))
done
printf "$table" > "$work/$DEPENDENCIES"
"$qvarc" put "$work/Qv.dat" "$DEPENDENCY_FILE" "$work/$DEPENDENCIES" > /dev/null
"$qvarc" link "$work/Qv.dat" "$DEPENDENCIES" "$DEPENDENCY_FILE" > /dev/null
"$qvarc" verify "$work/Qv.dat" > /dev/null
mv "$work/Qv.dat" "$out"
rm -rf "$work"

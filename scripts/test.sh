#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test.
# Extra arguments go to ctest (for example: -L base, or -R Crc).
#
#   scripts/test.sh --sanitize [ctest arguments]
# builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# and runs the tests there; any finding fails the test that caused it.
set -euo pipefail
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

qv_install_packages
if [ "$sanitize" = 1 ]; then
  QV_BUILD="$QV_ROOT/build-asan"
  qv_build -DQV_SANITIZE=address -DQV_BUILD_BENCH=OFF
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$QV_ROOT/scripts/lsan.supp}"
else
  qv_build
fi
cd "$QV_BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"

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
  # Desktop windows draw through the desktop library's software renderer and
  # plain X11 window surface here. Its default GPU renderer loads the system's
  # OpenGL driver, which keeps blocks for as long as it is loaded and is
  # unloaded again when the display closes: the leak check at exit then sees
  # those blocks with frames it can no longer name, so no suppression matches.
  export SDL_RENDER_DRIVER="${SDL_RENDER_DRIVER:-software}"
  export SDL_FRAMEBUFFER_ACCELERATION="${SDL_FRAMEBUFFER_ACCELERATION:-0}"
else
  qv_build
fi
cd "$QV_BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"

#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test.
# Extra arguments go to ctest (for example: -L base, or -R Crc).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

qv_install_packages
qv_build
cd "$QV_BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"

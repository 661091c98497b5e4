#!/usr/bin/env bash
# Installs what the build needs, builds the client and starts it.
# Extra arguments go to the client.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

qv_install_packages
qv_build
exec "$QV_BUILD/game/main/Qv" "$@"

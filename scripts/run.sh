#!/usr/bin/env bash
# Installs what the build needs, builds the client, the servers and the
# content, then starts the local servers and the client against them (see
# scripts/road.sh); the servers stop when the client exits. A second
# player (the headless qvplayer) stands in the outpost unless
# QV_SECOND_PLAYER=0 is given. Extra arguments go to the client.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

qv_install_packages
qv_build
export QV_SECOND_PLAYER="${QV_SECOND_PLAYER:-1}"
exec "$QV_ROOT/scripts/road.sh" "$QV_BUILD" "$QV_BUILD/content/Qv.dat" "$@"

#!/usr/bin/env bash
# Shared by run.sh and test.sh: install what the build needs, then configure
# and build. Sourced, not run.

QV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QV_BUILD="${QV_BUILD:-$QV_ROOT/build}"

# Debian packages the build, the tests and the benchmarks need.
QV_PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev           # reference CRC-32 in the benchmarks
  libsdl2-dev          # desktop window, input and audio
  libsqlite3-dev       # the stand-in servers' account and character store
  libsodium-dev        # password hashes, at-rest and login-library encryption
  iproute2             # network diagnostics: ip addr, ss -tn
  iputils-tracepath    # network diagnostics: tracepath
  libx11-dev           # desktop present test reads frames back from X
  xvfb xdotool         # desktop input test on a private X server
  libjpeg62-turbo-dev  # JPEG screenshots
  libmpg123-dev lame   # reference MP3 decoder; the encoder of test fixtures and content sounds
  libsquish-dev        # reference DXT codec in the benchmarks
  libstb-dev           # reference image file reader in the benchmarks
  libssl-dev           # reference SHA-1, SHA-256 and RC4 in the benchmarks
  libgmp-dev           # reference modular powers in the benchmarks
  libfreetype-dev      # text of the program's dialog windows; the font builder
  fonts-dejavu-core    # the font those dialogs draw with; the face of the built-in and content fonts
  fonts-nanum          # Nanum Gothic: the Hangul glyphs of the content's Korean font range
  libegl-dev libgles-dev libgl1-mesa-dri  # llvmpipe, the software OpenGL peer of bench/gpu
  libgl-dev libopengl-dev  # the GPU device: OpenGL 3.3 core headers and entry points
  librecast-dev        # navigation meshes: built by the map writer, queried by the map
)

qv_install_packages() {
  local missing=()
  local pkg
  for pkg in "${QV_PACKAGES[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" != "install ok installed" ]; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

qv_build() {
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # Paths below the repository are hashed relative to it and the working
  # directory is left out of the hash, so a fresh clone elsewhere (as CI
  # makes one) reuses what an earlier build of the same sources compiled.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$QV_ROOT}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  cmake -S "$QV_ROOT" -B "$QV_BUILD" -G Ninja "$@"
  cmake --build "$QV_BUILD"
}

#!/usr/bin/env bash
# Installs every Debian package Longshot needs to build, test and play.
# Safe to run again: when everything is already installed, apt is not touched.
# Works as root on a fresh Debian 12 machine; as another user it uses sudo.
set -euo pipefail

# Only what the build and the tests use today; a package joins this list in
# the change that starts using it.
PACKAGES=(
  # compilers and build tools
  g++ make ninja-build cmake pkg-config git
  # the linker (lld links the tests several times faster than ld)
  lld
  # engine libraries (spdlog writes the log file; fmt comes with it)
  libbullet-dev librecast-dev libsqlite3-dev nlohmann-json3-dev libcli11-dev
  libspdlog-dev libfmt-dev
  # window, renderer and UI (stb writes the screenshots)
  libsdl2-dev libimgui-dev libgl-dev libstb-dev libepoxy-dev
  # window sound
  libopenal-dev
  # tests and benchmarks
  libgtest-dev libbenchmark-dev
  # fuzzers (clang's libFuzzer and sanitizer runtimes)
  clang-14 libclang-rt-14-dev
  # windowed tests: virtual X server and software OpenGL
  xvfb xauth libgl1-mesa-dri
)

log() { printf 'install-deps: %s\n' "$*"; }

is_installed() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null) || return 1
  [[ $status == ii* ]]
}

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  log "this script needs a Debian-based system (dpkg-query and apt-get not found)" >&2
  exit 1
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  is_installed "$pkg" || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  log "all ${#PACKAGES[@]} packages are already installed"
  exit 0
fi

log "missing packages: ${missing[*]}"

as_root=()
if ((EUID != 0)); then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    log "not running as root and sudo is not available; install as root:" >&2
    log "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

export DEBIAN_FRONTEND=noninteractive
log "updating the package index"
"${as_root[@]}" apt-get update -q
log "installing ${#missing[@]} packages"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"

still_missing=()
for pkg in "${missing[@]}"; do
  is_installed "$pkg" || still_missing+=("$pkg")
done
if ((${#still_missing[@]} > 0)); then
  log "these packages did not install: ${still_missing[*]}" >&2
  exit 1
fi
log "done: all ${#PACKAGES[@]} packages are installed"

#!/usr/bin/env bash
# Installs the Debian packages, builds the game and starts it: in a window when
# a display is available, otherwise headless, where the game plays its
# missions by itself (--autoplay). Extra arguments go to the game, e.g.
#   scripts/play.sh --seed 7
#   echo "help" | scripts/play.sh --headless --script -
# LONGSHOT_BUILD_ROOT puts the build folder elsewhere (default: build).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=${LONGSHOT_JOBS:-$(nproc 2>/dev/null || echo 2)}
dir="${LONGSHOT_BUILD_ROOT:-build}/default"
game="$dir/src/app/longshot"

# The build steps never read standard input, so a script piped in reaches the game.
bash scripts/install-deps.sh </dev/null
cmake --preset default -B "$dir" </dev/null >/dev/null
cmake --build "$dir" -j "$jobs" --target longshot </dev/null

if [[ ! -x $game ]]; then
  echo "play.sh: the build did not produce $game" >&2
  exit 1
fi

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  echo "play.sh: starting the game in a window"
  exec "$game" "$@"
fi

# A run the caller describes (its own script, frame count, replay or
# benchmark) needs no default.
for arg in "$@"; do
  case $arg in
    --script | --script=* | --frames | --frames=* | --replay | --replay=* | --bench | --bench=*)
      echo "play.sh: no display found; running headless"
      exec "$game" --headless "$@"
      ;;
  esac
done

# The headless demo is the game playing itself: the autoplay clears the eight
# missions on a fresh profile of its own unless the caller names one, and
# prints a line per mission.
profile=()
if [[ " $* " != *" --profile"* ]]; then
  profile=(--profile "$(mktemp -d "${TMPDIR:-/tmp}/longshot-demo.XXXXXX")")
fi
echo "play.sh: no display found; the game plays its eight missions headless (--autoplay)"
exec "$game" --headless --quiet --autoplay "${profile[@]}" "$@"

#!/usr/bin/env bash
# Builds and tests Longshot from scratch: installs the Debian packages, then
# configures, builds and runs the whole test suite for each preset in turn:
#   default  RelWithDebInfo with the window front end and benchmarks
#   asan     address and undefined-behaviour sanitizers (headless)
#   tsan     thread sanitizer: the tests of the multi-threaded code (the ad
#            SDK and the ad controllers; see tests/CMakeLists.txt)
# Every stage runs even when an earlier one failed, so one run shows them all;
# the exit status is non-zero when any stage failed.
#
# Usage: scripts/test.sh [PRESET...]     e.g. scripts/test.sh asan
# LONGSHOT_JOBS overrides the parallelism (default: nproc);
# LONGSHOT_BUILD_ROOT puts the build folders elsewhere (default: build, so
# the folders are build/default, build/asan and build/tsan, as in the presets).
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
readonly KNOWN_PRESETS=(default asan tsan)

presets=("$@")
((${#presets[@]} > 0)) || presets=("${KNOWN_PRESETS[@]}")
for preset in "${presets[@]}"; do
  if [[ " ${KNOWN_PRESETS[*]} " != *" $preset "* ]]; then
    echo "test.sh: unknown preset '$preset' (known: ${KNOWN_PRESETS[*]})" >&2
    exit 2
  fi
done

jobs=${LONGSHOT_JOBS:-$(nproc 2>/dev/null || echo 2)}
build_root=${LONGSHOT_BUILD_ROOT:-build}

# No sound device and no display are needed by the tests.
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

banner() { printf '\n==== %s ====\n' "$*"; }
clock() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

summary=()
total_passed=0
total_failed=0
failed_any=0

# Adds "name result seconds [detail]" to the summary.
record() {
  local name=$1 result=$2 seconds=$3 detail=${4:-}
  summary+=("$(printf '%-8s %-22s %7s  %s' "$name" "$result" "$(clock "$seconds")" "$detail")")
  [[ $result == passed ]] || failed_any=1
}

# Runs ctest for one preset; counts its results from ctest's closing line.
run_tests() {
  local preset=$1 dir=$2 log=$3
  ctest --preset "$preset" --test-dir "$dir" -j "$jobs" </dev/null 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [[ -n $line ]]; then
    local failed total
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    stage_passed=$((total - failed))
    stage_failed=$failed
  fi
  if grep -q 'No tests were found' "$log"; then
    stage_note="no tests were found"
    return 1
  fi
  return "$status"
}

banner "dependencies"
start=$SECONDS
if bash scripts/install-deps.sh </dev/null; then
  record deps passed $((SECONDS - start))
else
  record deps FAILED $((SECONDS - start)) "scripts/install-deps.sh failed"
  banner "summary"
  printf '%s\n' "${summary[@]}"
  exit 1
fi

for preset in "${presets[@]}"; do
  start=$SECONDS
  stage_passed=0
  stage_failed=0
  stage_note=""
  dir="$build_root/$preset"
  banner "$preset: configure ($dir)"
  if ! cmake --preset "$preset" -B "$dir" </dev/null; then
    record "$preset" "FAILED (configure)" $((SECONDS - start))
    continue
  fi
  banner "$preset: build ($jobs jobs)"
  if ! cmake --build "$dir" -j "$jobs" </dev/null; then
    record "$preset" "FAILED (build)" $((SECONDS - start))
    continue
  fi
  banner "$preset: test"
  built=$SECONDS
  if run_tests "$preset" "$dir" "$dir/test-log.txt"; then
    result=passed
  else
    result="FAILED (tests)"
  fi
  total_passed=$((total_passed + stage_passed))
  total_failed=$((total_failed + stage_failed))
  detail="$stage_passed passed, $stage_failed failed; build $(clock $((built - start))), tests $(clock $((SECONDS - built)))"
  [[ -z $stage_note ]] || detail+="; $stage_note"
  record "$preset" "$result" $((SECONDS - start)) "$detail"
done

banner "summary"
printf '%s\n' "${summary[@]}"
if ((failed_any)); then
  echo "Some stages FAILED (see above)."
else
  echo "All stages passed."
fi
echo "Total: $total_passed passed, $total_failed failed"
exit "$failed_any"

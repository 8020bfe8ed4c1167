#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the format check, the
# full suite (core, command line and windows), the core again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

echo "== format check"
git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime/run" XDG_CONFIG_HOME="$runtime/config" XDG_DATA_HOME="$runtime/data"
mkdir -m 700 "$XDG_RUNTIME_DIR"

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_WERROR=ON -DKL_WITH_QT=ON \
  -DKL_WITH_BENCH=ON -DKL_SANITIZE=OFF >/dev/null
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2

# Every fuzz target runs a few seconds from its seed corpus, with clang only (libFuzzer). What a
# run adds to the corpus stays in a scratch folder; a finding fails the test command, and its
# input is kept as build-fuzz/<target>-crash-... (README says how to run the targets longer).
echo "== fuzz"
if command -v clang++ >/dev/null; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKL_FUZZ=ON -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j2 --target fuzz_targets
  for source in fuzz/*_fuzz.cpp; do
    target=$(basename "$source" .cpp)
    grown="$runtime/fuzz/$target"
    mkdir -p "$grown"
    if ! build-fuzz/"$target" -max_total_time=10 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/$target-" "$grown" "fuzz/corpus/${target%_fuzz}" \
      >"$grown.log" 2>&1; then
      cat "$grown.log"
      echo "$target found a fault"
      exit 1
    fi
    echo "$target: $(grep -Eo 'Done [0-9]+ runs' "$grown.log")"
  done
else
  echo "clang++ is missing: the fuzz targets are skipped"
fi

# The sanitizer trees build what their tests run and no more: each test program from the
# libraries of what it tests (see tests/CMakeLists.txt).
echo "== sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKL_WERROR=ON -DKL_SANITIZE=ON \
  -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF >/dev/null
cmake --build build-asan -j2 --target test_programs
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2

echo "== thread sanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_WERROR=ON \
  -DKL_SANITIZE=thread -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF >/dev/null
cmake --build build-tsan -j2 --target test_programs
# On some newer kernels GCC 12's ThreadSanitizer stops with "unexpected memory mapping": the
# kernel places memory at random where it expects none. Without address randomisation, which
# needs no root and is handed on to the programs the tests start, it runs.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
fi
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "${norandom[@]}" ctest --test-dir build-tsan --output-on-failure -j2

echo "== all tests passed"

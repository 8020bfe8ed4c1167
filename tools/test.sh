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

echo "== sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKL_WERROR=ON -DKL_SANITIZE=ON \
  -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF >/dev/null
cmake --build build-asan -j2
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2

echo "== thread sanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_WERROR=ON \
  -DKL_SANITIZE=thread -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF >/dev/null
cmake --build build-tsan -j2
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

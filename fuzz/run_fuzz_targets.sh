#!/usr/bin/env bash
# Configures and builds the fuzz project with clang, collects seeds from the real
# fotarium-server and runs every fuzz target for a fixed time. Any crash, leak, timeout
# or sanitizer report fails; a machine without clang or libFuzzer skips (exit 77).
#
# run_fuzz_targets.sh BUILD_DIR SERVER_BINARY GENERATED_DIR [SECONDS]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
server=$2
generated=$3
seconds=${4:-30}
skip=77

cxx=${FOTARIUM_FUZZ_CXX:-$(command -v clang++ || command -v clang++-14 || true)}
cc=${FOTARIUM_FUZZ_CC:-$(command -v clang || command -v clang-14 || true)}
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "SKIPPED: clang is not installed (Debian: apt-get install clang libclang-rt-14-dev)"
  exit $skip
fi
mkdir -p "$build"
probe="$build/libfuzzer-probe"
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' \
     | "$cxx" -x c++ -fsanitize=fuzzer,address,undefined - -o "$probe" 2>"$probe.log"; then
  echo "SKIPPED: $cxx cannot link libFuzzer (Debian: apt-get install libclang-rt-14-dev):"
  cat "$probe.log"
  exit $skip
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
echo "== configure and build with $cxx"
if ! cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
       -DCMAKE_C_COMPILER="$cc" -DFOTARIUM_GENERATED_DIR="$generated" "${launcher[@]}" >"$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  exit 1
fi
if ! cmake --build "$build" -j"$(nproc)" >"$build/build.log" 2>&1; then
  tail -n 60 "$build/build.log"
  exit 1
fi

# Leaks are checked after inputs that allocate more than they free, and at exit.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

echo "== seeds from $server"
seeds="$build/seeds"
rm -rf "$seeds"
if ! "$build/seed_collector" "$server" "$seeds/server" "$seeds/client" >"$build/seeds.log" 2>&1; then
  cat "$build/seeds.log"
  exit 1
fi
echo "server seeds: $(ls "$seeds/server" | wc -l), client seeds: $(ls "$seeds/client" | wc -l)"

status=0
for pair in "client_answer_fuzzer:client" "server_request_fuzzer:server"; do
  target=${pair%%:*}
  corpus="$build/corpus/$target"
  log="$build/$target.log"
  rm -rf "$corpus" "$build/artifacts/$target"
  mkdir -p "$corpus" "$build/artifacts/$target"
  echo "== $target for ${seconds}s"
  "$build/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
      "$corpus" "$seeds/${pair##*:}" >"$log" 2>&1
  code=$?
  if [ $code -ne 0 ] || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:" "$log"; then
    echo "FAILED: $target (exit code $code); the input is in $build/artifacts/$target/"
    grep -vE "^\[mail\]|^#[0-9]+" "$log" | tail -n 80
    status=1
    continue
  fi
  grep -E "^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+ +DONE" "$log"
  echo "corpus: $(ls "$corpus" | wc -l) inputs"
done
exit $status

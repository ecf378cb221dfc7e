#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang, ASan + UBSan, a
# configuration of its own) and runs them.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 60); TARGET names as in fuzz/CMakeLists.txt
# (fuzz_listing_bakeca, ...), default all of them, one after the other.
# Corpora live in build-fuzz/corpus/<target> (seeded from samples/), crash
# inputs land in build-fuzz/artifacts/<target>/. Runs at the lowest priority.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
SECONDS_PER_TARGET="${1:-60}"
shift || true

# What the fuzz build needs beyond the normal build's packages.
need=()
command -v clang++ >/dev/null 2>&1 || need+=(clang)
if ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  need+=(libclang-rt-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
bash scripts/install-deps.sh

BUILD="$ROOT/build-fuzz"
LAUNCHER=()
command -v ccache >/dev/null 2>&1 && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSALY_BUILD_FUZZ=ON -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_BENCHMARKS=OFF >/dev/null
nice -n 19 cmake --build "$BUILD" --target tessaly_fuzz_all

ALL=(fuzz_listing_craigslist fuzz_listing_backpage fuzz_listing_kijiji fuzz_listing_bakeca
     fuzz_details_craigslist fuzz_details_backpage fuzz_details_kijiji fuzz_details_bakeca
     fuzz_rewriter fuzz_contacts fuzz_dates fuzz_markup fuzz_text_cursor)
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=("${ALL[@]}")

# Seeds: the sample sites' pages for everything that reads pages.
seed() {
  local corpus="$1" target="$2"
  [ -z "$(ls -A "$corpus" 2>/dev/null)" ] || return 0
  # The seeds the test suite replays (fuzz/corpus/<target>/), then more.
  if [ -d "$ROOT/fuzz/corpus/$target" ]; then cp "$ROOT/fuzz/corpus/$target"/* "$corpus/"; fi
  # The golden pages the suite also replays (tests/sites/data), all of them.
  case "$target" in
    fuzz_listing_*|fuzz_details_*|fuzz_rewriter|fuzz_contacts|fuzz_markup|fuzz_text_cursor)
      local golden
      while IFS= read -r -d '' golden; do
        local grel="${golden#"$ROOT/tests/sites/data/"}"
        cp "$golden" "$corpus/golden_${grel//\//_}"
      done < <(find "$ROOT/tests/sites/data" -type f -name '*.html' -print0) ;;
  esac
  case "$target" in
    fuzz_listing_*|fuzz_details_*|fuzz_rewriter|fuzz_contacts|fuzz_markup)
      local page
      while IFS= read -r -d '' page; do
        local rel="${page#"$ROOT/samples/"}"
        cp "$page" "$corpus/${rel//\//_}"
      done < <(find "$ROOT/samples" -type f -name '*.html' -print0) ;;
    fuzz_dates)
      for t in "oggi" "ieri" "28 Dicembre" "29 Febbraio" "2011-03-05,  8:32PM EST" "March 16, 2011 9:13 AM" "05/03/2011"; do
        printf '\x10\x9a\x00\x00%s' "$t" > "$corpus/$(echo "$t" | tr -c 'a-zA-Z0-9' _)"
      done ;;
    fuzz_text_cursor)
      printf '<H3>a<h3>href="x" http://a.backpage.com/s/"\0\x00\x05\x01\x03\x02\x07\x04\x00' > "$corpus/seed" ;;
  esac
}

status=0
for target in "${TARGETS[@]}"; do
  corpus="$BUILD/corpus/$target"
  artifacts="$BUILD/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  seed "$corpus" "$target"
  echo "== $target: ${SECONDS_PER_TARGET}s"
  # -timeout catches a parser that turns slow on some input, not only crashes
  # (generous: at the lowest priority on a busy machine a run can wait long).
  if ! nice -n 19 "$BUILD/fuzz/$target" "$corpus" -max_total_time="$SECONDS_PER_TARGET" -max_len=65536 \
      -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      2> "$BUILD/$target.log"; then
    echo "!! $target found a problem: see $BUILD/$target.log and $artifacts/"
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$BUILD/$target.log" | sed "s/^/   /" || true
done
exit $status

#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#
#   scripts/test.sh              build/ and every CTest entry (the quick start)
#   scripts/test.sh --asan-unit  the `asan` preset (build-asan/, ASan + UBSan):
#                                builds only what the `unit` entries need and
#                                runs `ctest -L unit` there
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

if [ "${1:-}" = "--asan-unit" ]; then
  cmake --preset asan >/dev/null
  cmake --build build-asan --target tessaly_unit_tests -j "$(nproc)"
  # Halt at the first finding; Qt's globals are not freed at exit, so leak
  # checking stays off.
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  exec ctest --test-dir build-asan -L '^unit$' --output-on-failure -j "$(nproc)"
fi

bash scripts/build.sh
export QTWEBENGINE_DISABLE_SANDBOX=1
cd build
# Browser tests run under a virtual display; everything else is offscreen.
exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j 2

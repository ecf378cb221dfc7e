#!/usr/bin/env bash
# Regenerates docs/screenshot.png: the real main window, on a virtual
# display, after a harvest of the Craigslist sample site.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target tessaly-screenshot
# Qt WebEngine refuses its sandbox when run as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/tessaly-screenshot docs/screenshot.png

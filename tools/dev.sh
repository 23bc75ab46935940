#!/usr/bin/env bash
# Sets up a Debian 12 machine for the game, builds it, and then plays it or runs every test.
#
#   bash tools/dev.sh play   install what is missing, build, start the game
#   bash tools/dev.sh quick  install the build and unit-test packages, build, run the fast
#                            tests (no display, browser or Wine; a minute or two)
#   bash tools/dev.sh test   install what is missing, build, run the whole test suite
#   bash tools/dev.sh web    install what is missing, build the web page, serve it on loopback
set -euo pipefail

mode=${1:-}
case "$mode" in
  play | quick | test | web) ;;
  *)
    echo "usage: bash tools/dev.sh play|quick|test|web" >&2
    exit 2
    ;;
esac

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build_packages=(g++ cmake ninja-build pkg-config libglut-dev libglew-dev libglu1-mesa-dev
  libgl-dev libx11-dev
  # the window's screen-reader objects: ATK and its AT-SPI bridge (with GLib's GIO)
  libatk1.0-dev libatk-bridge2.0-dev)
# The fast tests' needs: GoogleTest, and Python, which the test folder's configuration finds.
quick_packages=(googletest libgtest-dev python3)
test_packages=("${quick_packages[@]}" libbenchmark-dev xvfb xdotool faketime x11-utils tmux
  imagemagick
  # xrandr: the window's tests change the screen's size
  x11-xserver-utils
  # the desktop and the package: a window manager, and Debian's packaging and checking tools
  openbox wmctrl dpkg-dev lintian desktop-file-utils appstream
  # the fuzz targets: clang with its libFuzzer and sanitizer runtimes
  clang
  # screen readers: a private desktop session (D-Bus, the accessibility bus), pyatspi to read
  # the window back, and Orca speaking through speech-dispatcher into a file
  dbus libglib2.0-bin at-spi2-core python3-pyatspi orca speech-dispatcher)

# The browser version: Debian's emscripten (its optimiser needs node-acorn), and for its tests
# Node.js with npm (playwright-core, locked in tests/web) driving Debian's Chromium.
web_packages=(cmake ninja-build emscripten node-acorn nodejs python3)
web_test_packages=(npm chromium)
# The Windows program: Debian's mingw-w64 cross compiler (the posix flavour, for std::thread)
# and wixl for its installer; its tests run it in Wine.
windows_packages=(g++-mingw-w64-x86-64-posix wixl msitools wine64)

packages=("${build_packages[@]}")
[ "$mode" = test ] && packages+=("${test_packages[@]}" "${web_packages[@]}" "${web_test_packages[@]}"
  "${windows_packages[@]}")
[ "$mode" = quick ] && packages+=("${quick_packages[@]}")
[ "$mode" = web ] && packages=("${web_packages[@]}")

# Node.js and npm may come from elsewhere than Debian (NodeSource's nodejs carries its own npm
# and conflicts with Debian's): a command already on PATH counts as installed.
declare -A commands=([nodejs]=node [npm]=npm)
missing=()
for package in "${packages[@]}"; do
  command=${commands[$package]:-}
  [ -n "$command" ] && command -v "$command" >/dev/null && continue
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)

if [ "$mode" = play ]; then
  cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF -DGRAVENHOLD_BENCH=OFF
  cmake --build build -j "$jobs"
  exec ./build/gravenhold
fi

# The tests labelled fast (ctest -L fast): the console, the game on the headless host, the
# terminal's and the page's key decoding, each only as far as it needs no display, browser or
# Wine. Only their programs are built.
if [ "$mode" = quick ]; then
  cmake -S . -B build -G Ninja -DBUILD_TESTING=ON -DGRAVENHOLD_WERROR=ON
  cmake --build build -j "$jobs" --target fast_tests
  exec ctest --test-dir build --output-on-failure -j "$jobs" -L fast
fi

# The game's web page, built to build-web/site with emscripten.
build_site() {
  emcmake cmake -S . -B build-web -G Ninja
  cmake --build build-web -j "$jobs"
}

if [ "$mode" = web ]; then
  build_site
  echo "The game's page: http://127.0.0.1:8000/ (Ctrl+C stops the server)"
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
fi

# The web page's tests (web.*) play the site in headless Chromium (web.Orca in one on a
# private X server, with Orca); they run once, here.
build_site
npm ci --prefix tests/web --no-audit --no-fund
# The Windows program and its zip and installer, cross-built to build-windows; its tests
# (windows.*) play it in Wine from the native build below.
cmake -S . -B build-windows -G Ninja --toolchain cmake/mingw-w64.cmake -DGRAVENHOLD_WERROR=ON
cmake --build build-windows -j "$jobs" --target all package
# A Release build, warnings as errors: the .deb is made from it, and its tests (package.*)
# check the package with lintian, desktop-file-validate and appstreamcli and play it unpacked.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DGRAVENHOLD_WERROR=ON -DGRAVENHOLD_PACKAGE_TESTS=ON -DGRAVENHOLD_WEB_SITE="$top/build-web/site" \
  -DGRAVENHOLD_WINDOWS_BUILD="$top/build-windows" -DGRAVENHOLD_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The whole suite again under AddressSanitizer with UndefinedBehaviorSanitizer; any report
# fails its test. The time-out games preload libfaketime, which must not trip ASan's check
# that it is loaded first.
cmake -S . -B build-asan -G Ninja -DBUILD_TESTING=ON -DGRAVENHOLD_SANITIZE=address \
  -DGRAVENHOLD_BENCH=OFF -DGRAVENHOLD_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The tests where the console runs on more than one thread, under ThreadSanitizer. Mesa's
# software renderer draws on the calling thread, and its own code is not ours to check.
# The terminal's tests time how soon the game ends: ThreadSanitizer's default second of
# sleep at exit is left out.
cmake -S . -B build-tsan -G Ninja -DBUILD_TESTING=ON -DGRAVENHOLD_SANITIZE=thread \
  -DGRAVENHOLD_BENCH=OFF -DGRAVENHOLD_WERROR=ON
cmake --build build-tsan -j "$jobs"
LP_NUM_THREADS=0 TSAN_OPTIONS="halt_on_error=1 atexit_sleep_ms=0 suppressions=$top/tests/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
  -R '^(KeyCodeQueue|KeyStringQueue|window|terminal)[.]'

# The fuzz targets (clang's libFuzzer, with AddressSanitizer and UndefinedBehaviorSanitizer):
# each replays its seed corpus, then fuzzes from it for 30 s. A failing input stays in
# build-fuzz/fuzz/<target>/findings/, named in the output.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DGRAVENHOLD_FUZZ=ON
cmake --build build-fuzz -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-fuzz --output-on-failure -j "$jobs"

#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine: installs what is missing,
# configures and builds; then starts the application (run) or runs every test (test).
#   bash tools/setup.sh run     build, install into build/install and start that Velmora
#   bash tools/setup.sh test    build and run the whole test suite
#   bash tools/setup.sh build   build only
set -euo pipefail

mode=${1:-build}
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$top/build}

# Every Debian package the build and the tests need. Add new ones here only.
packages=(
    build-essential cmake ninja-build ccache pkg-config python3
    libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev
    qt6-base-dev qt6-image-formats-plugins libplist-dev libplist-utils libsdl2-dev libdvdread-dev libdvdnav-dev libburn-dev libicu-dev libudev-dev
    googletest libgtest-dev libgmock-dev
    ffmpeg dvdauthor genisoimage lsdvd fonts-dejavu-core clang-format dbus-daemon
    xvfb xauth xdotool python3-pyatspi at-spi2-core fonts-stix imagemagick
    desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
options=(-G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo})
command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ "$mode" = test ]; then
    # The test run is CI's gate: the sources keep the repository's format and build clean.
    bash "$top/tools/check-format.sh"
    options+=(-DWERROR=ON)
else
    options+=(-DWERROR=OFF)
fi
cmake -S "$top" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" --parallel "$jobs"

case "$mode" in
    build) ;;
    run)
        # The installed layout, as a desktop starts it: bin/velmora beside its helpers,
        # share/velmora/Resources, the desktop entry and the icon.
        prefix="$build/install"
        cmake --install "$build" --prefix "$prefix" >/dev/null
        program="$prefix/bin/velmora"
        if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
            echo "No DISPLAY is set: starting Velmora on a virtual X display (Xvfb)."
            echo "Look at it with: DISPLAY=<the display below> import -window root shot.png"
            exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
                'echo "Velmora runs on DISPLAY=$DISPLAY"; exec "$0" "$@"' "$program" "${@:2}"
        fi
        exec "$program" "${@:2}"
        ;;
    test)
        cd "$build"
        ctest --output-on-failure --parallel "$jobs" --timeout 600
        ;;
    *)
        echo "usage: $0 [build|run|test]" >&2
        exit 2
        ;;
esac

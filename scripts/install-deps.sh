#!/usr/bin/env bash
# Installs the Debian packages the project needs, and nothing when all are
# there. Usage: scripts/install-deps.sh [run|test]
set -euo pipefail

what=${1:-test}

build_pkgs=(cmake ninja-build g++ pkg-config ccache python3
  qt6-base-dev qt6-multimedia-dev libqt6opengl6-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  # Japanese glyphs for the factory default box's fixed texts.
  fonts-ipafont-gothic)
test_pkgs=(clang libclang-rt-dev lld ffmpeg libjpeg-turbo-progs imagemagick
  # A real RTSP server for the RTSP client's tests (tests/lumo/camera_rtsp).
  gir1.2-gst-rtsp-server-1.0 python3-gi gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-tools
  # ASF files and streams read by GStreamer's asfdemux in the stream session's tests.
  gstreamer1.0-plugins-ugly
  # The MPEG-4 encoder (avenc_mpeg4) of the real RTSP server's test streams.
  gstreamer1.0-libav
  # An HTTP client for the cast server's tests.
  curl
  # Window titles and places read from the X server in the program's end-to-end tests.
  x11-utils
  # Network namespaces and veth pairs for the broadcast and multicast tests.
  iproute2
  # A private sound server with a discarding sink: the streaming control's audio end to end
  # and the program's alarm sounds.
  pulseaudio)

pkgs=("${build_pkgs[@]}")
[ "$what" = test ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

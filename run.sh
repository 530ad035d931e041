#!/usr/bin/env bash
# Installs what is missing, builds the optimised configuration, starts the
# camera simulator on loopback and the program kd-m5u with a camera
# connection file for it, which shows the simulator's live picture. Without
# a display it runs under Xvfb, saves a screenshot and says where.
#   ./run.sh               build and show
#   ./run.sh --build-only  build only (benchmarks: bench/ratios.py afterwards)
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

scripts/install-deps.sh run

build=build/run
# ./test.sh tests this same build with its tests turned on; a first
# configuration here leaves them out, a later one keeps what is set.
tests=()
[ -f "$build/CMakeCache.txt" ] || tests=(-DKD_TESTS=OFF)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  "${tests[@]}" -DKD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
[ "${1:-}" = "--build-only" ] && exit 0

bin=$root/$build/bin
demo=$root/build/demo
mkdir -p "$demo"
chmod 700 "$demo"
export KDM5U_HOME=$demo/home
export KDM5U_REGISTRY_USER=$demo/registry.ini

# The simulator answers on the cameras' own port 4000, on a loopback
# address of its own (any address of 127.0.0.0/8 is the local machine), so
# the camera connection file only needs the camera's address.
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT

address=
for _ in 1 2 3 4 5; do
  candidate=$(python3 -c 'import random; print("127.%d.%d.%d" % (random.randint(1, 254), random.randint(0, 255), random.randint(1, 254)))')
  : >"$demo/camsim.log"
  "$bin/camsim" --bind "$candidate" --port 4000 --camera-type 3 >"$demo/camsim.log" 2>&1 &
  sim=$!
  for _ in $(seq 50); do grep -q listening "$demo/camsim.log" && break; kill -0 "$sim" 2>/dev/null || break; sleep 0.1; done
  if grep -q listening "$demo/camsim.log"; then
    pids+=("$sim")
    address=$candidate
    break
  fi
  kill "$sim" 2>/dev/null || true
done
[ -n "$address" ] || { echo "the camera simulator could not start (log: $demo/camsim.log)" >&2; exit 1; }
echo "camera simulator on $address:4000 (log: $demo/camsim.log)"

# The program's folder with one camera connection file for the simulator;
# the program opens it from its command line.
mkdir -p "$KDM5U_HOME"
chmod 700 "$KDM5U_HOME"
camera_file=$KDM5U_HOME/lumo1.dat
comment=$(sed -n '/^\[comment\]/{n;s/^1=//p;q}' "$root/localize/Lumo.ini" | tr -d '\r')
printf '%s\r\n[CAMERA]\r\nNAME=Simulator\r\nIPAD=%s\r\nFOLDER=%s\r\nREC=0\r\n[CONNECTION]\r\nDIALUP=0\r\n[step]\r\npantil=15\r\n' \
  "$comment" "$address" "$KDM5U_HOME" >"$camera_file"
chmod 600 "$camera_file"

headless=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  headless=1
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  sleep 1
fi
shot=$demo/screenshot.png

if [ "$headless" = 1 ]; then
  "$bin/kd-m5u" --screenshot "$shot" --quit-after 8000 "$camera_file" || true
  echo "no display: ran under Xvfb; screenshot saved to $shot"
else
  "$bin/kd-m5u" "$camera_file"
fi

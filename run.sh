#!/usr/bin/env bash
# Installs what is missing, builds the optimised configuration, starts the
# camera simulator on loopback and shows its live picture. Without a display
# it runs under Xvfb, saves a screenshot and says where.
#   ./run.sh               build and show
#   ./run.sh --build-only  build only (benchmarks: bench/ratios.py afterwards)
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

scripts/install-deps.sh run

build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DKD_TESTS=OFF -DKD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
[ "${1:-}" = "--build-only" ] && exit 0

bin=$root/$build/bin
demo=$root/build/demo
mkdir -p "$demo"
chmod 700 "$demo"
export KDM5U_HOME=$demo/home
export KDM5U_REGISTRY_USER=$demo/registry.ini

# Pick a free loopback port for the simulator.
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT

"$bin/camsim" --bind 127.0.0.1 --port "$port" >"$demo/camsim.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q listening "$demo/camsim.log" && break; sleep 0.1; done
echo "camera simulator on 127.0.0.1:$port (log: $demo/camsim.log)"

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

if [ "${KD_DEMO:-control}" = program ] && [ -x "$bin/kd-m5u" ]; then
  # KD_DEMO=program: the program itself (its main window is still being built).
  show=("$bin/kd-m5u")
else
  # The camera control in the automation host, connected to the simulator.
  script=$demo/show.axs
  cat >"$script" <<SCRIPT
set RemoteIPAddress "127.0.0.1"
set CameraPort $port
set Timeout 500
call StartDownloading
waitevent NewImage 5000
wait 3000
SCRIPT
  show=("$bin/axhost" --show --load "$bin/liblumo.so" LUMO.LumoCtrl.1 "$script")
fi

if [ "$headless" = 1 ]; then
  "${show[@]}" --screenshot "$shot" --quit-after 6000 || true
  echo "no display: ran under Xvfb; screenshot saved to $shot"
else
  "${show[@]}"
fi

#!/usr/bin/env bash
# The demo behind ./run: a small fleet of virtual readers and the window set up to reach
# them. Runs inside the private network namespace of scripts/netns.sh when it can:
#   - an IP reader on the test-host side (192.168.77.10 in namespace rdhosts), found by the
#     broadcast search through vt0; without the namespace, on 127.0.0.10 (type its address);
#   - a reader on a pseudo-terminal, listed as an extra serial port;
#   - a USB reader on the HID bridge.
# The fleet stops when the window closes. With --ctl as first argument, readerctl runs
# against the fleet instead of the window (./run --ctl listage --ip --com --usb).
set -euo pipefail
bin="$1"
shift

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

fifo_dir=$(mktemp -d)
trap 'cleanup; rm -rf "$fifo_dir"' EXIT

# Starts a readersim, waits for its 'ready' line and prints its reader lines; they stay
# in $sim_out for the caller.
sim_out=""
start_sim() {
  sim_out="$fifo_dir/sim-${#pids[@]}"
  "$@" >"$sim_out" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    grep -q '^ready' "$sim_out" 2>/dev/null && { grep '^reader' "$sim_out"; return 0; }
    sleep 0.05
  done
  echo "the virtual reader did not start: $*" >&2
  cat "$out" >&2
  return 1
}

if [ -n "${READERDESK_TEST_NETNS:-}" ]; then
  ip netns exec "$READERDESK_TEST_NETNS" ip addr add 192.168.77.10/24 dev vt1
  start_sim ip netns exec "$READERDESK_TEST_NETNS" "$bin/readersim" --address 192.168.77.10 --number 1
else
  start_sim "$bin/readersim" --address 127.0.0.10 --number 1 --no-broadcast
fi

start_sim "$bin/readersim" --no-ip --pty --number 2 --version "Mini N 5.30"
pty=$(sed -n 's/.* pty=\([^ ]*\).*/\1/p' "$sim_out")

usb_socket="readerdesk-demo-usb-$$"
start_sim "$bin/readersim" --no-ip --usb "$usb_socket" --number 3 --version "Reader A 5.85"

export READERDESK_SERIAL_PORTS="${pty}${READERDESK_SERIAL_PORTS:+,$READERDESK_SERIAL_PORTS}"
export READERDESK_HID_BRIDGE="$usb_socket"
if [ "${1:-}" = "--ctl" ]; then
  shift
  "$bin/readerctl" "$@"
else
  "$bin/readerdesk" "$@"
fi

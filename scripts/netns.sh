#!/usr/bin/env bash
# Runs a command inside a private network namespace so that nothing it does can reach a
# real network:
#   - loopback up (127.0.0.0/8);
#   - a veth pair to a second namespace "rdhosts" of test hosts: the tool's side vt0 has
#     192.168.77.1/24, the hosts' side vt1 lives in rdhosts with 192.168.77.2/24; tests
#     add more host addresses there and start virtual readers with `ip netns exec rdhosts`.
# Exports READERDESK_TEST_NETNS=rdhosts when the host namespace exists, and the network
# guard settings (loopback and the test range only).
# Falls back to running the command directly (loopback only) where namespaces are refused.
set -euo pipefail

export READERDESK_ALLOW="127.0.0.0/8,192.168.77.0/24"
export READERDESK_SEARCH_IFACES="lo,vt0"

# The tests' fixed listening ports lie below 40000: the namespaces' outgoing connections take
# their ports above it, so a busy suite never holds a port a later test listens on.
readonly EPHEMERAL_PORTS="40000 60999"

if [ "${READERDESK_IN_NETNS:-}" = "1" ]; then
  ip link set lo up
  echo "$EPHEMERAL_PORTS" > /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  if mount --make-rprivate / 2>/dev/null && mkdir -p /run/netns && mount -t tmpfs tmpfs /run/netns 2>/dev/null \
     && ip netns add rdhosts 2>/dev/null; then
    ip netns exec rdhosts ip link set lo up
    ip netns exec rdhosts sh -c "echo '$EPHEMERAL_PORTS' > /proc/sys/net/ipv4/ip_local_port_range" 2>/dev/null || true
    ip link add vt0 type veth peer name vt1
    ip link set vt1 netns rdhosts
    ip addr add 192.168.77.1/24 brd 192.168.77.255 dev vt0
    ip link set vt0 up
    ip netns exec rdhosts ip addr add 192.168.77.2/24 brd 192.168.77.255 dev vt1
    ip netns exec rdhosts ip link set vt1 up
    export READERDESK_TEST_NETNS=rdhosts
  else
    echo "note: no test-host namespace here; tests that need one are skipped" >&2
  fi
  exec "$@"
fi

if unshare --net --mount true 2>/dev/null; then
  READERDESK_IN_NETNS=1 exec unshare --net --mount "$0" "$@"
fi

echo "note: network namespaces are not allowed here; running on loopback only (guard: ${READERDESK_ALLOW})" >&2
export READERDESK_SEARCH_IFACES="lo"
export READERDESK_ALLOW="127.0.0.0/8"
exec "$@"

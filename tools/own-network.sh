#!/bin/sh
# Runs a command in a private network namespace of its own, with only the
# loopback interface, up: what it opens on the unit's fixed ports (4993,
# 4994, 4997, 4998) then meets no listener of the machine or of another test,
# and tests that use those ports can run side by side.
#   own-network.sh COMMAND [ARGUMENT...]
#   own-network.sh --check     exit status 0 when this machine allows one
# Root makes the namespace directly; anyone else through a user namespace
# (`unshare -rn`), where the kernel allows those. Where neither works it says
# so in one line on stderr and runs the command on the machine's network.
# The command finds WUK_OWN_NETWORK set: 1 inside a namespace of its own,
# 0 on the machine's network.
# With WUK_STAY_IN_NETWORK=1 the command runs in the caller's network, one
# this script made already (WUK_OWN_NETWORK as it set it): the Windows
# phase's, whose Wine server holds the sockets of every Windows program it
# runs. Commands that share it run one at a time.
set -u

if [ $# -lt 1 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...] | --check" >&2
    exit 1
fi

if [ "${WUK_STAY_IN_NETWORK:-}" = 1 ] && [ "$1" != --check ]; then
    exec "$@"
fi

namespace_flags=
for flags in -n -rn; do
    if unshare "$flags" sh -c 'ip link set lo up' >/dev/null 2>&1; then
        namespace_flags=$flags
        break
    fi
done

if [ "$1" = --check ]; then
    [ -n "$namespace_flags" ]
    exit
fi

if [ -z "$namespace_flags" ]; then
    echo "own-network: no private network namespace allowed here; running on the machine's network: $1" >&2
    WUK_OWN_NETWORK=0 exec "$@"
fi
exec unshare "$namespace_flags" sh -c 'ip link set lo up && WUK_OWN_NETWORK=1 exec "$@"' own-network "$@"

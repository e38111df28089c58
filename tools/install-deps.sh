#!/usr/bin/env bash
# Installs what the build and its tests need, from Debian's packages, where
# it is missing. Extra sets by name:
#   windows  the 32-bit Windows cross tools, Wine, and llvm-readobj for the
#            PE checks
#   bench    what bench/run measures with: hyperfine for whole runs, strace
#            for the counts of system calls, and python3 for the script that
#            lays out the table
#   screenshot  Wireshark's window under Xvfb, xdotool's keys and ImageMagick's
#            import, for
#            tools/wireshark-screenshot.sh
set -euo pipefail

# iproute2 and util-linux: the private networks of tools/own-network.sh;
# nettle-dev: Nettle's SHA-256, which the tracing library links on Linux;
# tshark (with dumpcap): the tests of the Wireshark plugin.
want=(cmake g++ make libgtest-dev clang libclang-rt-14-dev valgrind time iproute2 util-linux nettle-dev
      tshark)
for set in "$@"; do
  case $set in
  windows) want+=(g++-mingw-w64-i686 wine wine32 llvm) ;;
  bench) want+=(hyperfine strace python3) ;;
  screenshot) want+=(wireshark-qt xvfb xauth imagemagick xdotool) ;;
  *) echo "$0: unknown set $set (windows, bench, screenshot)" >&2; exit 1 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  if [[ "$p" == wine32 ]]; then p=wine32:i386; fi
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
if printf '%s\n' "${missing[@]}" | grep -q ':i386'; then
  dpkg --add-architecture i386
fi
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"

#!/usr/bin/env bash
# The stand-in library exports the three etc_ functions and nothing else.
set -euo pipefail
exports=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
echo "exports: $exports"
[[ "$exports" == "etc_Init etc_Read etc_Write " ]]

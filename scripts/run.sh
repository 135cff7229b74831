#!/usr/bin/env bash
# Builds the release and the front end, and starts the shell on the demo
# database: the library's screens at the address it prints
# (http://127.0.0.1:8080/ unless told otherwise).  Extra arguments go to
# `pelta serve` (--db FILE, --address A, --port P).  With --courier first,
# the local courier service (pelta-courier-server on 127.0.0.1:8092) runs
# beside it and stops with it, and the demo database gets the demo's
# couriers of it.
set -euo pipefail
cd "$(dirname "$0")/.."
courier=0
if [ "${1:-}" = "--courier" ]; then
  courier=1
  shift
fi
bash scripts/deps.sh web
cmake --preset release >/dev/null
cmake --build --preset release -j 2 --target pelta pelta-courier-server
bash scripts/web.sh
if [ "$courier" = 1 ]; then
  ./build/release/bin/pelta-courier-server --port 8092 &
  courier_pid=$!
  trap 'kill "$courier_pid" 2>/dev/null || true' EXIT
  PELTA_COURIER_ENDPOINT=http://127.0.0.1:8092 ./build/release/bin/pelta serve "$@"
else
  exec ./build/release/bin/pelta serve "$@"
fi

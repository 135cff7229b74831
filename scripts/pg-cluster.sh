#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for tests: listens only on a socket in its
# own folder, trusts local connections, and is removed by "stop".
#   scripts/pg-cluster.sh start DIR   -> prints the connection string
#   scripts/pg-cluster.sh stop DIR
# PELTA_PG_OPTIONS adds server settings ("-c shared_buffers=4GB" for a
# benchmark of a million items).
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?folder}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "PostgreSQL server is not installed" >&2; exit 1; }
as_owner() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case $cmd in
start)
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown postgres "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log"
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-k $dir -c listen_addresses='' -c fsync=off -c full_page_writes=off -c max_connections=200 ${PELTA_PG_OPTIONS:-}" start >/dev/null
    echo "postgresql:///postgres?host=$dir&user=postgres"
    ;;
stop)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac

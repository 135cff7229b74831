#!/usr/bin/env bash
# The service's tests on the server engine: every test of test_bll on copies
# of a demo template database in the server named by PELTA_TEST_PG, but for
# those listed in tests/bll/server_pending.txt and those that always run on
# the server when one is named (two instances on one database, a file copied
# into a server database), as ctest runs them on their own. Without a
# server it reports itself skipped (77).
#   usage: scripts/bll-server-tests.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
if [ -z "${PELTA_TEST_PG:-}" ]; then
    echo "PELTA_TEST_PG is not set: no server to run the service's tests on"
    exit 77
fi
pending=$(grep -v '^#' tests/bll/server_pending.txt | grep . | paste -sd: - || true)
export PELTA_TEST_DATABASE=server
# The tests that always use the server run as their own ctest entries.
exclude="ConcurrentSavesTest.*:PgCopyTest.*${pending:+:$pending}"
exec "$build/bin/test_bll" --gtest_filter="*-${exclude}"

#!/usr/bin/env bash
# The service's tests on the server engine: every test of test_bll on copies
# of a demo template database in the server named by PELTA_TEST_PG, but for
# those listed in tests/bll/server_pending.txt. Without a server it reports
# itself skipped (77).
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
exec "$build/bin/test_bll" --gtest_filter="*${pending:+-$pending}"

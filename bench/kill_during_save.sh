#!/usr/bin/env bash
# The long kill-during-save run: the state file is saved in a loop by a child that is killed
# (SIGKILL) at random moments, 10,000 times by default; prints the kills, the intact files and
# the corrupt ones (which must be 0). Usage: bench/kill_during_save.sh [kills] (after a build).
set -euo pipefail
cd "$(dirname "$0")/.."
test_bin=build/tests/integration/state_kill/krv_integration_state_kill
[ -x "$test_bin" ] || cmake --build build --target krv_integration_state_kill
KRV_KILL_COUNT="${1:-10000}" "$test_bin" --gtest_filter='KillDuringSave.*'

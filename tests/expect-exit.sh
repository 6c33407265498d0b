#!/usr/bin/env bash
# Runs a command, passes its output on, and says so when its exit code is not
# the one expected: for ctest tests that judge the output with a regular
# expression (which ignores the exit code) and name this line in their
# FAIL_REGULAR_EXPRESSION.
#   expect-exit.sh CODE COMMAND [ARGUMENTS ...]
expected=$1
shift
"$@"
status=$?
[ "$status" = "$expected" ] || echo "EXIT CODE MISMATCH: expected $expected, got $status"
exit 0

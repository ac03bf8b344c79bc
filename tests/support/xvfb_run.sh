#!/usr/bin/env bash
# xvfb_run.sh <WxHxD> <command...>: runs a test program with a display of its
# own (exe_xvfb_run in exe_common.sh) and ends with the program's status.
source "$(dirname "${BASH_SOURCE[0]}")/exe_common.sh"
exe_xvfb_run "$@"

#!/bin/sh
# Runs a Windows program under Wine in the given prefix: wine-run.sh PREFIX PROGRAM [ARG...].
# Wine's own diagnostics are silenced unless WINEDEBUG asks for them.
prefix=$1
shift
WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} exec wine "$@"

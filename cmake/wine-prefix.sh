#!/bin/sh
# Makes the Wine prefix the test programs run in and puts the stand-in system library into it:
# wine-prefix.sh PREFIX DLL. Wine's background processes outlive this script; their output goes
# to /dev/null so that they hold no pipe of the build tool open.
set -e
prefix=$1
dll=$2
WINEPREFIX=$prefix WINEDEBUG=-all wineboot --init >/dev/null 2>&1 </dev/null
cp "$dll" "$prefix/drive_c/windows/system32/bcryptprimitives.dll"

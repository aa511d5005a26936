#!/usr/bin/env bash
# The Wine prefix and the one wineserver of a Windows test run (ctest's
# fixture): "start" makes the prefix where it is missing and starts a server
# that stays up until "stop", so no test's Wine start meets the server of the
# one before it shutting down.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX names the prefix}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case ${1:-} in
    start)
        if [[ ! -e $WINEPREFIX/system.reg ]]; then
            mkdir -p "$WINEPREFIX"
            timeout 300 wineboot --init >/dev/null 2>&1 || { echo "the Wine prefix could not be made" >&2; exit 1; }
        fi
        # A server left by the set-up (or a run before) first goes, then one
        # that persists; it leaves ctest's output pipes alone.
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        wineserver -p </dev/null >/dev/null 2>&1
        # Wine's own background processes start with the first program and
        # stay with the server: started here, they hold no test's output open.
        timeout 120 wineboot </dev/null >/dev/null 2>&1 || true
        ;;
    stop)
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        ;;
    *)
        echo "usage: wineserver.sh start|stop" >&2
        exit 2
        ;;
esac

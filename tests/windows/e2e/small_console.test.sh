# A console window smaller than 80x24: a message naming the size needed,
# status 1, and no door file touched.
source "$(dirname "$0")/lib.sh"

start_pane 70 20 "$RUN 2> err.txt; echo \$? > status"
wait_file status "$FIRST_WAIT"
[[ "$(cat status)" == 1 ]] || fail "status $(cat status)"
grep -qF 'the console window has 70 columns and 20 rows; the pages need at least 80 columns and 24 rows' err.txt \
    || { cat err.txt >&2; fail "no message about the size"; }
[[ ! -e TAV.DAT && ! -e TAV.CFG ]] || fail "a door file was touched"
echo PASS

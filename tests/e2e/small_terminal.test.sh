# A terminal too small for the pages: a clear message, a non-zero status,
# no door file, the terminal given back.
source "$(dirname "$0")/lib.sh"

start_pane 60 20 "stty -g > before; $TAV 2> err; echo \$? > status; stty -g > after"
wait_file after  # written last, after the status
[[ "$(cat status)" != 0 ]] || fail "status 0 on a 60x20 terminal"
grep -q '80 columns' err || fail "message does not name the size: $(cat err)"
[[ ! -e TAV.DAT && ! -e TAV.CFG ]] || fail "a door file was touched"
cmp -s before after || fail "terminal settings not given back"
echo PASS

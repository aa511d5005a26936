# The command line: --help and --version answer and end; anything else is a
# usage error. None of them draws, reads the keyboard or touches a file.
source "$(dirname "$0")/lib.sh"

for argument in --help --version; do
    status=0
    setsid -w "$TAV" "$argument" </dev/null >out.txt 2>err.txt || status=$?
    [[ $status == 0 ]] || fail "$argument: status $status"
    [[ -s out.txt && ! -s err.txt ]] || fail "$argument: nothing on stdout, or something on stderr"
    ! grep -q $'\e' out.txt || fail "$argument: control sequences written"
done
grep -q '^tavconfig [0-9]' out.txt || fail "--version: $(cat out.txt)"

for arguments in "-x" "extra" "--help extra" "--versions"; do
    status=0
    # shellcheck disable=SC2086
    setsid -w "$TAV" $arguments </dev/null >out.txt 2>err.txt || status=$?
    [[ $status == 2 ]] || fail "'$arguments': status $status"
    [[ ! -s out.txt && "$(wc -l < err.txt)" == 1 ]] || fail "'$arguments': not one usage line on stderr"
done
[[ -z "$(ls)" || "$(ls)" == $'err.txt\nout.txt' ]] || fail "files left: $(ls)"

# At a terminal too: the screen is left alone and the settings unchanged.
start_pane 80 25 "printf shell-text; stty -g > before; $TAV --bogus 2> err; echo \$? > status; stty -g > after"
wait_file status
[[ "$(cat status)" == 2 ]] || fail "at a terminal: status $(cat status)"
[[ "$(row_text 1)" == "shell-text" ]] || fail "screen touched: [$(row_text 1)]"
cmp -s before after || fail "terminal settings changed"
[[ ! -e TAV.DAT && ! -e TAV.CFG ]] || fail "a door file was touched"
echo PASS

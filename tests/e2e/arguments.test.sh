# The command line: -h, --help and --version answer and end (status 1 when the
# answer cannot be written); `--` alone is no argument; anything else is a
# usage error. None of them draws, reads the keyboard or touches a file.
source "$(dirname "$0")/lib.sh"

for argument in --help -h --version "--help --"; do
    status=0
    # shellcheck disable=SC2086
    setsid -w "$TAV" $argument </dev/null >out.txt 2>err.txt || status=$?
    [[ $status == 0 ]] || fail "$argument: status $status"
    [[ -s out.txt && ! -s err.txt ]] || fail "$argument: nothing on stdout, or something on stderr"
    ! grep -q $'\e' out.txt || fail "$argument: control sequences written"
done
grep -q '^usage: tavconfig' out.txt || fail "--help --: $(cat out.txt)"
setsid -w "$TAV" --version </dev/null >out.txt
grep -q '^tavconfig [0-9]' out.txt || fail "--version: $(cat out.txt)"

# An answer that cannot be written fails, with a word on standard error.
for argument in --help -h --version; do
    status=0
    setsid -w "$TAV" "$argument" </dev/null >/dev/full 2>err.txt || status=$?
    [[ $status == 1 ]] || fail "$argument > /dev/full: status $status"
    grep -q 'tavconfig: .*standard output' err.txt || fail "$argument > /dev/full: stderr [$(cat err.txt)]"
done
rm -f out.txt err.txt

# `--` alone: the dialogue runs on the piped answers.
printf '%s\n' "${FIXTURE_ANSWERS[@]}" > answers.txt
status=0
setsid -w "$TAV" -- <answers.txt >out.txt 2>err.txt || status=$?
[[ $status == 0 ]] || { cat out.txt err.txt >&2; fail "--: status $status"; }
[[ -s TAV.DAT && -s TAV.CFG ]] || fail "--: the door files were not written"
rm -f answers.txt out.txt err.txt TAV.DAT TAV.CFG

for arguments in "-x" "extra" "--help extra" "--versions" "-- extra" "-- --help" "-h -h"; do
    status=0
    # shellcheck disable=SC2086
    setsid -w "$TAV" $arguments </dev/null >out.txt 2>err.txt || status=$?
    [[ $status == 2 ]] || fail "'$arguments': status $status"
    [[ ! -s out.txt && "$(wc -l < err.txt)" == 1 ]] || fail "'$arguments': not one usage line on stderr"
done
[[ -z "$(ls)" || "$(ls)" == $'err.txt\nout.txt' ]] || fail "files left: $(ls)"

# At a terminal too: the screen is left alone and the settings unchanged.
start_pane 80 25 "printf shell-text; stty -g > before; $TAV --bogus 2> err; echo \$? > status; stty -g > after"
wait_file after  # written last, after the status
[[ "$(cat status)" == 2 ]] || fail "at a terminal: status $(cat status)"
[[ "$(row_text 1)" == "shell-text" ]] || fail "screen touched: [$(row_text 1)]"
cmp -s before after || fail "terminal settings changed"
[[ ! -e TAV.DAT && ! -e TAV.CFG ]] || fail "a door file was touched"
echo PASS

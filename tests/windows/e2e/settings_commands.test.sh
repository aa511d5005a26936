# tavconfig.exe --answers, --show and --edit under Wine: the answers file in
# CR LF piped back writes the same door files; --show names every setting; a
# door file that cannot be read and --edit with redirected input are refused.
source "$(dirname "$0")/lib.sh"

run() { env WINEPREFIX="$WINEPREFIX" "$WINE" "$TAV" "$@"; }

answers=("${FIXTURE_ANSWERS[@]}")
answers[1]='"Fun, games"'
answers[4]='"  two  "'
printf '%s\r\n' "${answers[@]}" > answers.txt
run < answers.txt > out.txt 2>&1 || fail "first run: status $?"
mkdir first && mv TAV.DAT TAV.CFG first/

(cd first && run --answers > ../back.txt 2> ../err.txt) || fail "--answers: status $?"
[[ ! -s err.txt ]] || fail "--answers warned: $(cat err.txt)"
[[ "$(grep -c $'\r$' back.txt)" == "${#FIXTURE_PROMPTS[@]}" ]] || fail "--answers: not one CR LF line per prompt: $(od -c back.txt | head)"
[[ "$(sed -n 2p back.txt)" == $'"Fun, games"\r' ]] || fail "--answers: line 2 [$(sed -n 2p back.txt)]"
run < back.txt > out.txt 2>&1 || fail "run on --answers: status $?"
cmp TAV.DAT first/TAV.DAT || fail "TAV.DAT differs after --answers"
cmp TAV.CFG first/TAV.CFG || fail "TAV.CFG differs after --answers"

(cd first && run --show > ../show.txt) || fail "--show: status $?"
[[ "$(grep -c . show.txt)" == "${#FIXTURE_PROMPTS[@]}" ]] || fail "--show: $(cat show.txt)"
grep -q $'^File description: Fun, games\r$' show.txt || fail "--show: $(cat show.txt)"
rm TAV.CFG
run --show > show.txt || fail "--show without TAV.CFG: status $?"
[[ "$(tail -n 1 show.txt)" == $'TAV.CFG: missing\r' ]] || fail "--show without TAV.CFG: $(tail -n 1 show.txt)"

rm TAV.DAT && mkdir TAV.DAT
status=0
run --answers > out.txt 2> err.txt || status=$?
[[ $status == 1 && ! -s out.txt ]] || fail "unreadable TAV.DAT: status $status, $(cat out.txt)"
grep -q '^tavconfig: cannot read TAV.DAT: ' err.txt || fail "unreadable TAV.DAT: $(cat err.txt)"

status=0
run --edit < answers.txt > out.txt 2> err.txt || status=$?
[[ $status == 2 ]] || fail "--edit < file: status $status"
grep -q '^usage: tavconfig' err.txt || fail "--edit < file: $(cat err.txt)"
echo PASS

# The door files on a real file system: an old file's permissions (and, as
# root, its owner and group) kept by the new one, a link left a link with the
# file it points to replaced, and runs at the same time in one directory each
# leaving whole files of one run, never lines of two.
source "$(dirname "$0")/lib.sh"

answers() {  # answers <word>: an answer for every prompt, each naming the run
    local i
    for i in $(seq "${#FIXTURE_PROMPTS[@]}"); do printf '%s-%s\n' "$1" "$i"; done
}
run_in() {  # run_in <dir> <answers file>
    (cd "$1" && setsid -w "$TAV" < "$WORK/$2" > /dev/null 2>&1)
}
no_temporary() {  # no_temporary <dir>...
    local left
    left=$(find "$@" -maxdepth 1 -name '.*.tmp' -printf '%p ')
    [[ -z $left ]] || fail "temporary files left: $left"
}

answers reference > reference.answers
mkdir reference && run_in reference reference.answers || fail "reference run failed"

# --- What the new file keeps of the old one -----------------------------------
mkdir kept
printf 'old\r\n' > kept/TAV.DAT; chmod 640 kept/TAV.DAT
printf 'old\r\n' > kept/TAV.CFG; chmod 604 kept/TAV.CFG
if [[ $(id -u) == 0 ]]; then chown 65534:65534 kept/TAV.DAT; fi
owner_before=$(stat -c '%u:%g' kept/TAV.DAT)
run_in kept reference.answers || fail "run over old files failed"
cmp -s kept/TAV.DAT reference/TAV.DAT || fail "TAV.DAT over an old one is not the new file"
[[ $(stat -c '%a' kept/TAV.DAT) == 640 && $(stat -c '%a' kept/TAV.CFG) == 604 ]] \
    || fail "permissions not kept: $(stat -c '%a' kept/TAV.DAT) $(stat -c '%a' kept/TAV.CFG)"
[[ $(stat -c '%u:%g' kept/TAV.DAT) == "$owner_before" ]] \
    || fail "owner not kept: $(stat -c '%u:%g' kept/TAV.DAT), was $owner_before"
no_temporary kept

# --- A link stays a link -------------------------------------------------------
mkdir linked elsewhere
printf 'old\r\n' > elsewhere/real.dat; chmod 600 elsewhere/real.dat
ln -s ../elsewhere/real.dat linked/TAV.DAT
run_in linked reference.answers || fail "run through a link failed"
[[ -L linked/TAV.DAT && $(readlink linked/TAV.DAT) == ../elsewhere/real.dat ]] \
    || fail "the link was replaced: $(ls -l linked/TAV.DAT)"
cmp -s elsewhere/real.dat reference/TAV.DAT || fail "the file the link points to is not the new file"
[[ $(stat -c '%a' elsewhere/real.dat) == 600 ]] || fail "the linked file's permissions changed"
no_temporary linked elsewhere

# --- Runs at the same time in one directory -------------------------------------
RUNS=8
for k in $(seq "$RUNS"); do
    answers "run$k" > "run$k.answers"
    mkdir "alone$k" && run_in "alone$k" "run$k.answers" || fail "run $k alone failed"
done
mkdir shared
for round in 1 2 3; do
    pids=()
    for k in $(seq "$RUNS"); do run_in shared "run$k.answers" & pids+=($!); done
    for pid in "${pids[@]}"; do wait "$pid" || fail "round $round: a run failed"; done
    for name in TAV.DAT TAV.CFG; do
        whole=""
        for k in $(seq "$RUNS"); do
            if cmp -s "shared/$name" "alone$k/$name"; then whole=$k; fi
        done
        [[ -n $whole ]] || fail "round $round: $name is no run's whole file: $(od -c "shared/$name" | head -5)"
    done
    no_temporary shared
done
echo PASS

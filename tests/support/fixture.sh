# The dialogue fixture (dialogue.fixture, with the answers of
# doc/answers.example) for the end-to-end scripts; source it. Gives
#   FIXTURE_ANSWERS         the answers of doc/answers.example, one per prompt
#   FIXTURE_PAGE_PROMPTS    how many prompts each page asks, page by page
#   FIXTURE_PROMPTS         one "page<TAB>row<TAB>column<TAB>label" per prompt, in order
#   FIXTURE_PAGE_FILES      the door file each page writes ("" for none)
#   fixture_file <example|empty|answers...> <door file>
#                           the door file's bytes, escaped for printf '%b'
#                           (expect_bytes), after the answers of the example,
#                           after every answer left empty, or after the answers given
#   fixture_lines <door file>  how many lines the door file has
#   fixture_prompt <label>  the index (from 0) of the first prompt with that label
FIXTURE_HOME=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mapfile -t FIXTURE_ANSWERS < <(tr -d '\r' < "$FIXTURE_HOME/../../doc/answers.example")
FIXTURE_PAGE_PROMPTS=()
FIXTURE_PROMPTS=()
FIXTURE_PAGE_FILES=()
FIXTURE_UPPER=()
declare -A FIXTURE_LAYOUT=()
fixture_column=0
while IFS= read -r fixture_row; do
    [[ -z $fixture_row || $fixture_row == '#'* ]] && continue
    IFS=$'\t' read -r -a fixture_fields <<< "$fixture_row"
    case "${fixture_fields[0]}" in
        page)
            fixture_column=${fixture_fields[1]}
            FIXTURE_PAGE_PROMPTS+=(0)
            [[ ${fixture_fields[2]} == - ]] && FIXTURE_PAGE_FILES+=("") || FIXTURE_PAGE_FILES+=("${fixture_fields[2]}") ;;
        prompt)
            FIXTURE_PAGE_PROMPTS[-1]=$((FIXTURE_PAGE_PROMPTS[-1] + 1))
            FIXTURE_PROMPTS+=("${#FIXTURE_PAGE_PROMPTS[@]}"$'\t'"${fixture_fields[1]}"$'\t'"$fixture_column"$'\t'"${fixture_fields[2]}")
            FIXTURE_UPPER+=("$([[ ${fixture_fields[3]} == upper ]] && echo 1 || echo 0)") ;;
        hint) ;;
        line) FIXTURE_LAYOUT[${fixture_fields[1]}]+="${fixture_fields[2]}"$'\n' ;;
        *) echo "dialogue.fixture: cannot read [$fixture_row]" >&2; exit 1 ;;
    esac
done < "$FIXTURE_HOME/dialogue.fixture"
((${#FIXTURE_ANSWERS[@]} == ${#FIXTURE_PROMPTS[@]})) ||
    { echo "doc/answers.example holds ${#FIXTURE_ANSWERS[@]} answers for ${#FIXTURE_PROMPTS[@]} prompts" >&2; exit 1; }

fixture_prompt() {  # fixture_prompt <label>
    local i
    for i in "${!FIXTURE_PROMPTS[@]}"; do
        [[ $(cut -f4 <<< "${FIXTURE_PROMPTS[i]}") == "$1" ]] && { echo "$i"; return; }
    done
    echo "dialogue.fixture: no prompt [$1]" >&2
    return 1
}

fixture_lines() {  # fixture_lines <door file>
    printf '%s' "${FIXTURE_LAYOUT[$1]}" | grep -c ''
}

fixture_file() {  # fixture_file <example|empty|answer...> <door file>
    local -a typed stored=()
    local name="${!#}" i line pattern n bytes=""
    case "$1" in
        example) typed=("${FIXTURE_ANSWERS[@]}") ;;
        empty) typed=() ;;
        *) typed=("${@:1:$#-1}") ;;
    esac
    for i in "${!FIXTURE_PROMPTS[@]}"; do
        line=${typed[i]:-}
        [[ ${FIXTURE_UPPER[i]} == 1 ]] && line=$(LC_ALL=C tr a-z A-Z <<< "$line")
        stored+=("$line")
    done
    while IFS= read -r pattern; do
        line=""
        while [[ $pattern =~ ^([^{]*)\{([0-9]+)\}(.*)$ ]]; do
            n=${BASH_REMATCH[2]}
            line+=${BASH_REMATCH[1]}${stored[n - 1]}
            pattern=${BASH_REMATCH[3]}
        done
        line+=$pattern
        bytes+=${line//\\/\\\\}'\r\n'
    done < <(printf '%s' "${FIXTURE_LAYOUT[$name]}")
    printf '%s' "$bytes"
}

# Sourced by the CI scripts: installs the Debian packages a fresh machine
# lacks, once, after the script has said what it needs.
#   want <command or absolute path> <package>   the package, unless the
#                                               command runs or the path exists
#   need <package>...                           the packages, unconditionally
#   install_wanted <who>                        apt-get what was asked for
# After installing, every wanted command or path must be there: a package
# that no longer gives it fails here, not as a test that skips its part.
need_packages=()
wanted=()
present() {  # present <command or absolute path>
    if [[ "$1" == /* ]]; then [[ -e "$1" ]]; else command -v "$1" >/dev/null 2>&1; fi
}
want() {
    wanted+=("$1 $2")
    present "$1" || need_packages+=("$2")
}
need() {
    need_packages+=("$@")
}
install_wanted() {
    if ((${#need_packages[@]})); then
        echo "$1: installing ${need_packages[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq "${need_packages[@]}" >/dev/null
    fi
    local item missing=()
    for item in "${wanted[@]}"; do
        present "${item% *}" || missing+=("${item% *} (from ${item##* })")
    done
    need_packages=()
    wanted=()
    if ((${#missing[@]})); then
        echo "$1: still missing after the install: ${missing[*]}" >&2
        exit 1
    fi
}

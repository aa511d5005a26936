# Sourced by the CI scripts: installs the Debian packages a fresh machine
# lacks, once, after the script has said what it needs.
#   want <command or absolute path> <package>   the package, unless the
#                                               command runs or the path exists
#   need <package>...                           the packages, unconditionally
#   install_wanted <who>                        apt-get what was asked for
need_packages=()
want() {
    if [[ "$1" == /* ]]; then [[ -e "$1" ]] || need_packages+=("$2")
    else command -v "$1" >/dev/null 2>&1 || need_packages+=("$2"); fi
}
need() {
    need_packages+=("$@")
}
install_wanted() {
    ((${#need_packages[@]})) || return 0
    echo "$1: installing ${need_packages[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need_packages[@]}" >/dev/null
    need_packages=()
}

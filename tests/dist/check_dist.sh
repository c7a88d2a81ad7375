#!/usr/bin/env bash
# Checks what is installed beside the programs. Usage:
#   check_dist.sh man PAGE...         each manual page renders without a warning
#   check_dist.sh metainfo FILE       appstreamcli validates the metainfo
#   check_dist.sh completion SCRIPT   the bash completion offers the right words
# Exit 77 (skipped) when the tool a check needs is not installed.
set -euo pipefail
kind=$1
shift

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

case $kind in
man)
    command -v man >/dev/null || exit 77
    for page in "$@"; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page: $warnings"
        LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | grep -q "^NAME" ||
            fail "$page renders no NAME section"
    done
    ;;
metainfo)
    command -v appstreamcli >/dev/null || exit 77
    appstreamcli validate --no-net --pedantic "$1"
    ;;
completion)
    # shellcheck source=/dev/null
    source "$1"
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    mkdir "$dir/sub"
    touch "$dir/a.mp3" "$dir/b.MP2" "$dir/c.txt" "$dir/a-(1-2).ini" "$dir/a-(1-2).wav"
    cd "$dir"
    # complete WORD... : the words offered for the last word of the line
    complete_line() {
        COMP_WORDS=(splicora-cli "$@")
        COMP_CWORD=$#
        COMPREPLY=()
        _splicora_cli
        ((${#COMPREPLY[@]})) || return 0
        printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
    }
    expect() {
        local want=$1
        shift
        local got
        got=$(complete_line "$@")
        [ "$got" = "$want" ] || fail "splicora-cli $*: got '$got', want '$want'"
    }
    expect "--help --version -V -h analyse cut export fade gain normalize overview splice " ""
    expect "cut " c
    expect "--no-clobber --no-record " cut --n
    expect "--summary " analyse --s
    expect "-- --from-wav --help --json --no-clobber -n " splice -
    expect "a.mp3 b.MP2 sub " analyse ""
    expect "a-(1-2).ini sub " splice -n ""
    expect "end " cut a.mp3 1 ""
    expect "end " export -n a.mp3 1:00 e
    expect "" overview --columns ""
    expect "a.mp3 b.MP2 sub " overview --columns 400 ""
    expect "a-(1-2).wav sub " splice --from-wav "a-(1-2).ini" ""
    expect "" splice "a-(1-2).ini" ""
    expect "" cut a.mp3 ""
    expect "a.mp3 b.MP2 sub " analyse -- --j ""
    expect "end " gain -o out.mp3 a.mp3 0 ""
    expect "" gain a.mp3 0 end ""
    expect "--in --in-place " fade a.mp3 1 end --in
    expect "" normalize --loudness ""
    expect "a.mp3 b.MP2 sub " normalize --loudness -16 ""
    ;;
*)
    fail "unknown check $kind"
    ;;
esac

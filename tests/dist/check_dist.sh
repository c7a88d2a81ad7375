#!/usr/bin/env bash
# Checks what is installed beside the programs. Usage:
#   check_dist.sh man PAGE...         each manual page renders without a warning
#   check_dist.sh metainfo FILE       appstreamcli validates the metainfo
#   check_dist.sh completion SCRIPT   the bash completion offers the right words
#   check_dist.sh options CLI PAGE SCRIPT
#                                     every option that `CLI --help` lists is in the
#                                     manual page and offered by the completion
#                                     for each command that takes it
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
    touch "$dir/a-(1-2).flac"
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
    expect "--help --version -V -h analyse cut delete export fade gain join normalize overview splice split " ""
    expect "cut " c
    expect "--no-clobber --no-record " cut --n
    expect "--summary " analyse --s
    expect "-- --crossfade --from-wav --help --json --no-clobber --quiet --reencode --repair-seams -n -q " splice -
    expect "a.mp3 b.MP2 sub " analyse ""
    expect "a-(1-2).ini sub " splice -n ""
    expect "end " cut a.mp3 1 ""
    expect "end " export -n a.mp3 1:00 e
    expect "" overview --columns ""
    expect "a.mp3 b.MP2 sub " overview --columns 400 ""
    expect "a-(1-2).flac a-(1-2).wav sub " splice --from-wav "a-(1-2).ini" ""
    expect "flac float " export --format f
    expect "end " export --format wav a.mp3 1 ""
    expect "" splice "a-(1-2).ini" ""
    expect "" cut a.mp3 ""
    expect "a.mp3 b.MP2 sub " analyse -- --j ""
    touch "$dir/a.cue"
    expect "a.cue sub " split a.mp3 --cue ""
    expect "sub " split a.mp3 --out-dir ""
    expect "" split a.mp3 --at ""
    expect "" split a.mp3 --every 10 ""
    expect "--min-silence " split a.mp3 --silence --mi
    expect "end " gain -o out.mp3 a.mp3 0 ""
    expect "" gain a.mp3 0 end ""
    expect "--in --in-place " fade a.mp3 1 end --in
    expect "" normalize --loudness ""
    expect "a.mp3 b.MP2 sub " normalize --loudness -16 ""
    ;;
options)
    cli=$1 page=$2
    # shellcheck source=/dev/null
    source "$3"
    # documented CMD OPT: the page names OPT, and completing "CMD -" offers it.
    documented() {
        grep -qF -- "${2//-/\\-}" "$page" || fail "$2 is not in $page"
        COMP_WORDS=(splicora-cli "$1" -)
        COMP_CWORD=2
        COMPREPLY=()
        _splicora_cli
        [[ " ${COMPREPLY[*]} " == *" $2 "* ]] || fail "the completion of '$1 -' does not offer $2"
    }
    help=$("$cli" --help)
    commands=$(sed -n 's/^  splicora-cli \([a-z][a-z]*\).*/\1/p' <<<"$help" | sort -u)
    [ -n "$commands" ] || fail "no command in $cli --help"
    # The options section: "  -n, --no-clobber  (cut, splice, export) ..."; an
    # option without a command list in brackets belongs to every command.
    checked=0
    takers_re='\(([a-z][a-z, ]*)[ )]'
    while IFS= read -r line; do
        names=$(sed 's/  .*//; s/ [A-Z][A-Z]*//g; s/,//g' <<<"${line#  }")
        takers=$commands
        if [[ $line =~ $takers_re ]]; then
            takers=$(tr -d ',' <<<"${BASH_REMATCH[1]}")
        fi
        for opt in $names; do
            for cmd in $takers; do documented "$cmd" "$opt"; done
            checked=$((checked + 1))
        done
    done < <(sed -n '/^options:/,/^$/p' <<<"$help" | grep -E '^  -')
    # The synopsis's options, command by command.
    while IFS= read -r line; do
        cmd=$(awk '{print $2}' <<<"$line")
        for opt in $(grep -oE -- '(^|[[ ])--?[a-z][a-z-]*' <<<"$line" | tr -d '[ '); do
            documented "$cmd" "$opt"
        done
    done < <(grep -E '^  splicora-cli [a-z]' <<<"$help")
    [ "$checked" -gt 5 ] || fail "only $checked options found in $cli --help"
    ;;
*)
    fail "unknown check $kind"
    ;;
esac

# bash completion for splicora-cli: its commands, each command's options, and
# MPEG audio files or cut records where a file is asked for.

_splicora_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "analyse cut splice -h --help -V --version" -- "$cur"))
        return
    fi
    local cmd=${COMP_WORDS[1]} opts files
    case $cmd in
        analyse) opts="--json --summary" files='!*.[mM][pP][23aA]' ;;
        cut) opts="--json --no-record -n --no-clobber" files='!*.[mM][pP][23aA]' ;;
        splice) opts="--json -n --no-clobber" files='!*.[iI][nN][iI]' ;;
        *) return ;;
    esac
    # Count the operands before this word; after -- every word is one.
    local i operands=0 ended=
    for ((i = 2; i < COMP_CWORD; i++)); do
        if [[ -n $ended || ${COMP_WORDS[i]} != -* ]]; then
            ((operands++))
        elif [[ ${COMP_WORDS[i]} == -- ]]; then
            ended=1
        fi
    done
    if [[ -z $ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$opts --help --" -- "$cur"))
        return
    fi
    # cut FILE START END: a frame or time comes after the file.
    if [[ $cmd == cut ]] && ((operands >= 1)); then
        ((operands == 2)) && COMPREPLY=($(compgen -W "end" -- "$cur"))
        return
    fi
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X "$files" -- "$cur"))
}
complete -F _splicora_cli splicora-cli

# bash completion for splicora-cli: its commands, each command's options, and
# MPEG audio files, cut records or WAV files where a file is asked for.

_splicora_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "analyse cut splice overview export gain fade normalize -h --help -V --version" \
            -- "$cur"))
        return
    fi
    local cmd=${COMP_WORDS[1]} opts files
    local mpeg='!*.[mM][pP][23aA]' record='!*.[iI][nN][iI]' wav='!*.[wW][aA][vV]'
    case $cmd in
        analyse) opts="--json --summary" files=$mpeg ;;
        cut) opts="--json --no-record -n --no-clobber" files=$mpeg ;;
        export) opts="--json -n --no-clobber" files=$mpeg ;;
        splice) opts="--json -n --no-clobber --from-wav" files=$record ;;
        overview) opts="--json --columns" files=$mpeg ;;
        gain) opts="--json -n --no-clobber -o --output --in-place --allow-clamp" files=$mpeg ;;
        fade) opts="--json -n --no-clobber -o --output --in-place --in --out" files=$mpeg ;;
        normalize)
            opts="--json -n --no-clobber -o --output --in-place --allow-clamp --loudness --peak"
            files=$mpeg
            ;;
        *) return ;;
    esac
    [[ $prev == --columns || $prev == --loudness || $prev == --peak ]] && return  # a number
    # -o OUT: the output file.
    if [[ $prev == -o || $prev == --output ]]; then
        local IFS=$'\n'
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    # Count the operands before this word; after -- every word is one.
    local i operands=0 ended=
    for ((i = 2; i < COMP_CWORD; i++)); do
        if [[ -n $ended || ${COMP_WORDS[i]} != -* ]]; then
            [[ ${COMP_WORDS[i - 1]} =~ ^(--columns|--loudness|--peak|-o|--output)$ && -z $ended ]] ||
                ((operands++))
        elif [[ ${COMP_WORDS[i]} == -- ]]; then
            ended=1
        fi
    done
    if [[ -z $ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$opts --help --" -- "$cur"))
        return
    fi
    # cut, export, gain and fade FILE START END: a frame or time comes after the file.
    if [[ $cmd =~ ^(cut|export|gain|fade)$ ]] && ((operands >= 1)); then
        ((operands == 2)) && COMPREPLY=($(compgen -W "end" -- "$cur"))
        return
    fi
    # One file for overview, normalize and splice, but a WAV after the record with --from-wav.
    if [[ $cmd =~ ^(overview|normalize|splice)$ ]] && ((operands >= 1)); then
        [[ $cmd == splice && $operands == 1 && " ${COMP_WORDS[*]} " == *" --from-wav "* ]] ||
            return
        files=$wav
    fi
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X "$files" -- "$cur"))
}
complete -F _splicora_cli splicora-cli

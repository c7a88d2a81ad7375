# bash completion for splicora-cli: its commands, each command's options, and
# MPEG audio files, cut records or audio files (WAV, FLAC, AIFF, W64) where a
# file is asked for.

_splicora_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "analyse cut splice overview export split gain fade normalize delete join -h --help -V --version" \
            -- "$cur"))
        return
    fi
    local cmd=${COMP_WORDS[1]} opts files
    local mpeg='!*.[mM][pP][23aA]' record='!*.[iI][nN][iI]'
    # Audio files, one pattern a line: WAV (and RF64), FLAC, AIFF, W64.
    local wav='!*.[wW][aA][vV]
!*.[fF][lL][aA][cC]
!*.[aA][iI][fF]
!*.[aA][iI][fF][fF]
!*.[wW]64'
    case $cmd in
        analyse) opts="--json --summary" files=$mpeg ;;
        cut) opts="--json --no-record -n --no-clobber" files=$mpeg ;;
        export) opts="--json -n --no-clobber --format" files=$mpeg ;;
        splice) opts="--json -n --no-clobber --from-wav --repair-seams --reencode --crossfade"
            files=$record ;;
        overview) opts="--json --columns" files=$mpeg ;;
        split) opts="--at --every --cue --silence --threshold --min-silence --out-dir -n --no-clobber --json"
            files=$mpeg ;;
        gain) opts="--json -n --no-clobber -o --output --in-place --allow-clamp" files=$mpeg ;;
        fade) opts="--json -n --no-clobber -o --output --in-place --in --out" files=$mpeg ;;
        normalize)
            opts="--json -n --no-clobber -o --output --in-place --allow-clamp --loudness --peak"
            files=$mpeg
            ;;
        delete) opts="--json -n --no-clobber -o --output --crossfade" files=$mpeg ;;
        join) opts="--json -n --no-clobber -o --output --crossfade" files=$mpeg ;;
        *) return ;;
    esac
    opts+=" -q --quiet"  # every command's
    case $prev in
        --columns | --loudness | --peak | --crossfade) return ;;  # a number
        --at | --every | --threshold | --min-silence) return ;;  # times and numbers
        --format) COMPREPLY=($(compgen -W "wav wav24 float flac aiff" -- "$cur"))
            return ;;
        --cue) compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[cC][uU][eE]' -- "$cur"))
            return ;;
        --out-dir) compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        -o | --output) compopt -o filenames 2>/dev/null  # the output file
            local IFS=$'\n'
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
    esac
    # Count the operands before this word; after -- every word is one.
    local i operands=0 ended=
    for ((i = 2; i < COMP_CWORD; i++)); do
        if [[ -n $ended || ${COMP_WORDS[i]} != -* ]]; then
            [[ ${COMP_WORDS[i - 1]} =~ ^(--columns|--format|--at|--every|--cue|--threshold|--min-silence|--out-dir|--loudness|--peak|--crossfade|-o|--output)$ &&
                -z $ended ]] || ((operands++))
        elif [[ ${COMP_WORDS[i]} == -- ]]; then
            ended=1
        fi
    done
    if [[ -z $ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$opts --help --" -- "$cur"))
        return
    fi
    # cut, export, gain and fade FILE START END: a frame or time comes after the file.
    # delete FILE START END [START END ...]: frames or times after the file.
    if [[ $cmd == delete ]] && ((operands >= 1)); then
        ((operands % 2 == 0)) && COMPREPLY=($(compgen -W "end" -- "$cur"))
        return
    fi
    if [[ $cmd =~ ^(cut|export|gain|fade)$ ]] && ((operands >= 1)); then
        ((operands == 2)) && COMPREPLY=($(compgen -W "end" -- "$cur"))
        return
    fi
    # One file for overview, split, normalize and splice, but a WAV after the record with --from-wav.
    if [[ $cmd =~ ^(overview|split|normalize|splice)$ ]] && ((operands >= 1)); then
        [[ $cmd == splice && $operands == 1 && " ${COMP_WORDS[*]} " == *" --from-wav "* ]] ||
            return
        files=$wav
    fi
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"))
    local pattern
    for pattern in $files; do
        COMPREPLY+=($(compgen -f -X "$pattern" -- "$cur"))
    done
}
complete -F _splicora_cli splicora-cli

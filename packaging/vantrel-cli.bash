# bash completion for vantrel-cli: its commands, each command's options, the
# values of --format, the methods of timing, override's commands, connector
# names (from `vantrel-cli list`) for read and override, and file names for
# the rest, with - (standard input or output) beside the options.

_vantrel_cli_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# The connector names `vantrel-cli list` shows, as completions of $1.
_vantrel_cli_connectors() {
    local cli=${COMP_WORDS[0]} name rest names=()
    command -v -- "$cli" >/dev/null 2>&1 || cli=vantrel-cli
    while read -r name rest; do
        [[ -n $name ]] && names+=("$name")
    done < <("$cli" list 2>/dev/null)
    mapfile -t COMPREPLY < <(compgen -W "${names[*]}" -- "$1")
}

_vantrel_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "dump check diff set export timing list read override help --help -h --version" -- "$cur")
        return
    fi

    # override's own command comes first; its arguments after it.
    local command=${COMP_WORDS[1]} options first=2
    if [[ $command == override ]]; then
        if ((COMP_CWORD == 2)); then
            mapfile -t COMPREPLY < <(compgen -W "try reset install remove list --help" -- "$cur")
            return
        fi
        command=override-${COMP_WORDS[2]}
        first=3
    fi
    case $command in
        dump | check | diff) options="--json" ;;
        set) options="--field --byte --add-svd --delete-svd --add-dtd --delete-dtd --edit-dtd --delete-data-block --set-descriptor --make-preferred --add-block --delete-block --fix-checksums --preset --add-data-block --add-sad --delete-sad --ycbcr420-map --ycbcr420-vdb --block --output --in-place" ;;
        export) options="--format --output" ;;
        read) options="--output" ;;
        timing) options="--interlaced --json" ;;
        list | override-list) options="--json" ;;
        override-try) options="--revert-after" ;;
        override-reset | override-install) options="" ;;
        override-remove) options="--all" ;;
        *) return ;;
    esac

    # What follows an option that takes a value.
    case $prev in
        --format)
            [[ $command == export ]] && mapfile -t COMPREPLY < <(compgen -W "hex c xml bin" -- "$cur")
            return
            ;;
        --output)
            _vantrel_cli_files "$cur"
            [[ $cur == - ]] && COMPREPLY+=(-)
            return
            ;;
        --preset)
            [[ $command == set ]] && mapfile -t COMPREPLY < <(compgen -W "force-rgb" -- "$cur")
            return
            ;;
        --add-block)
            [[ $command == set ]] && mapfile -t COMPREPLY < <(compgen -W "cta-861 displayid-1.3 displayid-2.0" -- "$cur")
            return
            ;;
        --field | --byte | --add-svd | --delete-svd | --add-dtd | --delete-dtd | --edit-dtd | --delete-data-block | --set-descriptor | --make-preferred | --delete-block | --add-data-block | --add-sad | --delete-sad | --ycbcr420-map | --ycbcr420-vdb | --block)
            [[ $command == set ]] && return
            ;;
        --revert-after)
            [[ $command == override-try ]] && return
            ;;
    esac

    # The operands so far: words that are no option and no option's value,
    # and every word after "--".
    local takes_value=" --format --output --field --byte --add-svd --delete-svd --add-dtd --delete-dtd --edit-dtd --delete-data-block --set-descriptor --make-preferred --add-block --delete-block --preset --add-data-block --add-sad --delete-sad --ycbcr420-map --ycbcr420-vdb --block --revert-after "
    local i word operands=0 after_dashes=0
    for ((i = first; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((after_dashes)); then
            operands=$((operands + 1))
        elif [[ $word == -- ]]; then
            after_dashes=1
        elif [[ $word == -* ]]; then
            [[ $takes_value == *" $word "* ]] && i=$((i + 1))
        else
            operands=$((operands + 1))
        fi
    done

    if ((!after_dashes)) && [[ $cur == -* ]]; then
        # "-" is a FILE: standard input.
        local dash=-
        [[ $command == list || $command == read || $command == timing || $command == override-* ]] && dash=
        mapfile -t COMPREPLY < <(compgen -W "$options --help -- $dash" -- "$cur")
        return
    fi

    case $command in
        list) ;;
        timing)
            ((operands == 0)) && mapfile -t COMPREPLY < <(compgen -W "cvt cvt-rb cvt-rb2 gtf dmt vic hdmi-vic" -- "$cur")
            ;;
        read | override-reset | override-remove)
            ((operands == 0)) && _vantrel_cli_connectors "$cur"
            ;;
        override-try | override-install)
            if ((operands == 0)); then
                _vantrel_cli_connectors "$cur"
            elif ((operands == 1)); then
                _vantrel_cli_files "$cur"
            fi
            ;;
        override-list) ;;
        *) _vantrel_cli_files "$cur" ;;
    esac
}

complete -F _vantrel_cli vantrel-cli

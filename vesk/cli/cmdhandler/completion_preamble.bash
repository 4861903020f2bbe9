# The functions below share the variables that __start_ROOT declares. `c` is the index of the word
# being read, and each command has a function that fills the lists with what may follow it.

__ROOT_debug()
{
    [[ -z ${BASH_COMP_DEBUG_FILE:-} ]] || echo "$*" >>"$BASH_COMP_DEBUG_FILE"
}

# Stands in for the bash-completion package.
__ROOT_init_completion()
{
    COMPREPLY=()
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    cur=${words[cword]}
    prev=${words[cword - 1]}
}

# Sets `index` to the place of the first argument among the others, or to -1.
__ROOT_index_of_word()
{
    local wanted=$1
    for ((index = 0; $# > 1; index++)); do
        shift
        [[ $1 == "$wanted" ]] && return
    done
    index=-1
}

__ROOT_contains_word()
{
    local index
    __ROOT_index_of_word "$@"
    ((index >= 0))
}

# Adds the arguments that begin with the current word to the reply.
__ROOT_offer()
{
    local candidate
    for candidate; do
        if [[ $candidate == "$cur"* ]]; then COMPREPLY+=("$candidate"); fi
    done
}

# Runs a flag's own completion. Fails if it has none.
__ROOT_complete_value_of()
{
    local index
    __ROOT_index_of_word "$1" "${flags_with_completion[@]}"
    ((index >= 0)) || return
    eval "${flags_completion[index]}"
    return 0
}

__ROOT_offer_nouns()
{
    if ((${#must_have_one_noun[@]})); then
        __ROOT_offer "${must_have_one_noun[@]}" "${must_have_one_flag[@]}"
    else
        __ROOT_offer "${commands[@]}" "${must_have_one_flag[@]}"
    fi
    ((${#COMPREPLY[@]})) || __ROOT_offer "${noun_aliases[@]}"

    local custom
    for custom in __ROOT_custom_func __custom_func; do
        if ((${#COMPREPLY[@]} == 0)) && declare -F $custom >/dev/null; then
            $custom
            break
        fi
    done
    if declare -F __ltrim_colon_completions >/dev/null; then __ltrim_colon_completions "$cur"; fi
}

__ROOT_handle_reply()
{
    local word=${words[cword]}
    __ROOT_debug "reply to '$word' after $last_command"
    if [[ $word == -*=* ]]; then
        cur=${word#*=}
        __ROOT_complete_value_of "${word%%=*}"
        [[ -z ${ZSH_VERSION:-} ]] || COMPREPLY=("${COMPREPLY[@]/#/${word%%=*}=}")
    elif [[ $word == -* ]] && ((${#must_have_one_flag[@]})); then
        __ROOT_offer "${must_have_one_flag[@]}"
    elif [[ $word == -* ]]; then
        __ROOT_offer "${flags[@]}" "${two_word_flags[@]}"
    elif ! __ROOT_complete_value_of "$prev" && ((c == cword)); then
        __ROOT_offer_nouns
    fi

    # The flag's value follows the "=" without a blank.
    if [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= && $(type -t compopt) == builtin ]]; then
        compopt -o nospace
    fi
}

__ROOT_handle_filename_extension_flag()
{
    _filedir "@($1)"
}

__ROOT_handle_subdirs_in_dir_flag()
{
    pushd "$1" &>/dev/null || return
    _filedir -d
    popd &>/dev/null || return
}

__ROOT_handle_flag()
{
    local word=${words[c]} value=true
    local name=${word%%=*}
    c=$((c + 1))
    if [[ $word == *=* ]]; then
        value=${word#*=}
    elif __ROOT_contains_word "$name" "${two_word_flags[@]}"; then
        value=${words[c]}
        ((c != cword)) || commands=() hidden_commands=()
        c=$((c + 1))
    fi
    ((BASH_VERSINFO[0] < 4)) || flaghash[$name]=$value

    if __ROOT_contains_word "$name" "${must_have_one_flag[@]%=}"; then
        must_have_one_flag=()
    fi
    if __ROOT_contains_word "$name" "${local_nonpersistent_flags[@]%=}"; then
        commands=() hidden_commands=()
    fi
}

__ROOT_handle_noun()
{
    if __ROOT_contains_word "${words[c]}" "${must_have_one_noun[@]}" "${noun_aliases[@]}"; then
        must_have_one_noun=()
    fi
    nouns+=("${words[c]}")
    c=$((c + 1))
}

__ROOT_handle_command()
{
    local describe=_${last_command}_${words[c]//:/__}
    ((c > 0)) || describe=_ROOT_root_command
    c=$((c + 1))
    if declare -F "$describe" >/dev/null; then
        hidden_commands=()
        "$describe"
    fi
}

__ROOT_handle_word()
{
    local word
    while ((c < cword)); do
        word=${words[c]}
        if [[ $word == -* ]]; then
            __ROOT_handle_flag
        elif ((c == 0)) || __ROOT_contains_word "$word" "${commands[@]}" "${hidden_commands[@]}"; then
            __ROOT_handle_command
        elif ((BASH_VERSINFO[0] >= 4)) && __ROOT_contains_word "$word" "${command_aliases[@]}"; then
            words[c]=${aliashash[$word]}
            __ROOT_handle_command
        else
            __ROOT_handle_noun
        fi
    done
    __ROOT_handle_reply
}

__start_ROOT()
{
    local cur prev words cword split
    ((BASH_VERSINFO[0] < 4)) || local -A flaghash aliashash
    if declare -F _init_completion >/dev/null; then
        _init_completion -s || return
    else
        __ROOT_init_completion
    fi

    local c=0 last_command='' commands=("ROOT") hidden_commands=() command_aliases=()
    local flags=() two_word_flags=() local_nonpersistent_flags=()
    local flags_with_completion=() flags_completion=()
    local must_have_one_flag=() must_have_one_noun=() noun_aliases=() nouns=()
    __ROOT_handle_word
}

if [[ $(type -t compopt) == builtin ]]; then
    complete -F __start_ROOT ROOT
else
    complete -o nospace -F __start_ROOT ROOT
fi

# ex: ts=4 sw=4 et filetype=sh

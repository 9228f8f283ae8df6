# bash completion for velmora-tool: subcommands, their options, and the
# collection names of the directory the command would act on.
_velmora_tool() {
  local cur prev word subcommand="" i
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  local -a dir_args=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == --dir ]]; then
      dir_args=(--dir "${COMP_WORDS[i + 1]}")
      ((i++))
    elif [[ $word != -* && -z $subcommand ]]; then
      subcommand=$word
    fi
  done

  case $prev in
    --dir)
      COMPREPLY=($(compgen -d -- "$cur"))
      return
      ;;
    -o | --output)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --match | --width | --count | --title)
      return
      ;;
  esac

  local global="--dir --raw --help --version"
  if [[ -z $subcommand ]]; then
    COMPREPLY=($(compgen -W "pick find list use convert extract check import export init $global" -- "$cur"))
    return
  fi

  local options
  case $subcommand in
    pick) options="--short --long --match -i --all --width --one-line --count --daily" ;;
    find) options="-i --width --one-line" ;;
    list) options="--json" ;;
    import) options="-o --title --lines --rot13" ;;
    export) options="-o" ;;
    *) options="" ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options --help --dir --raw" -- "$cur"))
    return
  fi
  case $subcommand in
    pick | find | use | convert | extract | check | export)
      local names
      names=$(velmora-tool "${dir_args[@]}" list 2>/dev/null | cut -c3- | awk '{print $1}')
      COMPREPLY=($(compgen -W "$names" -- "$cur"))
      if [[ $subcommand != use ]]; then
        COMPREPLY+=($(compgen -f -- "$cur"))
      fi
      ;;
    import | init)
      COMPREPLY=($(compgen -f -- "$cur"))
      ;;
  esac
}
complete -F _velmora_tool velmora-tool

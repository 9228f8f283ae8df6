# fish completion for velmora-tool: subcommands, their options, and the
# collection names of the directory the command would act on.
#
# Names are data, never code: collection names come NUL-ended from the
# program and are split by string split0, so that a line feed inside a name
# splits nothing; fish escapes each as it inserts it, and nothing passes
# through eval.

# The subcommand on the command line so far: its first word that is neither
# an option nor the directory after --dir.
function __velmora_tool_subcommand
    set -l tokens (commandline -opc)
    set -e tokens[1]
    set -l skip false
    for token in $tokens
        if $skip
            set skip false
        else if test "$token" = --dir
            set skip true
        else if not string match -q -- '-*' $token
            printf '%s\n' $token
            return 0
        end
    end
    return 1
end

function __velmora_tool_needs_subcommand
    not __velmora_tool_subcommand >/dev/null
end

# True when the subcommand is one of the arguments.
function __velmora_tool_using
    set -l subcommand (__velmora_tool_subcommand)
    and contains -- $subcommand[1] $argv
end

# The collections of the directory the command line names, with --dir
# before or after the subcommand. fish takes a tab in a completion for the
# start of its description, so a name holding one could only be offered cut
# short: such names are left out, never offered wrong.
function __velmora_tool_collections
    set -l tokens (commandline -opc)
    set -l dir_args
    for i in (seq (count $tokens))
        if test "$tokens[$i]" = --dir; and set -q tokens[(math $i + 1)]
            set -l directory $tokens[(math $i + 1)]
            if string match -q -- '~/*' $directory
                set directory $HOME/(string sub -s 3 -- $directory)
            end
            set dir_args --dir $directory
        end
    end
    set -l names (command velmora-tool $dir_args --raw list --names 2>/dev/null | string split0)
    set -l kept
    for name in $names
        string match -q -- '*'\t'*' $name; or set -a kept $name
    end
    # Joined and split again, so that the substitution that calls this
    # splits at the NUL bytes alone, not at a line feed inside a name.
    string join0 -- $kept | string split0
end

set -l collection_readers pick find list use convert extract check export
set -l file_readers pick find list convert extract check import export

complete -c velmora-tool -f

# The program's options, before or after the subcommand.
complete -c velmora-tool -l dir -x -a '(__fish_complete_directories)' -d 'act on the collections of DIR'
complete -c velmora-tool -l raw -d 'write every byte as stored, control characters included'
complete -c velmora-tool -s h -l help -d 'print the usage'
complete -c velmora-tool -n __velmora_tool_needs_subcommand -l version -d 'print the version'

complete -c velmora-tool -n __velmora_tool_needs_subcommand -a pick -d 'one quotation at random to standard output'
complete -c velmora-tool -n __velmora_tool_needs_subcommand -a find -d 'every quotation that matches'
complete -c velmora-tool -n __velmora_tool_needs_subcommand -a list -d 'the collections of the directory'
complete -c velmora-tool -n __velmora_tool_needs_subcommand -a use -d 'make a collection the active one'
complete -c velmora-tool -n __velmora_tool_needs_subcommand -a convert -d 'a text collection into a binary one'
complete -c velmora-tool -n __velmora_tool_needs_subcommand -a extract -d 'a binary collection into a text one'
complete -c velmora-tool -n __velmora_tool_needs_subcommand -a check -d 'report every problem of collections'
complete -c velmora-tool -n __velmora_tool_needs_subcommand -a import -d 'cookie files or text files as collections'
complete -c velmora-tool -n __velmora_tool_needs_subcommand -a export -d 'a collection as a fortune cookie file'
complete -c velmora-tool -n __velmora_tool_needs_subcommand -a init -d 'a collection directory of your own'

complete -c velmora-tool -n "__velmora_tool_using $collection_readers" -a '(__velmora_tool_collections)' -d collection
complete -c velmora-tool -n "__velmora_tool_using $file_readers" -F
complete -c velmora-tool -n '__velmora_tool_using init' -x -a '(__fish_complete_directories)'

complete -c velmora-tool -n '__velmora_tool_using pick' -l short -d 'only quotations of at most N bytes (160)'
complete -c velmora-tool -n '__velmora_tool_using pick' -l long -d 'only quotations of more than N bytes (160)'
complete -c velmora-tool -n '__velmora_tool_using pick' -l match -x -d 'only quotations that match the extended regex'
complete -c velmora-tool -n '__velmora_tool_using pick' -s i -l ignore-case -d '--match without regard to case'
complete -c velmora-tool -n '__velmora_tool_using pick' -l all -d 'pick among the quotations of every collection'
complete -c velmora-tool -n '__velmora_tool_using pick' -l count -x -d 'N picks, separated by lines holding %'
complete -c velmora-tool -n '__velmora_tool_using pick' -l daily -d 'the same quotation all day, another the next'
complete -c velmora-tool -n '__velmora_tool_using pick' -l json -d 'one JSON object a quotation: its text, collection and entry'
complete -c velmora-tool -n '__velmora_tool_using pick' -s e -d 'every file an equal share, not one by its size'
complete -c velmora-tool -n '__velmora_tool_using pick' -s c -d 'the collection of each quotation, on standard error'
complete -c velmora-tool -n '__velmora_tool_using pick' -s f -d 'the collections that would be searched and their shares'
complete -c velmora-tool -n '__velmora_tool_using pick' -s s -d 'only quotations of at most N bytes with their line end'
complete -c velmora-tool -n '__velmora_tool_using pick' -s l -d 'only quotations of more than N bytes with their line end'
complete -c velmora-tool -n '__velmora_tool_using pick' -s n -x -d 'the N of -s and -l (160)'
complete -c velmora-tool -n '__velmora_tool_using pick' -s m -x -d 'every quotation that matches the basic regex'
complete -c velmora-tool -n '__velmora_tool_using pick' -s w -d 'wait after the quotation, longer for a longer one'
complete -c velmora-tool -n '__velmora_tool_using pick find' -l width -x -d 'wrap at N terminal cells, between words'
complete -c velmora-tool -n '__velmora_tool_using pick find' -l one-line -d 'line breaks become " / "'
complete -c velmora-tool -n '__velmora_tool_using find' -s i -l ignore-case -d 'match without regard to case'

complete -c velmora-tool -n '__velmora_tool_using list' -l json -d 'as JSON, for scripts'
complete -c velmora-tool -n '__velmora_tool_using list' -l names -d 'only the names, each ended by a NUL byte'

complete -c velmora-tool -n '__velmora_tool_using import' -s o -l output -r -F -d 'one merged collection'
complete -c velmora-tool -n '__velmora_tool_using import' -l title -x -d "the collection's title"
complete -c velmora-tool -n '__velmora_tool_using import' -l lines -d 'one quotation per line'
complete -c velmora-tool -n '__velmora_tool_using import' -l rot13 -d 'decode rot13-encoded cookies'

complete -c velmora-tool -n '__velmora_tool_using export' -s o -l output -r -F -d 'the file (default: standard output)'

#!/bin/bash
# The folders of src/models use each other one way only: every quoted
# include names its folder, and a file includes only its own folder and the
# folders its folder's row allows. Only io and system make calls of the
# operating system. Usage: layers_test.sh SRC_MODELS_DIR
set -u
root=${1:?usage: layers_test.sh SRC_MODELS_DIR}

# A folder and the folders it may include, from the bottom up. A subfolder
# (blocks/cta) counts as its top folder.
declare -A USES=(
    [base]=""
    [tables]="base"
    [layout]="base tables"
    [tree]="base tables layout"
    [codecs]="base tables layout tree"
    [blocks]="base tables layout tree codecs"
    [document]="base tables layout tree codecs blocks"
    [timing]="base tables layout tree codecs blocks document"
    [check]="base tables layout tree codecs blocks document timing"
    [io]="base layout"
    [system]="base tables layout tree codecs blocks document timing check io"
)
# Headers of the build, not of a folder.
GENERATED="vantrel_build.h"
# Folders whose files may include the operating system's own headers.
OS_FOLDERS="io system"
OS_HEADER='^(sys/|linux/|unistd\.h|fcntl\.h|dirent\.h)'

cd "$root" || exit 2
status=0
files=0
fail() {
    echo "$1"
    status=1
}
while IFS= read -r -d '' file; do
    file=${file#./}
    files=$((files + 1))
    folder=${file%%/*}
    if [[ $file != */* || -z ${USES[$folder]+set} ]]; then
        fail "$file: in no folder of the table"
        continue
    fi
    line_no=0
    while IFS= read -r line; do
        line_no=$((line_no + 1))
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
        kind=${BASH_REMATCH[1]}
        header=${BASH_REMATCH[2]}
        where="$file:$line_no"
        if [[ $kind == "<" ]]; then
            if [[ $header =~ $OS_HEADER && " $OS_FOLDERS " != *" $folder "* ]]; then
                fail "$where: <$header> is the operating system's; only $OS_FOLDERS call it"
            fi
            continue
        fi
        [[ " $GENERATED " == *" $header "* ]] && continue
        used=${header%%/*}
        if [[ $header != */* || -z ${USES[$used]+set} ]]; then
            fail "$where: \"$header\" names no folder of src/models"
        elif [[ ! -f $header ]]; then
            fail "$where: \"$header\" is no file of src/models"
        elif [[ $used != "$folder" && " ${USES[$folder]} " != *" $used "* ]]; then
            fail "$where: $folder includes \"$header\", above it (it may use: ${USES[$folder]:-nothing})"
        fi
    done <"$file"
done < <(find . -name '*.h' -print0 -o -name '*.cpp' -print0)

if ((files == 0)); then
    echo "no source files under $root"
    exit 2
fi
((status == 0)) && echo "$files files: every include points down the folders of src/models"
exit $status

#!/usr/bin/env bash
# The layers at link level, on the built static libraries:
# - every symbol a library leaves undefined is defined in the library itself, in a library it
#   links (directly or through those), or outside the project (the C and C++ runtimes,
#   ncursesw, libtelnet, libsodium, the sanitizers);
# - what a library defines is declared in no header of a library that does not link it (a
#   lower header's promise that only a library above keeps, which no include shows).
# Each break is reported demangled with the library that needs or declares the symbol and the
# one that defines it. Only strong definitions count as the project's: inline functions and
# template instances are weak and emitted in every library that uses them, so they tie no
# library to another.
# Usage: library_layers_test.sh <nm> <source root> {<name> <archive> <header folder>
#        <linked names, comma-separated, or ->} ...
set -u
usage="usage: library_layers_test.sh <nm> <source root> {<name> <archive> <header folder> <linked names|->} ..."
nm=${1:?$usage}
root=${2:?$usage}
shift 2
(($# > 0 && $# % 4 == 0)) || { echo "$usage"; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A archive folder links
names=()
while (($#)); do
    names+=("$1")
    archive[$1]=$2
    folder[$1]=$3
    links[$1]=${4//,/ }
    [[ ${links[$1]} == - ]] && links[$1]=""
    shift 4
done

# reach <name>: adds the libraries name links, directly or through them, to the set seen.
declare -A seen
reach() {
    local next
    for next in ${links[$1]}; do
        [[ -n ${seen[$next]+set} ]] && continue
        seen[$next]=1
        reach "$next"
    done
}

# "library symbol type" lines; "library allowed-library" lines (what each may use);
# "header library" lines (a header belongs to the last library named with its folder).
failed=0
: >"$work/symbols"
: >"$work/allowed"
: >"$work/owners"
for name in "${names[@]}"; do
    if ! "$nm" -g -P "${archive[$name]}" >"$work/nm" 2>"$work/nm-error"; then
        echo "FAIL: $nm cannot read ${archive[$name]}: $(cat "$work/nm-error")"
        failed=1
        continue
    fi
    # Member headers ("lib.a[x.o]:") have one field; symbol lines have name, type, value, size.
    awk -v lib="$name" 'NF >= 2 { print lib, $1, $2 }' "$work/nm" >>"$work/symbols"
    seen=([$name]=1)
    reach "$name"
    for allowed in "${!seen[@]}"; do
        [[ -n ${archive[$allowed]+set} ]] && echo "$name $allowed" >>"$work/allowed"
    done
    for header in "$root/${folder[$name]}"/*.h; do
        [[ -f $header ]] && echo "${header#"$root/"} $name" >>"$work/owners"
    done
done
((failed)) && exit 1
# An nm whose output this does not read would otherwise pass every library.
[[ -s $work/symbols ]] || { echo "FAIL: no symbols read from the libraries with $nm"; exit 1; }

# The names the headers declare at namespace scope: "header name" for a line "type... name("
# or "extern type... name;", comments and preprocessor lines left out. Member functions read
# the same way but are defined under their struct's name, which no free definition matches.
(cd "$root" && awk '{ print $1 }' "$work/owners" | sort -u | xargs -r awk '
    {
        line = $0
        sub(/\/\/.*/, "", line)
        if (line ~ /^[ \t]*#/) next
        if (line ~ /^[ \t]*extern[ \t]/ && line !~ /\(/) {
            sub(/[ \t]*(\[.*|=.*|;.*)$/, "", line)
            n = split(line, words, /[ \t*&]+/)
            if (words[n] ~ /^[A-Za-z_][A-Za-z0-9_]*$/) print FILENAME, words[n]
            next
        }
        open = index(line, "(")
        if (open == 0) next
        head = substr(line, 1, open - 1)
        if (head ~ /[=;{}".]|->|^[ \t]*(return|if|while|for|switch|else|case|do|sizeof|typedef|using|throw|delete|new|co_return|static_assert)([ \t]|$)/) next
        sub(/[ \t]+$/, "", head)
        sub(/^[ \t]+/, "", head)
        n = split(head, words, /[ \t*&]+/)
        if (n >= 2 && words[n] ~ /^[A-Za-z_][A-Za-z0-9_]*$/) print FILENAME, words[n]
    }') >"$work/declared"
[[ -s $work/declared || ! -s $work/owners ]] || { echo "FAIL: no declarations read from the libraries' headers"; exit 1; }

# The plain names of the strong definitions: "library mangled-symbol plain-name" for a free
# function or a variable at namespace scope (demangled "name(...)" or "name").
awk '$3 != "U" && $3 != "w" && $3 != "v" && $3 != "W" && $3 != "V" && $3 != "u" { print $1, $2 }' \
    "$work/symbols" | sort -u >"$work/strong"
if command -v c++filt >/dev/null; then
    awk '{ print $2 }' "$work/strong" | c++filt >"$work/demangled"
else
    awk '{ print $2 }' "$work/strong" >"$work/demangled"
fi
paste -d ' ' "$work/strong" <(sed 's/ /\x1f/g' "$work/demangled") | awk '
    { plain = $3; sub(/\(.*/, "", plain) }
    plain ~ /^[A-Za-z_][A-Za-z0-9_]*$/ { print $1, $2, plain }' >"$work/plain"

# U, w and v are references; W, V and u weak (or unique) definitions; every other type is a
# strong definition.
awk -v allowed_file="$work/allowed" -v owners_file="$work/owners" -v declared_file="$work/declared" \
    -v plain_file="$work/plain" '
    BEGIN {
        while ((getline < allowed_file) > 0) allowed[$1, $2] = 1
        while ((getline < owners_file) > 0) owner[$1] = $2
        while ((getline < declared_file) > 0) declared[$2] = declared[$2] " " $1
        while ((getline < plain_file) > 0) { plain_defs[$3] = plain_defs[$3] " " $1; plain_of[$2] = $3 }
    }
    $3 == "U" || $3 == "w" || $3 == "v" {
        if (!(($1, $2) in needs)) { needs[$1, $2] = 1; order[++n] = $1 SUBSEP $2 }
        next
    }
    { defines[$1, $2] = 1; libraries[$1] = 1 }
    $3 != "W" && $3 != "V" && $3 != "u" {
        if (index(strong[$2] " ", " " $1 " ") == 0) strong[$2] = strong[$2] " " $1
    }
    END {
        for (i = 1; i <= n; i++) {
            split(order[i], key, SUBSEP)
            lib = key[1]; sym = key[2]
            if (!(sym in strong)) continue
            met = 0
            for (other in libraries) if (((lib, other) in allowed) && ((other, sym) in defines)) { met = 1; break }
            if (!met) { d = substr(strong[sym], 2); gsub(/ /, ",", d); print "needs", lib, sym, d }
        }
        # A name declared in a header whose library reaches no definition of that name, while
        # a library it does not reach defines it.
        for (sym in plain_of) {
            name = plain_of[sym]
            if (!(name in declared)) continue
            split(substr(declared[name], 2), headers, " ")
            for (h in headers) {
                header = headers[h]
                if (!(header in owner)) continue
                lib = owner[header]
                split(substr(plain_defs[name], 2), definers, " ")
                met = 0; above = ""
                for (d in definers) {
                    if ((lib, definers[d]) in allowed) met = 1
                    else if (index(above " ", " " definers[d] " ") == 0) above = above " " definers[d]
                }
                if (!met && !((header, sym) in told)) {
                    told[header, sym] = 1
                    d = substr(above, 2); gsub(/ /, ",", d)
                    print "declares", lib, sym, d, header
                }
            }
        }
    }' "$work/symbols" >"$work/breaks"

demangle() { if command -v c++filt >/dev/null; then c++filt "$1"; else echo "$1"; fi; }
breaks=0
while read -r kind lib sym definers header; do
    if [[ $kind == needs ]]; then
        echo "FAIL: $lib needs $(demangle "$sym"), defined in ${definers//,/, }, which $lib does not link"
    else
        echo "FAIL: $header ($lib) declares $(demangle "$sym"), defined in ${definers//,/, }, which $lib does not link"
    fi
    breaks=$((breaks + 1))
done <"$work/breaks"
if ((breaks)); then
    echo "$breaks symbol(s) tie a library to one above it"
    exit 1
fi
echo "ok: ${#names[@]} libraries, each symbol they need or declare defined in themselves, below them or outside the project"

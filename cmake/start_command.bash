# The body of the start commands at the root of a clone (`tornavex`, `tornavex-puzzles`),
# sourced by each after it has set:
#   here     the clone, the command's own folder with every link resolved
#   name     the command's name, which begins each of its messages
#   target   the program it builds and starts, one of the build's targets
#   what     what the messages call that program ("the editor", "the companion")
#   left_out (optional) what to say when the configure leaves the program out: what it
#            lacks, and the package that brings it
# It builds the program when its sources changed, then replaces itself by the program with
# the arguments given to it.
#
# The build lives in the user's cache, one folder per clone path: so a symlink to the
# command, a moved or copied clone and a clone that belongs to someone else each build
# from their own sources, where the user may write. Nothing is written into the clone.

install_line="as root: apt-get install cmake ninja-build g++"
for tool in cmake ninja g++; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$name: '$tool' is missing; $install_line" >&2
        exit 1
    fi
done

cache="${XDG_CACHE_HOME:-}"
[[ "$cache" == /* ]] || cache="${HOME:-}/.cache"
# A readable name for whoever looks into the cache, and a digest of the full path so that
# two clones of the same name never share a build.
build="$cache/tornavex/${here##*/}-$(printf '%s' "$here" | sha256sum | cut -c1-16)"
if ! mkdir -p "$build" 2>/dev/null || [ ! -w "$build" ]; then
    echo "$name: cannot write the build folder $build; set XDG_CACHE_HOME to a folder you can write" >&2
    exit 1
fi

# Two starts at once wait for one build instead of running two in the same folder.
exec 9>"$build/.lock"
flock 9

# A build folder configured for some other source folder is of no use here.
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$here" "$build/CMakeCache.txt"; then
    find "$build" -mindepth 1 -maxdepth 1 ! -name .lock -exec rm -rf {} +
fi

has_target() { grep -q "^build $target:" "$build/build.ninja" 2>/dev/null; }
configure=no
if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$build/build.ninja" ] || ! has_target; then
    # A program the last configure left out (the companion without CLI11) may be there
    # now that the packages changed, so the configure runs again.
    configure=yes
fi
# The build itself tells whether anything changed: it runs every time, and the command says
# that it builds again at the build's first step of real work (a dry run cannot always
# tell, as where a step of the build's own checks folders first); with nothing to do it
# says nothing.
# A program never built in this folder (the companion where the editor was built) is built
# "once" too; one whose first build failed is built "again".
announcement="$name: the sources changed; building $what again"
if [ "$configure" = yes ] || [ ! -e "$build/.tried-$target" ]; then
    echo "$name: building $what, once, about a minute on a small machine" >&2
    announcement=""
fi
: >"$build/.tried-$target"

log="$build/build.log"
: >"$log"
# On a terminal, one line that counts the build's steps; the full output goes to the log.
show_progress() {
    local counted=no
    while IFS= read -r line; do
        [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\]\ (.*) ]] || continue
        [ "${BASH_REMATCH[3]}" = "Re-checking globbed directories..." ] && continue
        if [ -n "$announcement" ]; then
            echo "$announcement" >&2
            announcement=""
        fi
        if [ -t 2 ]; then
            printf '\r  step %s of %s ' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2
            counted=yes
        fi
    done
    [ "$counted" = no ] || printf '\r\033[K' >&2
}

# The first error of a failed build and the source lines the compiler shows with it, or
# the end of the log where no line names an error: the rest of a long log would push it
# off the screen.
first_error() {
    local at
    at="$(grep -n -m 1 -E ': (fatal )?error: |undefined reference to |^CMake Error' "$log" | cut -d: -f1)"
    if [ -z "$at" ]; then
        tail -n 20 "$log"
        return
    fi
    # Its context ("In file included from", "In function") stands just above it.
    while [ "$at" -gt 1 ] && sed -n "$((at - 1))p" "$log" | grep -qE '^(In file included from|                 from |[^ ].*: [Ii]n function )'; do
        at=$((at - 1))
    done
    tail -n +"$at" "$log" | awk '/: (fatal )?error: |undefined reference to |^CMake Error/ { if (seen) exit; seen = 1 }
                                  NR > 1 && (/^\[[0-9]+\/[0-9]+\]/ || /^FAILED: / || /^ninja: /) { exit }
                                  NR > 12 { exit } { print }'
}

# The build's tools read nothing from standard input, which is left whole for the program,
# as for `tornavex-puzzles import -`.
if [ "$configure" = yes ] && ! cmake --preset release -S "$here" -B "$build" >"$log" 2>&1 </dev/null; then
    first_error >&2
    echo "$name: configuring the build failed; the first error is above, the whole log in $log" >&2
    exit 1
fi
if ! has_target; then
    echo "$name: ${left_out:-the build makes no $target; the log of its configure is $log}" >&2
    exit 1
fi
if ! NINJA_STATUS='[%f/%t] ' cmake --build "$build" --target "$target" 2>&1 </dev/null |
        tee -a "$log" | show_progress; then
    first_error >&2
    echo "$name: the build failed; the first error is above, the whole log in $log" >&2
    exit 1
fi

exec 9>&-
exec "$build/$target" "$@"

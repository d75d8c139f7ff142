#!/usr/bin/env bash
# package_test.sh BUILD SOURCE SCRATCH CC CPACK VERSION
# Makes the Debian packages from BUILD with CPack, checks what each holds, what it depends on and
# what lintian says of it, unpacks them into a scratch root and runs from there presetmerge, the C
# examples built against libdoc-dev's files, and Catenix on the offscreen platform.
set -euo pipefail
build=$1 src=$2 scratch=$3 cc=$4 cpack=$5 version=$6

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

[ -f "$build/CPackConfig.cmake" ] ||
    skip "this build makes no packages (it lacks Catenix or presetmerge)"

rm -rf "$scratch"
mkdir -p "$scratch"

# The package tools are installed when this user may install without a password prompt.
tools=(dpkg-dev file lintian desktop-file-utils strace pkg-config)
if [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; then
    bash "$src/scripts/ensure-packages" "${tools[@]}" >"$scratch/apt.log" 2>&1 ||
        skip "could not install ${tools[*]}: $(tail -n 1 "$scratch/apt.log")"
fi
for tool in dpkg-shlibdeps file lintian desktop-file-validate strace pkg-config; do
    command -v "$tool" >/dev/null || skip "$tool is missing; install the packages ${tools[*]}"
done

arch=$(dpkg --print-architecture)
libdir=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
debs=$scratch/debs root=$scratch/root
deb() { echo "$debs/$1_${version}_$arch.deb"; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$debs" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack"; }
for package in libdoc2 libdoc-dev catenix; do
    [ -f "$(deb $package)" ] || fail "no $(deb $package); made: $(ls "$debs")"
done

# --- contents: every file matches a pattern below and every pattern a file ---------------------
matches() { # LINES GLOBS: whether a line of the first list matches a pattern of the second
    local line pattern
    while IFS= read -r line; do
        while IFS= read -r pattern; do
            # shellcheck disable=SC2053 # the pattern is a glob
            [[ $line == $pattern ]] && return 0
        done <<<"$2"
    done <<<"$1"
    return 1
}
expect_contents() { # PACKAGE, then one glob pattern a line on the standard input
    local files patterns file pattern
    files=$(dpkg-deb --fsys-tarfile "$(deb "$1")" | tar -t | grep -v '/$' | sed 's|^\./||')
    patterns=$(cat)
    while IFS= read -r file; do
        matches "$file" "$patterns" || fail "$1 holds $file, which it should not"
    done <<<"$files"
    while IFS= read -r pattern; do
        matches "$files" "$pattern" || fail "$1 lacks $pattern"
    done <<<"$patterns"
}
expect_contents libdoc2 <<EOF
$libdir/libdoc.so.2
$libdir/libdoc.so.$version
usr/share/doc/libdoc2/changelog.gz
usr/share/doc/libdoc2/copyright
EOF
expect_contents libdoc-dev <<EOF
usr/include/doc/doc.h
usr/include/doc/merge.h
usr/include/doc/*.h
$libdir/libdoc.so
$libdir/pkgconfig/doc.pc
$libdir/cmake/doc/docConfig.cmake
$libdir/cmake/doc/docConfigVersion.cmake
$libdir/cmake/doc/docTargets*.cmake
usr/share/doc/libdoc-dev/changelog.gz
usr/share/doc/libdoc-dev/copyright
EOF
expect_contents catenix <<EOF
usr/bin/Catenix
usr/bin/presetmerge
usr/share/catenix/catenix_help/catenixhelp.html
usr/share/catenix/catenix_help/*
usr/share/catenix/Preset Collections/*.txt
usr/share/applications/catenix.desktop
usr/share/icons/hicolor/128x128/apps/catenix.png
usr/share/icons/hicolor/scalable/apps/catenix.svg
usr/share/man/man1/Catenix.1.gz
usr/share/man/man1/presetmerge.1.gz
usr/share/doc/catenix/changelog.gz
usr/share/doc/catenix/copyright
EOF

for package in libdoc2 libdoc-dev catenix; do
    dpkg -x "$(deb $package)" "$root"
done
[ "$(readlink -f "$root/$libdir/libdoc.so")" = "$(readlink -f "$root/$libdir/libdoc.so.2")" ] ||
    fail "libdoc.so does not lead to libdoc.so.2"
diff -r "$src/editor/catenix_help" "$root/usr/share/catenix/catenix_help" ||
    fail "help page differs"
diff -r "$src/examples/Preset Collections" "$root/usr/share/catenix/Preset Collections" ||
    fail "base presets differ"
# The library is in the loader's own folder, so the programs carry no run path of their own.
for program in Catenix presetmerge; do
    if readelf -d "$root/usr/bin/$program" | grep -E 'R(UN)?PATH'; then
        fail "$program has a run path"
    fi
done

# --- dependencies -------------------------------------------------------------------------------
depends() { dpkg-deb -f "$(deb "$1")" Depends; }
entries() { depends "$1" | tr ',' '\n' | sed 's/^ *//'; }
depends_on() { entries "$1" | grep -qxF "$2"; } # PACKAGE ENTRY, e.g. "libdoc2 (= 2.4)"
depends_on_package() { entries "$1" | sed 's/ .*//' | grep -qxF "$2"; } # PACKAGE NAME
depends_on libdoc-dev "libdoc2 (= $version)" || fail "libdoc-dev depends on: $(depends libdoc-dev)"
depends_on catenix "libdoc2 (= $version)" || fail "catenix depends on: $(depends catenix)"
# The library of each architecture installs beside the others'.
[ "$(dpkg-deb -f "$(deb libdoc2)" Multi-Arch)" = same ] || fail "libdoc2 is not Multi-Arch: same"
# Every other library a packaged program or library needs comes from a package named in Depends.
export LD_LIBRARY_PATH=$root/$libdir
needs_packages() { # PACKAGE FILE...
    local package=$1 file lib path owner
    shift
    for file in "$@"; do
        for lib in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
            [ "$lib" = libdoc.so.2 ] && continue
            path=$(ldd "$file" | awk -v lib="$lib" '$1 == lib { print $3 }')
            [ -n "$path" ] || fail "$file: $lib not found"
            # The package database names a file by the path it was packaged under, which a merged
            # /usr may show differently.
            owner=$(for known in "$path" "/usr$path" "$(readlink -f "$path")"; do
                dpkg -S "$known" 2>/dev/null && break
            done | sed 's/[:,].*//')
            [ -n "$owner" ] || fail "no package holds $path"
            depends_on_package "$package" "$owner" ||
                fail "$package lacks a dependency on $owner for $lib: $(depends "$package")"
        done
    done
}
needs_packages libdoc2 "$root/$libdir/libdoc.so.2"
needs_packages catenix "$root/usr/bin/Catenix" "$root/usr/bin/presetmerge"

# --- policy -------------------------------------------------------------------------------------
# Warnings fail the test as errors do; none is overridden.
lintian --fail-on error,warning "$(deb libdoc2)" "$(deb libdoc-dev)" "$(deb catenix)" \
    >"$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log"; fail "lintian"; }
cat "$scratch/lintian.log"
desktop=$root/usr/share/applications/catenix.desktop
desktop-file-validate "$desktop" || fail "desktop entry"
grep -qx 'Exec=Catenix %F' "$desktop" || fail "the desktop entry does not pass files on"

# --- presetmerge and its manual page ------------------------------------------------------------
loaded_libdoc() { ldd "$1" | awk '$1 ~ /^libdoc\.so/ { print $3 }'; }
[ "$(loaded_libdoc "$root/usr/bin/presetmerge")" -ef "$root/$libdir/libdoc.so.2" ] ||
    fail "presetmerge does not load the unpacked libdoc"
help=$("$root/usr/bin/presetmerge" --help) || fail "presetmerge --help"
grep -q '^Usage: presetmerge' <<<"$help" || fail "presetmerge --help said: $help"
manual=$(gzip -dc "$root/usr/share/man/man1/presetmerge.1.gz" | sed 's/\\-/-/g')
for option in $(grep -oE -- '(^|[ ,])--?[a-z]+' <<<"$help" | tr -d ' ,' | sort -u); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$manual" ||
        fail "presetmerge.1 does not document $option"
done

# --- the C examples against libdoc-dev ----------------------------------------------------------
export PKG_CONFIG_PATH=$root/$libdir/pkgconfig
pcflags=$(pkg-config --cflags --libs doc)
[ "$(realpath "$(pkg-config --variable=includedir doc)")" = "$root/usr/include" ] ||
    fail "doc.pc does not lead into the unpacked tree: $pcflags"
for example in chain_edit freq_list; do
    # shellcheck disable=SC2086 # the flags are a list of words
    "$cc" -std=c11 -Wall -Wextra -Werror -pedantic "$src/examples/c/$example.c" \
        -o "$scratch/$example" $pcflags || fail "$example does not build against libdoc-dev"
done
said=$("$scratch/chain_edit" "$src/examples/Daily Chain.txt" "$scratch/edited.txt" \
    "$root/usr/share/catenix/Preset Collections/") || fail "chain_edit"
[ "$said" = "3 children, amplitude 2.5, run time 03:18:00" ] || fail "chain_edit said: $said"
said=$(cd "$src/examples" && "$scratch/freq_list" "Daily Chain.txt") || fail "freq_list"
[ "$(grep -c . <<<"$said")" = 3 ] || fail "freq_list wrote: $said"

# --- Catenix ------------------------------------------------------------------------------------
# Catenix runs until its last window closes, so it is watched: once it has opened the chain and
# read the chain's base preset from the unpacked data folder, it has started and found its data,
# and is ended.
chain="$src/examples/Daily Chain.txt"
base="$root/usr/share/catenix/Preset Collections/Standard Output.txt"
trace=$scratch/catenix.trace
# Its settings (the recent files) go to the scratch folder, not to the user's own.
XDG_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=offscreen strace -f -qq -e trace=openat -o "$trace" \
    "$root/usr/bin/Catenix" "$chain" >"$scratch/catenix.log" 2>&1 &
tracer=$!
opened() { grep -F "\"$1\", O_RDONLY" "$trace" 2>/dev/null | grep -qv ' = -1 '; }
for _ in $(seq 300); do
    opened "$base" && break
    kill -0 "$tracer" 2>/dev/null || break
    sleep 0.2
done
catenix=$(awk 'NR == 1 { print $1 }' "$trace" 2>/dev/null || true)
running=0
[ -n "$catenix" ] && kill -0 "$catenix" 2>/dev/null && running=1
[ -n "$catenix" ] && kill "$catenix" 2>/dev/null
wait "$tracer" || true
[ $running = 1 ] || { cat "$scratch/catenix.log"; fail "Catenix ended by itself"; }
opened "$chain" || fail "Catenix did not open $chain"
opened "$base" || { grep 'Standard Output' "$trace"; fail "Catenix did not read $base"; }

echo "packages in $debs checked: contents, dependencies, lintian, presetmerge, C examples, Catenix"

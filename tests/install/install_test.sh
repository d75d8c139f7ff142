#!/usr/bin/env bash
# install_test.sh BUILD SOURCE SCRATCH CC CMAKE FLAGS HAVE_RULES HAVE_PRESETMERGE HAVE_CATENIX
# Installs BUILD into a stage folder, moves it elsewhere (installed paths must all be relative),
# checks the layout, then builds the C examples against it with pkg-config and with
# find_package(doc) and runs them on a chain written here.
set -euo pipefail
build=$1 src=$2 scratch=$3 cc=$4 cmake=$5 flags=$6
have_rules=$7 have_presetmerge=$8 have_catenix=$9

if [ "$have_rules" != 1 ]; then
    echo "SKIP: this build has no install rules (cmake/Install.cmake is not included)"
    exit 77
fi

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_file() { [ -f "$1" ] || fail "missing $1"; }
# The library that the dynamic loader picks for a program, with no help from the environment.
loaded_libdoc() { env -u LD_LIBRARY_PATH ldd "$1" | awk '$1 ~ /^libdoc\.so/ { print $3 }'; }

rm -rf "$scratch"
mkdir -p "$scratch"
stage=$scratch/stage prefix=$scratch/moved
"$cmake" --install "$build" --prefix "$stage" >"$scratch/install.log"
mv "$stage" "$prefix"

# --- the library, its headers and its package files -------------------------------------------
pcfile=$(find "$prefix" -name doc.pc -path '*/pkgconfig/*')
[ -n "$pcfile" ] || fail "no doc.pc installed"
libdir=$(dirname "$(dirname "$pcfile")")
expect_file "$libdir/libdoc.so.2"
[ "$(readlink -f "$libdir/libdoc.so")" = "$(readlink -f "$libdir/libdoc.so.2")" ] || fail "libdoc.so does not lead to libdoc.so.2"
readelf -d "$libdir/libdoc.so.2" | grep -q 'Library soname: \[libdoc\.so\.2\]' || fail "libdoc.so.2 lacks its soname"
expect_file "$prefix/include/doc/doc.h"
expect_file "$prefix/include/doc/merge.h"
expect_file "$libdir/cmake/doc/docConfig.cmake"
expect_file "$libdir/cmake/doc/docConfigVersion.cmake"
# Nothing a user builds with may point back into the source or build tree.
if grep -rlF -e "$src" -e "$build" "$pcfile" "$libdir/cmake/doc"; then
    fail "installed package files name the source or build tree"
fi

# --- the programs -------------------------------------------------------------------------------
if [ "$have_presetmerge" = 1 ]; then
    expect_file "$prefix/bin/presetmerge"
    [ "$(loaded_libdoc "$prefix/bin/presetmerge")" -ef "$libdir/libdoc.so.2" ] || fail "presetmerge does not load the installed libdoc"
    env -u LD_LIBRARY_PATH "$prefix/bin/presetmerge" --help | grep -q '^Usage: presetmerge' || fail "presetmerge --help"
    expect_file "$prefix/share/man/man1/presetmerge.1"
fi
if [ "$have_catenix" = 1 ]; then
    datadir=$prefix/share/catenix
    [ "$(loaded_libdoc "$prefix/bin/Catenix")" -ef "$libdir/libdoc.so.2" ] || fail "Catenix does not load the installed libdoc"
    # The editor looks both folders up in ../share/catenix from its executable.
    expect_file "$datadir/catenix_help/catenixhelp.html"
    diff -r "$src/examples/Preset Collections" "$datadir/Preset Collections" || fail "base presets differ"
    expect_file "$prefix/share/man/man1/Catenix.1"
    expect_file "$prefix/share/applications/catenix.desktop"
    grep -q '^Exec=Catenix %F$' "$prefix/share/applications/catenix.desktop" || fail "desktop entry"
    expect_file "$prefix/share/icons/hicolor/128x128/apps/catenix.png"
    expect_file "$prefix/share/icons/hicolor/scalable/apps/catenix.svg"
fi

# --- the examples, built against the installed tree --------------------------------------------
data=$scratch/data
mkdir -p "$data/bases"
crlf() { printf '%s\r\n' "$@"; }
crlf '"[Preset]"' '"PresetName=Quiet Base"' '"Duty_Cycle=30"' '"[/Preset]"' >"$data/bases/Quiet Base.txt"
crlf '"[Preset]"' '"PresetName=first"' '"Base_Preset=Quiet Base"' '"Loaded_Programs=A"' \
     '"Loaded_Frequencies=100=60,200=60"' '"[/Preset]"' \
     '"[Preset]"' '"PresetName=second"' '"Out1_Amplitude=4"' '"Loaded_Programs=B"' \
     '"Loaded_Frequencies=300=120"' '"[/Preset]"' >"$data/chain.txt"

run_examples() { # BINDIR LABEL
    local out=$data/$2.txt
    local said
    said=$(env -u LD_LIBRARY_PATH "$1/chain_edit" "$data/chain.txt" "$out" "$data/bases/") || fail "$2: chain_edit"
    [ "$said" = "2 children, amplitude 2.5, run time 00:04:00" ] || fail "$2: chain_edit said: $said"
    [ "$(grep -c 'Out1_Amplitude=2.5' "$out")" = 2 ] || fail "$2: saved chain lacks the edit"
    said=$(cd "$data" && env -u LD_LIBRARY_PATH "$1/freq_list" chain.txt) || fail "$2: freq_list"
    [ "$(printf '%s\n' "$said" | grep -c .)" = 2 ] || fail "$2: freq_list wrote: $said"
    printf '%s\n' "$said" | grep -q 300 || fail "$2: freq_list wrote: $said"
}

export PKG_CONFIG_PATH=$libdir/pkgconfig
mkdir -p "$scratch/pc"
pcflags=$(pkg-config --cflags --libs doc)
for example in chain_edit freq_list; do
    # shellcheck disable=SC2086 # the flags are lists of words
    "$cc" -std=c11 -Wall -Wextra -Werror -pedantic $flags "$src/examples/c/$example.c" \
        -o "$scratch/pc/$example" $pcflags -Wl,-rpath,"$(pkg-config --variable=libdir doc)"
done
run_examples "$scratch/pc" pkgconfig

"$cmake" -S "$src/tests/install/consumer" -B "$scratch/cm" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$flags" -DEXAMPLES_DIR="$src/examples/c" >"$scratch/cm.log"
"$cmake" --build "$scratch/cm" >>"$scratch/cm.log"
run_examples "$scratch/cm" find_package

checked="library, pkg-config, find_package"
[ "$have_presetmerge" = 1 ] && checked="$checked, presetmerge"
[ "$have_catenix" = 1 ] && checked="$checked, Catenix"
echo "installed tree at $prefix works: $checked"

#!/usr/bin/env bash
# Installs the built tree into a temporary prefix, builds the example host of
# examples/host against the installed package (find_package, a project of its
# own), runs it on the installed library and checks the package's layout:
# the versioned library with its soname and $ORIGIN RUNPATH, headers that
# include only installed headers, the pkg-config file, and that no installed
# file names the build or the source tree.
#     install_package.sh BUILD_DIR SOURCE_DIR LIBDIR VERSION CXX [CMAKE ARGUMENTS FOR THE HOST]
set -euo pipefail
build_dir=$1
source_dir=$2
libdir=$3
version=$4
cxx=$5
shift 5
major=${version%%.*}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() {
    echo "install_package: $*" >&2
    exit 1
}

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

library=$prefix/$libdir/libVornShaders.so
[ "$(readlink "$library")" = "libVornShaders.so.$major" ] || fail "libVornShaders.so does not link to the soname"
[ "$(readlink "$library.$major")" = "libVornShaders.so.$version" ] || fail "the soname does not link to the library"
dynamic=$(readelf -d "$library.$version")
grep -qF "Library soname: [libVornShaders.so.$major]" <<<"$dynamic" || fail "the soname is not libVornShaders.so.$major"
grep -q 'Library runpath: \[\(.*:\)\?\$ORIGIN\(:.*\)\?\]' <<<"$dynamic" ||
    fail "the RUNPATH holds no \$ORIGIN: $(grep -i path <<<"$dynamic")"
# Every library it needs resolves from the installed place alone.
if ldd "$library" | grep -q 'not found'; then
    fail "installed library misses: $(ldd "$library" | grep 'not found')"
fi

# A sanitizer build's binaries keep source paths for the sanitizers' reports; a
# package is never shipped from one, so there only the text files are checked.
search=-rlF
[ -z "${VORN_SANITIZED:-}" ] || search=-rlIF
for tree in "$(realpath "$build_dir")" "$(realpath "$source_dir")"; do
    if named=$(grep "$search" "$tree" "$prefix"); then
        fail "installed files name $tree: $named"
    fi
done

# The installed headers together, with nothing but the installed include directory.
find "$prefix/include" -name '*.h' -printf '#include "%P"\n' >"$work/headers.cpp"
"$cxx" -std=c++17 -fsyntax-only -I"$prefix/include" "$work/headers.cpp" || fail "the installed headers do not compile alone"

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion VornShaders)" = "$version" ] || fail "pkg-config gives no version $version"
include_dir=$(pkg-config --cflags-only-I VornShaders | sed 's/^-I//; s/ *$//')
[ -f "$include_dir/kelo/vornVersion.h" ] || fail "pkg-config's include directory $include_dir holds no kelo/vornVersion.h"

cmake -S "$source_dir/examples/host" -B "$work/host" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" "$@" >"$work/configure.log" ||
    { cat "$work/configure.log"; fail "configure"; }
cmake --build "$work/host" >"$work/build.log" || { cat "$work/build.log"; fail "build"; }

output=$("$work/host/example_host" 0.2 0.5 0.8 2>"$work/stderr") || { cat "$work/stderr"; fail "example_host failed"; }
[ ! -s "$work/stderr" ] || { cat "$work/stderr"; fail "example_host printed messages"; }
echo "$output"
expected="VornShaders $version from $library.$version
keloVornLuminance(0.2 0.5 0.8) = 0.443"
[ "$output" = "$expected" ] || fail "expected:
$expected"

#!/bin/sh
# The shared build's libraries and the programs that load them (ctest
# shared_library, registered only with -DBUILD_SHARED_LIBS=ON).
#   shared_library.sh LIBKALVOX LIBTUTORIAL PROGRAM TUTORIAL_PROGRAM
# LIBKALVOX and LIBTUTORIAL are the built libkalvox.so.1 and
# libkalvox_tutorial.so.1; PROGRAM links the library and TUTORIAL_PROGRAM both.
# Checks the SONAMEs and dependencies, that the public API (a name from every
# installed header) is exported by the right library and the internals are
# not, and that the programs load the built libraries instead of holding a
# copy of the library.
set -eu
LIB=$1
TUT=$2
PROG=$3
TUTPROG=$4
failures=0
fail() { echo "shared_library: FAIL: $*" >&2; failures=$((failures + 1)); }

dynamic() { readelf -d "$1"; }
soname() { dynamic "$1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p'; }
needed() { dynamic "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
# The demangled exports, without their version (@@KALVOX_1).
exports() { nm -D --defined-only -C "$1" | sed 's/^[0-9a-f]* [A-Za-z] //; s/@.*$//'; }

# ---------------------------------------------------------------- names and dependencies
[ "$(soname "$LIB")" = libkalvox.so.1 ] || fail "$LIB: SONAME '$(soname "$LIB")'"
[ "$(soname "$TUT")" = libkalvox_tutorial.so.1 ] || fail "$TUT: SONAME '$(soname "$TUT")'"
needed "$TUT" | grep -qx libkalvox.so.1 || fail "$TUT does not need libkalvox.so.1"
for f in "$LIB" "$TUT"; do
  if needed "$f" | grep -q kvx_; then fail "$f needs a part of the library: $(needed "$f" | tr '\n' ' ')"; fi
done

# ---------------------------------------------------------------- exports
EXP_LIB=$(exports "$LIB")
EXP_TUT=$(exports "$TUT")
# library|symbol (demangled, up to the argument list or ABI tag): one public
# name per installed header.
while IFS='|' read -r which name; do
  [ -n "$which" ] || continue
  case $which in
    lib) list=$EXP_LIB; other=$EXP_TUT ;;
    tut) list=$EXP_TUT; other=$EXP_LIB ;;
  esac
  printf '%s\n' "$list" | grep -q "^$name\\((\\|\\[\\|\$\\)" || fail "$which does not export $name"
  if printf '%s\n' "$other" | grep -q "^$name\\((\\|\\[\\|\$\\)"; then fail "$name is exported by both"; fi
done <<'EOF'
lib|kvx::CREATEOGLWINDOW
lib|kvx::WIDTH
lib|kvx::ACTIVE
lib|kvx::KVXVERSION
lib|kvx::OPENGL_INIT
lib|kvx::LOADTGA
lib|kvx::TEXTURELOADID
lib|kvx::BITMAPTOREGION
lib|kvx::HOVERBUTTONHANDLER
lib|kvx::GLVERTEX3F
lib|plat::CreateWindowExA
lib|plat::PeekMessageA
lib|plat::MessageBoxA
lib|rt::file_exists
lib|rt::seed_random
tut|kvx::MULTIQUAD
EOF
# Internals: the test seams, the core's entry points, the backends, the file
# readers, the start-up trace, anything in an anonymous namespace.
internal=$(printf '%s\n%s\n' "$EXP_LIB" "$EXP_TUT" |
  grep -E '^plat::(seams|x11|wl|egl|bmp)::|^plat::core_|^plat::Backend|^rt::startup_|anonymous namespace' || true)
[ -z "$internal" ] || fail "internal symbols exported:
$(printf '%s\n' "$internal" | head -20)"

# ---------------------------------------------------------------- programs
dir=$(cd "$(dirname "$LIB")" && pwd)
for p in "$PROG" "$TUTPROG"; do
  loaded=$(ldd "$p" | sed -n 's/^[[:space:]]*libkalvox\.so\.1 => \([^ ]*\).*/\1/p')
  [ "$loaded" = "$dir/libkalvox.so.1" ] || fail "$p loads libkalvox.so.1 from '$loaded'"
  # The program calls the library, but defines none of it.
  if nm -C --defined-only "$p" | grep -q ' kvx::CREATEOGLWINDOW('; then
    fail "$p holds a copy of the library"
  fi
done
ldd "$TUTPROG" | grep -q "libkalvox_tutorial\\.so\\.1 => $dir/" || fail "$TUTPROG does not load libkalvox_tutorial.so.1 from $dir"

if [ "$failures" -ne 0 ]; then
  echo "shared_library: $failures failure(s)" >&2
  exit 1
fi
echo "shared_library: ok ($(printf '%s\n' "$EXP_LIB" | wc -l) + $(printf '%s\n' "$EXP_TUT" | wc -l) exported symbols)"

#!/bin/sh
# The game installed from a build tree (cmake --install) and packed as a .deb (CPack): each tree
# runs its content check and a level headless from a folder far from the sources, with its own
# content; the desktop entry and the metainfo validate, the icons have their sizes.
# Usage: installed_test.sh BUILD_DIR WORK_DIR
set -eu
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
fail() {
  echo "FAIL: $*"
  exit 1
}

runs_from() {
  root=$1
  cd /
  out=$("$root/bin/wildscope" check --data-dir "$work/data") || fail "$root: check: $out"
  case "$out" in
    *"content ok: $root/share/wildscope/content"*) ;;
    *) fail "$root: check read other content: $out" ;;
  esac
  printf 'load 1Level\nframes 120\nexpect scene == 1Level\nexpect count EnemyScript > 0\n' |
    "$root/bin/wildscope" --script - --data-dir "$work/data" >"$work/level.out" 2>&1 || {
    cat "$work/level.out"
    fail "$root: level 1 does not run headless"
  }
  grep -q "^PASS count EnemyScript" "$work/level.out" || fail "$root: no animals in level 1"
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  fail "cmake --install"
}
runs_from "$work/prefix"

id=org.wildscope.wildscope
share=$work/prefix/share
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "the metainfo does not validate"
desktop-file-validate "$share/applications/$id.desktop" || fail "the desktop entry does not validate"
grep -q "^Icon=$id$" "$share/applications/$id.desktop" || fail "the desktop entry names another icon"
[ -f "$share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
for size in 16 32 48 64 128 256 512; do
  png=$share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  # Width and height stand in the PNG header at bytes 16 to 24.
  dims=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')
  want=$(printf '%d %d %d %d %d %d %d %d' 0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256)))
  [ "$dims" = " $want" ] || fail "$png is not ${size}x${size} (header$dims)"
done

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  fail "cpack"
}
deb=$(ls "$work"/pkg/wildscope_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libopenal fonts-dejavu-core; do
  echo "$depends" | grep -q "$lib" || fail "the .deb does not depend on $lib: $depends"
done
dpkg-deb -x "$deb" "$work/deb"
runs_from "$work/deb/usr"

rm -rf "$work"
echo "PASS: installed and packed trees run"

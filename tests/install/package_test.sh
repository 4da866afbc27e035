#!/bin/sh
# The Debian package as a user gets it: built by CPack, unpacked into a
# scratch root (dpkg -x), set up with `kv setup` and no options, the demo
# client posted and exported with the installed commands, and the program
# menu opened from the installed program folder.
#   package_test.sh BUILD_DIR WORK_DIR CPACK
set -eu
build=$1
work=$2
cpack=$3
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
(cd "$build" && "$cpack" -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  fail "cpack could not build the package"
}
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libncursesw6 libxlsxwriter libstdc++6; do
  echo "$depends" | grep -q "$lib" || fail "the package does not depend on $lib: $depends"
done
dpkg -x "$deb" "$work/root"
root=$work/root
bin=$root/usr/bin
programs=$root/usr/libexec/kestrovan

for f in "$bin/kv" "$bin/glpost" "$bin/glexport" "$bin/glimport" "$programs/menu" "$programs/finrpt" "$programs/ledreg" \
  "$programs/ledytd" "$programs/ledexp" "$programs/CLN.GL3" "$programs/CRG.GL3" \
  "$root/usr/share/kestrovan/demo.journal" "$root/usr/share/man/man1/kv.1.gz" "$root/usr/share/man/man1/glpost.1.gz" \
  "$root/usr/share/man/man1/glexport.1.gz" "$root/usr/share/man/man1/glimport.1.gz" \
  "$root/usr/share/man/man7/kestrovan.7.gz"; do
  [ -s "$f" ] || fail "the package lacks $f"
done
gzip -dc "$root/usr/share/man/man1/kv.1.gz" | grep -q '^\.TH "kv" "1"' || fail "kv.1 is no man page"
for p in menu finrpt ledreg ledytd ledexp; do
  "$programs/$p" --version | grep -q "^$p (Kestrovan Plus) " || fail "$p --version"
done

# A user of their own: nothing of the build folder or of the caller's session.
export HOME="$work/user"
export KV_HOME="$HOME/state"
export KP_DATA_DIR="$HOME/data"
unset XDG_STATE_HOME XDG_DATA_HOME
mkdir -p "$HOME"
"$bin/kv" setup >"$work/setup.txt" || fail "kv setup: $(cat "$work/setup.txt")"
grep -q "A: $KP_DATA_DIR   (data)" "$work/setup.txt" || fail "data drive: $(cat "$work/setup.txt")"
grep -q "B: $programs   (programs)" "$work/setup.txt" || fail "program drive: $(cat "$work/setup.txt")"

# The demo client through the installed commands, out and back byte for byte.
"$bin/glpost" "$root/usr/share/kestrovan/demo.journal" --to "$KP_DATA_DIR" --quiet || fail "glpost"
"$bin/glexport" --from "$KP_DATA_DIR" --to "$work/dm.journal" --quiet || fail "glexport"
mkdir "$work/again"
"$bin/glpost" "$work/dm.journal" --to "$work/again" --quiet || fail "glpost of the exported journal"
count=0
for f in "$KP_DATA_DIR"/C*; do
  case "$f" in *.LCK) continue ;; esac  # the lock of the client's file set
  cmp -s "$f" "$work/again/$(basename "$f")" || fail "$(basename "$f") differs after glexport and glpost"
  count=$((count + 1))
done
[ "$count" = 24 ] || fail "$count ledger files, not 24"
"$bin/kv" setup --client DM --company "Demo Hardware & Supply, Inc." --date 06/30/26 >/dev/null || fail "kv setup --client"

# `kv start` opens the menu on a terminal, and Exit ends it.
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: the menu was not opened"
  exit 0
fi
socket=$work/tmux.sock
tmux -S "$socket" -f /dev/null new-session -d -x 100 -y 30 \
  "HOME='$HOME' KV_HOME='$KV_HOME' TERM=xterm '$bin/kv' start; echo \"kv-exit=\$?\" >'$work/exit.txt'; sleep 2"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true' EXIT
screen=""
for _ in $(seq 1 100); do
  screen=$(tmux -S "$socket" capture-pane -p 2>/dev/null || true)
  echo "$screen" | grep -q "Exit" && break
  sleep 0.1
done
echo "$screen" | grep -q "Financial Statements" || fail "the menu did not open: $screen"
echo "$screen" | grep -q "Demo Hardware" || fail "the menu shows no company: $screen"
choice=$(echo "$screen" | sed -n 's/.*\([0-9][0-9]*\)  *Exit.*/\1/p' | head -n 1)
[ -n "$choice" ] || fail "no Exit option: $screen"
tmux -S "$socket" send-keys "$choice"
for _ in $(seq 1 100); do
  [ -s "$work/exit.txt" ] && break
  sleep 0.1
done
grep -q "kv-exit=0" "$work/exit.txt" 2>/dev/null || fail "kv start did not end with Exit: $(tmux -S "$socket" capture-pane -p)"
echo "the package installs and runs"

# Shared by the installation and package checks: a short game through the
# driver, run from a working folder of its own, and its output checked.

fail() { echo "FAIL: $*" >&2; exit 1; }
# A command that ends the check by set -e says which it was.
trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" exited with $?" >&2' ERR

# The probe is pointed at a closed port on the loopback, so that no run reaches
# out of the machine.
offline=(--setting probe.host=127.0.0.1 --setting probe.port=9)

# play BINARY WORKDIR DOCS: starts level 1, plays a swap on a drawn board,
# and checks the states the driver prints.
play() {
  local bin=$1 work=$2 docs=$3
  mkdir -p "$work"
  cat >"$work/s.txt" <<'SCRIPT'
start 3 1
state
board moves=10 target=20000
a c d e a
c d e a c
a b d b b
d e a c d
e a c d e
end
swap 8 right
settle
state
quit
SCRIPT
  local out status=0
  out=$(cd "$work" && "$bin" --headless --seed 7 --script s.txt --documents "$docs" "${offline[@]}" 2>"$work/err") ||
    status=$?
  [ "$status" -eq 0 ] || fail "$bin exited with $status: $(cat "$work/err")"
  local lines
  lines=$(printf '%s\n' "$out" | wc -l)
  [ "$lines" -eq 3 ] || fail "expected 3 lines from the driver, got $lines: $out"
  local first settle last
  first=$(printf '%s\n' "$out" | sed -n 1p)
  settle=$(printf '%s\n' "$out" | sed -n 2p)
  last=$(printf '%s\n' "$out" | sed -n 3p)
  grep -q '"screen":"level"' <<<"$first" || fail "level 1 did not start: $first"
  grep -q '"levelid":1,' <<<"$first" || fail "not level 1: $first"
  [ "$settle" = "$(grep -o '{"settled":true,"ms":[0-9]*}' <<<"$settle")" ] || fail "the swap did not settle: $settle"
  local score
  score=$(grep -o '"score":[0-9]*' <<<"$last" | sed -n '1s/.*://p' || true)
  [ -n "$score" ] && [ "$score" -gt 0 ] || fail "the swap scored nothing: $last"
  grep -q '"movesleft":9' <<<"$last" || fail "the swap did not take a move: $last"
  # The shipped switches were found and copied into the documents folder.
  [ -s "$docs/settings.json" ] || fail "no settings.json in $docs"
}

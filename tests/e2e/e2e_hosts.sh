#!/usr/bin/env bash
# ruvex --apply --hosts: two ssh hosts started here on loopback addresses (127.0.0.2 and
# 127.0.0.3, a host key and a user key made for the test), one job at a time each. The results of
# 12 files come back byte for byte as sed gives them here, standard output in order and in place
# with a suffix; each host's log shows it ran jobs; nothing is left in the hosts' work folders.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

# No space in its name: the sshd configuration and the sshlogin lines name files in it.
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex-e2e-hosts.XXXXXX")
sshd_pids=()
cleanup() {
    for pid in "${sshd_pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
sshd=/usr/sbin/sshd
[ -x "$sshd" ] || fail "no sshd (openssh-server)"
command -v rsync >/dev/null || fail "no rsync"
mkdir -p /run/sshd 2>/dev/null

keys="$work/keys"
mkdir -p "$keys"
ssh-keygen -q -t ed25519 -N '' -f "$keys/host" || fail "no host key"
ssh-keygen -q -t ed25519 -N '' -f "$keys/user" || fail "no user key"
cp "$keys/user.pub" "$keys/authorized_keys"
user=$(id -un)
# A free port for both addresses.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.2", 0)); print(s.getsockname()[1])')
: >"$work/hosts"
for address in 127.0.0.2 127.0.0.3; do
    cat >"$work/sshd-$address.conf" <<CONF
Port $port
ListenAddress $address
HostKey $keys/host
AuthorizedKeysFile $keys/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile $work/sshd-$address.pid
LogLevel VERBOSE
# parallel opens several sessions at once; a loaded machine must not make sshd drop some.
MaxStartups 100
MaxSessions 100
CONF
    "$sshd" -D -f "$work/sshd-$address.conf" -E "$work/sshd-$address.log" &
    sshd_pids+=($!)
    printf '1/ssh -p %s -i %s -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR %s@%s\n' \
        "$port" "$keys/user" "$user" "$address" >>"$work/hosts"
done
up() {
    ssh -p "$port" -i "$keys/user" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
        -o BatchMode=yes -o LogLevel=ERROR "$user@$1" true 2>/dev/null
}
for address in 127.0.0.2 127.0.0.3; do
    wait_for 100 up "$address" || fail "the ssh host $address did not come up: $(tail -3 "$work/sshd-$address.log")"
done

prog="$work/prog"
mkdir -p "$prog"
cp "$exe" "$prog/ruvex"
cd "$work" || exit 1
printf 's/cat/dog/g\ns/^/>/\n' >edit.sed
mkdir in
for i in $(seq 1 12); do
    case $((i % 3)) in
    0) printf 'a cat %d\r\ncat\r\n' "$i" ;;
    1) printf '吾輩は cat である %d\n' "$i" ;;
    2) printf 'no final line end, cat %d' "$i" ;;
    esac >"in/f $i.txt"
done
files=(in/*.txt)
before_logins() { grep -c 'Accepted publickey' "$work/sshd-$1.log"; }
# The hosts' job folders (parallel's --workdir ...) as they were before: only ours must go.
left() { ls -A "$HOME/.parallel/tmp" 2>/dev/null | grep -v '^sshlogin' | sort; }
left_before=$(left)
for f in "${files[@]}"; do sed -f edit.sed "$f"; done >expected.txt
"$prog/ruvex" --apply -s edit.sed -l SED --hosts hosts "${files[@]}" >out.txt 2>err.txt ||
    fail "the run over the hosts: $? $(head -5 err.txt)"
cmp out.txt expected.txt || fail "the hosts' results differ from sed here"

cp -r in copy
"$prog/ruvex" --apply -s edit.sed -l SED --hosts hosts --in-place=.orig copy/*.txt 2>err.txt ||
    fail "in place over the hosts: $? $(head -5 err.txt)"
for f in "${files[@]}"; do
    sed -f edit.sed "$f" | cmp -s - "copy/${f#in/}" || fail "copy/${f#in/} not its result"
    cmp -s "$f" "copy/${f#in/}.orig" || fail "copy/${f#in/}.orig not the original"
done

# Each host ran jobs: more logins than the few that parallel makes to look a host over.
for address in 127.0.0.2 127.0.0.3; do
    n=$(before_logins "$address")
    [ "$n" -gt 8 ] || fail "$address ran no jobs ($n logins)"
done
[ "$(left)" = "$left_before" ] || fail "work folders left on the hosts: $(left)"
echo "apply over two ssh hosts: ok"

#!/usr/bin/env bash
# ruvex --apply --hosts: two ssh hosts started here on loopback addresses (127.0.0.2 and
# 127.0.0.3, a host key and a user key made for the test), one job at a time each. The results of
# 12 files come back byte for byte as sed gives them here, standard output in order and in place
# with a suffix; a chain of three steps as one pipeline a file, a file whose second step fails
# named with the step; each host's log shows it ran jobs; nothing is left in the hosts' work
# folders.
# Then a host whose key is refused, and the second host ended in the middle of an in-place run
# over 200 files: every file old or new and whole, each file not done named once, one line a
# host of what ssh said, the counts at the end.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

# No space in its name: the sshd configuration and the sshlogin lines name files in it.
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex-e2e-hosts.XXXXXX")
# The runs' work folders here: another test's run, killed, is never swept (and told) by these.
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
sshd_pids=()
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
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
# The hosts' job folders (parallel's --workdir ...: <machine>-<parallel's pid>-<job>), of the
# runs here only: other runs on this machine may come and go there meanwhile.
ours=()
left() {
    local pid
    for pid in "${ours[@]}"; do ls -A "$HOME/.parallel/tmp" 2>/dev/null | grep -e "-$pid-[0-9]*\$"; done
}
# A /proc file tells no size: read it.
has_children() { [ -n "$(cat "/proc/$app_pid/task/$app_pid/children" 2>/dev/null)" ]; }
# ruvex in the background, its parallel's pid noted; its exit status.
app_pid=""
apply_noting() {
    "$prog/ruvex" "$@" &
    app_pid=$!
    wait_for 100 has_children || fail "no jobs started"
    parallel_pid=$(awk '{print $1}' "/proc/$app_pid/task/$app_pid/children")
    ours+=("$parallel_pid")
}
apply_wait() {
    wait "$app_pid"
    local status=$?
    app_pid=""
    return $status
}
for f in "${files[@]}"; do sed -f edit.sed "$f"; done >expected.txt
apply_noting --apply -s edit.sed -l SED --hosts hosts "${files[@]}" >out.txt 2>err.txt
apply_wait || fail "the run over the hosts: $? $(head -5 err.txt)"
cmp out.txt expected.txt || fail "the hosts' results differ from sed here"

cp -r in copy
apply_noting --apply -s edit.sed -l SED --hosts hosts --in-place=.orig copy/*.txt 2>err.txt
apply_wait || fail "in place over the hosts: $? $(head -5 err.txt)"
for f in "${files[@]}"; do
    sed -f edit.sed "$f" | cmp -s - "copy/${f#in/}" || fail "copy/${f#in/} not its result"
    cmp -s "$f" "copy/${f#in/}.orig" || fail "copy/${f#in/}.orig not the original"
done

# A chain runs on the hosts as one pipeline a file; a file whose second step fails is named
# with the step.
printf '/BAD/ { print "bad line" > "/dev/stderr"; exit 3 }\n{ print NR ": " $0 }' >number.awk
printf 'dog\n' >dog.grep
printf 'cat BAD\n' >bad.txt
for f in "${files[@]}"; do sed -f edit.sed "$f" | gawk -f number.awk | grep dog; done >expected.txt
apply_noting --apply -s edit.sed -l SED -s number.awk -l GAWK -s dog.grep -l GREP --hosts hosts \
    "${files[@]}" bad.txt >out.txt 2>err.txt
apply_wait
status=$?
[ "$status" -eq 1 ] || fail "a chain over the hosts with a failing step gave exit $status"
cmp out.txt expected.txt || fail "the hosts' chain results differ from the pipeline here"
grep -qF 'bad.txt: ステップ 2: bad line (exit status 3)' err.txt ||
    fail "the failing step on a host is not named: $(cat err.txt)"

# Each host ran jobs: more logins than the few that parallel makes to look a host over.
for address in 127.0.0.2 127.0.0.3; do
    n=$(before_logins "$address")
    [ "$n" -gt 8 ] || fail "$address ran no jobs ($n logins)"
done
[ -z "$(left)" ] || fail "work folders left on the hosts: $(left)"
echo "apply over two ssh hosts: ok"

# A script that a shell or parallel would take for their own were it written into a job's text
# (parallel's "{}", "{#}" and "{.}", "$$$", quotes, a backslash), over files with hostile
# names: the hosts' results are sed's here, byte for byte.
mkdir odd
printf 's/cat/{} {#} {.} $$$ "%s\\\\ `x`/g\n' "'" >odd.sed
printf 'a cat\r\ncat' >"odd/-x {} \$\$\$ \"'"$'\n'".txt"
printf '吾輩は cat\n' >"odd/{#} {=1=}.txt"
odd=(odd/*)
for f in "${odd[@]}"; do sed -f odd.sed "$f"; done >odd-expected.txt
apply_noting --apply -s odd.sed -l SED --hosts hosts "${odd[@]}" >odd-out.txt 2>err.txt
apply_wait || fail "a hostile script over the hosts: $? $(head -5 err.txt)"
cmp odd-out.txt odd-expected.txt ||
    fail "a hostile script: the hosts' results differ from sed here: $(head -c 300 odd-out.txt)"
echo "a hostile script and names over the hosts: ok"

# The lines of standard error: each not-done file named once ("ruvex: <file>: <why>"), at most
# one line a host, the counts last. $1: the error file; $2: the files' folder. Sets named.
named=()
check_err() {
    local line
    named=()
    mapfile -t lines <"$1"
    [ "${#lines[@]}" -gt 0 ] || fail "$1: nothing said"
    [[ ${lines[-1]} =~ ^ruvex:\ 成功\ [0-9]+・失敗\ [0-9]+・未実行\ [0-9]+\ \(全\ 200\ 個\)$ ]] ||
        fail "$1: no counts at the end: ${lines[-1]}"
    local hosts=0
    for line in "${lines[@]:0:${#lines[@]}-1}"; do
        if [[ $line =~ ^ruvex:\ ($2/f[0-9]+\.txt):\ (.*)$ ]]; then
            named+=("${BASH_REMATCH[1]}")
        elif [[ $line =~ ^ruvex:\ 127\.0\.0\.[23]\  ]]; then
            hosts=$((hosts + 1))
        else
            fail "$1: a line that is neither a file nor a host: $line"
        fi
    done
    [ "$hosts" -le 2 ] || fail "$1: $hosts lines of the hosts"
    [ "$(printf '%s\n' "${named[@]}" | sort | uniq -d)" = "" ] || fail "$1: a file named twice"
}
mkdir many
for i in $(seq 1 200); do printf 'the cat %d\n' "$i" >"many/f$i.txt"; done
cp -r many fresh

# A host whose key is refused: no file done, each named with the host.
sed -e "s#$keys/user #$keys/host #" -e '/127\.0\.0\.2$/d' hosts >refused
"$prog/ruvex" --apply -s edit.sed -l SED --hosts refused --in-place many/*.txt 2>err.txt
[ $? -eq 1 ] || fail "a refused host: not exit 1"
check_err err.txt many
[ "${#named[@]}" -eq 200 ] || fail "a refused host: ${#named[@]} files named of 200"
grep -q '^ruvex: many/f7.txt: 127.0.0.3 に接続できません$' err.txt ||
    fail "a refused host: not said why: $(grep f7.txt err.txt)"
grep -q '^ruvex: 127.0.0.3 に接続できません' err.txt || fail "a refused host: the host not told"
diff -r many fresh >/dev/null || fail "a refused host: files changed"

# The second host ended (its sshd, by its pid; the sessions it started go on, as sshd's do)
# while a job's tool runs there, once 40 files are done; four jobs at a time each. What it had not begun runs on the first; a job whose result
# could not come back is named.
sed 's#^1/#4/#' hosts >four
# The tool takes its time on the second host only (sshd tells the address it was reached on),
# so that one is surely running there when it ends.
printf '%s\n' 'BEGIN { split(ENVIRON["SSH_CONNECTION"], c, " "); if (c[3] == "127.0.0.3") system("sleep 5") }' \
    '{ sub(/cat/, "dog"); print }' >slow.awk
new_count() { grep -l dog many/*.txt 2>/dev/null | wc -l; }
# A tool running under the second host's sshd: a sleep among its descendants.
tool_there() {
    local pids=("${sshd_pids[1]}") pid
    while [ "${#pids[@]}" -gt 0 ]; do
        pid=${pids[0]}
        pids=("${pids[@]:1}")
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = sleep ] && return 0
        pids+=($(cat /proc/"$pid"/task/*/children 2>/dev/null))
    done
    return 1
}
# Or the run ended before: no use waiting.
ready() { ! kill -0 "$app_pid" 2>/dev/null || { [ "$(new_count)" -ge 40 ] && tool_there; }; }
apply_noting --apply -s slow.awk -l GAWK --hosts four --in-place many/*.txt 2>err.txt
wait_for 1800 ready && kill -0 "$app_pid" 2>/dev/null ||
    fail "the second host ran no tool once 40 files were done ($(new_count)): $(head -3 err.txt)"
kill "${sshd_pids[1]}"
apply_wait
status=$?
# What the ended host could not clean, on this machine.
rm -rf "$HOME/.parallel/tmp/"*"-$parallel_pid-"*
# Its sessions may end with it, and what they ran runs again on the first host: then all is
# done, and nothing said.
if [ "$status" -eq 0 ]; then
    [ ! -s err.txt ] || fail "all done, but: $(head -3 err.txt)"
    named=()
else
    check_err err.txt many
fi
for f in many/*.txt; do
    if printf '%s\n' "${named[@]}" | grep -qxF "$f"; then
        cmp -s "$f" "fresh/${f#many/}" || fail "$f named but not as it was"
    else
        sed 's/cat/dog/' "fresh/${f#many/}" | cmp -s - "$f" ||
            fail "$f neither named nor its result: $(cat "$f")"
    fi
done
# Only what was under way there when it ended (four at a time; a few more whose results were
# on their way): the rest, some 80 files, ran on the first host.
[ "${#named[@]}" -le 10 ] || fail "${#named[@]} files not done: $(head -3 err.txt)"
if [ "${#named[@]}" -gt 0 ]; then
    [ "$status" -eq 1 ] || fail "files not done, but exit $status"
    grep -q "^ruvex: many/f[0-9]*\.txt: 127.0.0.[23] から結果を受け取れません$" err.txt ||
        fail "not said why: $(head -3 err.txt)"
fi
echo "a refused host, a host ended in the middle: ok (${#named[@]} files not done, exit $status)"

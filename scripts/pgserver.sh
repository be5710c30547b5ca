#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests of the class server.
#
#   scripts/pgserver.sh start DIR   # a new server in DIR (a leftover one there is stopped first)
#   scripts/pgserver.sh stop DIR    # stops it and removes DIR; nothing running is fine
#   scripts/pgserver.sh env DIR     # the environment that reaches it, as shell assignments
#
# TK_PG_MAX_CONNECTIONS sets the server's max_connections (200 unless set).
#
# The server listens only on a Unix socket in its own folder and on 127.0.0.1
# at a port that was free when it started; there is no other way in. It runs
# as an unprivileged user: the one running this script, or, for root (initdb
# refuses root), the "postgres" system user of Debian's package.
#
# DIR (one per build folder, so two builds never share a server) receives:
#   pg_service.conf  the services "tktest" (the Unix socket, peer
#                    authentication) and "tktest_tcp" (127.0.0.1, a password
#                    from the password file)
#   pgpass           the password file for tktest_tcp (mode 0600)
#   server           the folder of the server (data, socket, log), or a link to
#                    it when DIR cannot be reached by the server's user
#
# Peer authentication maps the user running this script to the superuser
# tk_admin and to the fixed test logins below; no password is stored anywhere
# but in the password file.
set -euo pipefail

test_logins=(tk_admin tk_test_teacher tk_test_teacher2 tk_test_student tk_test_student2
             tk_test_teacher3 tk_test_stranger3 tk_test_lab)

usage() { echo "usage: $0 start|stop|env DIR" >&2; exit 2; }
(($# == 2)) || usage
action=$1
dir=$2
if [[ $action == start ]]; then
    mkdir -p "$dir"
elif [[ ! -d $dir ]]; then
    [[ $action == stop ]] && exit 0 # nothing was ever started there
fi
dir=$(cd "$dir" 2>/dev/null && pwd || echo "$dir")
# The server's user may not be allowed into the folder this runs from.
cd /

# The newest installed server's programs (Debian keeps each major version in
# a folder of its own), or those on PATH elsewhere.
bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V); do
    [[ -x $d/initdb ]] && bindir=$d
done
if [[ -z $bindir ]] && command -v initdb >/dev/null; then
    bindir=$(dirname "$(command -v initdb)")
fi

me=$(id -un)
if ((EUID == 0)); then
    owner=postgres
    as_owner() { runuser -u "$owner" -- "$@"; }
else
    owner=$me
    as_owner() { "$@"; }
fi

server_folder() {
    if [[ -L $dir/server ]]; then readlink "$dir/server"; else echo "$dir/server"; fi
}

stop() {
    local folder
    folder=$(server_folder)
    if [[ -f $folder/data/postmaster.pid && -n $bindir ]]; then
        as_owner "$bindir/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    if [[ -f $folder/data/postmaster.pid ]]; then
        # pg_ctl could not stop it: stop that one process by its PID, if the
        # PID is still this folder's server and not a process that got the
        # number of a server gone long ago.
        local pid
        pid=$(head -1 "$folder/data/postmaster.pid")
        if [[ $pid =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$folder/data"; then
            kill -QUIT "$pid" 2>/dev/null || true
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        fi
    fi
    [[ -L $dir/server ]] && rm -rf "$folder"
    rm -rf "$dir/server" "$dir/pg_service.conf" "$dir/pgpass"
}

# A port nothing listens on at 127.0.0.1 now.
free_port() {
    local port
    for _ in $(seq 100); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    echo "pgserver: no free port found" >&2
    return 1
}

start() {
    [[ -n $bindir ]] || { echo "pgserver: no PostgreSQL server installed (scripts/deps.sh test)" >&2; exit 1; }
    stop
    # The server's folder lies in DIR when the server's user can reach it and
    # the socket's path stays within the system's limit (107 bytes); else in a
    # private temporary folder that DIR links to.
    local folder=$dir/server
    mkdir -p "$folder"
    if ((EUID == 0)) && { ! runuser -u "$owner" -- test -x "$dir" || ((${#folder} > 80)); }; then
        rmdir "$folder"
        folder=$(mktemp -d /tmp/tk-pgserver.XXXXXX)
        ln -s "$folder" "$dir/server"
    fi
    chown "$owner" "$folder"
    chmod 700 "$folder"

    as_owner "$bindir/initdb" -D "$folder/data" -U tk_admin -E UTF8 --no-locale \
        --auth-local=peer --auth-host=scram-sha-256 --no-sync >"$folder/initdb.log" 2>&1 ||
        { cat "$folder/initdb.log" >&2; exit 1; }
    {
        echo "local all all peer map=tests"
        echo "host all all 127.0.0.1/32 scram-sha-256"
    } >"$folder/data/pg_hba.conf"
    for login in "${test_logins[@]}"; do
        echo "tests $me $login"
    done >"$folder/data/pg_ident.conf"
    {
        echo "listen_addresses = '127.0.0.1'"
        echo "unix_socket_directories = '$folder'"
        echo "unix_socket_permissions = 0700"
        # A throw-away server: nothing needs to survive a crash of the system.
        echo "fsync = off"
        echo "synchronous_commit = off"
        echo "full_page_writes = off"
        echo "max_connections = ${TK_PG_MAX_CONNECTIONS:-200}"
    } >>"$folder/data/postgresql.conf"
    chown "$owner" "$folder/data/pg_hba.conf" "$folder/data/pg_ident.conf"

    # The port is free when chosen; should another program take it before the
    # server binds it, the start fails and the next free one is tried.
    local port="" tries
    for tries in 1 2 3 4 5; do
        port=$(free_port)
        if as_owner "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
                -o "-p $port" start >/dev/null; then
            break
        fi
        port=""
    done
    [[ -n $port ]] || { echo "pgserver: the server did not start" >&2; cat "$folder/server.log" >&2; exit 1; }

    local password
    password=$(head -c 18 /dev/urandom | base64 | tr '+/' '-_')
    (
        umask 077
        echo "127.0.0.1:$port:*:tk_admin:$password" >"$dir/pgpass"
    )
    cat >"$dir/pg_service.conf" <<EOF
[tktest]
host=$folder
port=$port
dbname=postgres
user=tk_admin

[tktest_tcp]
host=127.0.0.1
port=$port
dbname=postgres
user=tk_admin
EOF
    # The password goes in as a psql variable, quoted by psql as a literal.
    # (psql replaces variables in what it reads, not in -c.)
    printf 'ALTER ROLE tk_admin PASSWORD :'"'"'pw'"'"'\n' |
        PGSERVICEFILE=$dir/pg_service.conf PGSERVICE=tktest \
        "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -v pw="$password" >/dev/null ||
        { echo "pgserver: the server does not answer" >&2; exit 1; }
    echo "pgserver: running in $folder on 127.0.0.1:$port"
}

case $action in
    start) start ;;
    stop) stop ;;
    env)
        echo "PGSERVICEFILE=$dir/pg_service.conf"
        echo "PGPASSFILE=$dir/pgpass"
        echo "PGSERVICE=tktest"
        ;;
    *) usage ;;
esac

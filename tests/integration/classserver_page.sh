#!/usr/bin/env bash
# The steps of docs/class-server.md ("From an empty server to a lab") on a
# throw-away server, as far as one machine allows: the loopback in place of
# the lab's network, a free port in place of 5432, a self-made certificate for
# "localhost", the server's own folder in place of /etc/postgresql; one
# student and one teacher login made by mkbank, whose files
# tst_classserverpage then uses as the lab machines would.
#
#   classserver_page.sh start DIR MKBANK   # a new server (one left in DIR is stopped first)
#   classserver_page.sh stop DIR           # stops it and removes DIR's server
#
# DIR receives:
#   logins/lab01/, logins/teacher01/   the files mkbank wrote to hand out
#                                      (pg_service.conf with the service "tk", pgpass)
#   root.crt                           the certificate the lab machines trust
#   server                             a link to the server's folder
# Needs root: the server runs as the "postgres" user, and the page's
# administrator commands run as that user (sudo -u postgres in the page).
set -euo pipefail

usage() { echo "usage: $0 start DIR MKBANK | stop DIR" >&2; exit 2; }
(($# >= 2)) || usage
action=$1
dir=$2
[[ $action == start && $# -eq 3 ]] && set -- "$1" "$2" "$(realpath "$3")"
cd /

bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V); do
    [[ -x $d/initdb ]] && bindir=$d
done
as_postgres() { runuser -u postgres -- "$@"; }

stop() {
    [[ -L $dir/server ]] || { rm -rf "$dir/logins" "$dir/root.crt"; return 0; }
    local folder
    folder=$(readlink "$dir/server")
    if [[ -f $folder/data/postmaster.pid && -n $bindir ]]; then
        as_postgres "$bindir/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$folder" "$dir/server" "$dir/logins" "$dir/root.crt"
}

free_port() {
    local port
    for _ in $(seq 100); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    return 1
}

start() {
    (($# == 1)) || usage
    local mkbank=$1
    ((EUID == 0)) || { echo "classserver_page: needs root (the server runs as postgres)" >&2; exit 1; }
    [[ -n $bindir ]] || { echo "classserver_page: no PostgreSQL server installed (scripts/deps.sh test)" >&2; exit 1; }
    command -v openssl >/dev/null || { echo "classserver_page: no openssl" >&2; exit 1; }
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    stop
    local folder
    folder=$(mktemp -d /tmp/tk-classpage.XXXXXX)
    ln -s "$folder" "$dir/server"
    chown postgres: "$folder"
    chmod 700 "$folder"

    # 1. Install: the server's programs are there; mkbank where the server's
    #    user can run it, as the package puts it in /opt/tiku.
    cp "$mkbank" "$folder/mkbank"
    chmod 755 "$folder/mkbank"
    as_postgres "$bindir/initdb" -D "$folder/data" -U postgres -E UTF8 --no-locale --no-sync \
        >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; exit 1; }

    # 2. Listen, with TLS: a self-made certificate for the server's name.
    mkdir "$folder/tls"
    openssl req -new -x509 -days 2 -nodes -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost" \
        -keyout "$folder/tls/server.key" -out "$folder/tls/server.crt" >/dev/null 2>&1
    chown -R postgres: "$folder/tls"
    chmod 600 "$folder/tls/server.key"
    local port
    port=$(free_port)
    {
        echo "listen_addresses = '127.0.0.1'"
        echo "password_encryption = scram-sha-256"
        echo "ssl = on"
        echo "ssl_cert_file = '$folder/tls/server.crt'"
        echo "ssl_key_file = '$folder/tls/server.key'"
        echo "port = $port"
        echo "unix_socket_directories = '$folder'"
        echo "fsync = off"
    } >>"$folder/data/postgresql.conf"

    # 3. Who may connect: the administrator through the socket, the lab only
    #    by TLS and a password, to the bank's database only.
    {
        echo "local   all   postgres                 peer"
        echo "hostssl tk    all        127.0.0.1/32  scram-sha-256"
    } >"$folder/data/pg_hba.conf"
    chown postgres: "$folder/data/pg_hba.conf"
    # 4. The firewall: nothing to open, the server listens on the loopback only.
    as_postgres "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 start >/dev/null ||
        { cat "$folder/server.log" >&2; exit 1; }

    # 5. The bank, as the page's administrator makes it (PGHOST: the socket's
    #    folder, which the page's server has in its default place).
    export PGHOST=$folder PGPORT=$port
    as_postgres env PGHOST="$folder" PGPORT="$port" "$bindir/createdb" tk
    as_postgres env PGHOST="$folder" PGPORT="$port" "$folder/mkbank" --server "dbname=tk" --setup --demo >/dev/null

    # 6. The logins and their files, the trusted certificate named where the
    #    lab machine keeps it.
    local out=$folder/logins
    as_postgres mkdir "$out"
    for made in "student lab" "teacher teacher"; do
        set -- $made
        as_postgres env PGHOST="$folder" PGPORT="$port" "$folder/mkbank" --server "dbname=tk" \
            --make-logins 1 --role "$1" --prefix "$2" --host localhost --out "$out" \
            --sslrootcert "$dir/root.crt" >/dev/null
    done
    rm -rf "$dir/logins"
    cp -r "$out" "$dir/logins"
    cp "$folder/tls/server.crt" "$dir/root.crt"
    echo "classserver_page: running on 127.0.0.1:$port, the logins' files in $dir/logins"
}

case $action in
    start) shift 2; start "$@" ;;
    stop) stop ;;
    *) usage ;;
esac

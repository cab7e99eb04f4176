"""Runs a Windows test program under Wine where the service's built-in host names reach the
fake service on loopback, then stops everything it started.

usage: run_with_api_host.py --prefix WINEPREFIX [--no-listener | --dead-host] [--lifetime SECONDS] -- COMMAND...

The command runs in a private network and mount namespace of its own: only loopback is up
there, and a hosts file bind-mounted over /etc/hosts maps every host of the service to
127.0.0.1, so nothing outside the namespace changes and no traffic leaves the machine. The
fake service (HTTP only) listens on port 80 inside it, unless --no-listener asks for
nothing to listen there or --dead-host for a listener that leaves connection attempts
unanswered (its queue is full, so the system drops every new one) for 40 seconds, then answers.

Under Wine sockets are made by the wineserver, so the prefix's wineserver must run inside
the namespace too: one that runs already (outside) is ended first, and the one started
inside is ended at the end. The X display is reached through its filesystem socket.

The command learns through the environment:
  QS_FILES_DIR     the served folder, as a Windows (Wine) path
  QS_API_LOG       the file the API appends each request's line and headers to (Windows path)
  QS_API_LISTENING "1" when the fake service listens on port 80, "0" when nothing does,
                   "dead" for the listener that leaves connection attempts unanswered
  QS_DEAD_HOST_ALIVE the file that listener makes when it comes to life (Windows path)
"""
import argparse
import os
import socket
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fake_service  # noqa: E402
import run_with_service  # noqa: E402

SERVICE_HOSTS = ["www.qingsheng.example", "mv.qingsheng.example", "mvapi.qingsheng.example",
                 "v.qingsheng.example", "hc.qingsheng.example"]
INSIDE = "QS_INSIDE_API_NAMESPACE"


def wine_environment(prefix):
    return dict(os.environ, WINEPREFIX=prefix, WINEDEBUG=os.environ.get("WINEDEBUG", "-all"),
                WINEDLLOVERRIDES=os.environ.get("WINEDLLOVERRIDES", "mscoree,mshtml=d"))


def end_wineserver(prefix):
    subprocess.run(["wineserver", "-k"], env=wine_environment(prefix), stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=wine_environment(prefix), stderr=subprocess.DEVNULL)


DEAD_SECONDS = 40


def dead_listener(alive_marker):
    """A listener on port 80 that accepts nothing, its queue filled by connections of its
    own, so that a further connection attempt waits unanswered as with a dead host. After
    DEAD_SECONDS it comes to life, makes the file alive_marker and answers every request
    with the full reply of video 3107734."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 80))
    listener.listen(0)
    fillers = []
    for _ in range(4):
        filler = socket.socket()
        filler.setblocking(False)
        try:
            filler.connect(("127.0.0.1", 80))
        except BlockingIOError:
            pass
        fillers.append(filler)

    def come_to_life():
        open(alive_marker, "wb").close()
        status, content_type, body, _ = fake_service.VIDEO_INFO_REPLIES["3107734"]
        answer = b"HTTP/1.0 200 OK\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n" % (
            content_type.encode(), len(body)) + body
        for filler in fillers:
            filler.close()
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return  # closed at the end of the run
            connection.settimeout(2)  # the fillers' own connections send nothing
            try:
                request = b""
                while b"\r\n\r\n" not in request:
                    piece = connection.recv(65536)
                    if not piece:
                        break
                    request += piece
                if b"\r\n\r\n" in request:
                    connection.sendall(answer)
            except OSError:
                pass
            connection.close()

    timer = threading.Timer(DEAD_SECONDS, come_to_life)
    timer.daemon = True
    timer.start()
    return [listener] + fillers


def inside(args, command):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    with tempfile.TemporaryDirectory(prefix="qs-api-host-") as work:
        hosts = os.path.join(work, "hosts")
        with open(hosts, "w") as f:
            f.write("127.0.0.1 localhost %s\n::1 localhost\n" % " ".join(SERVICE_HOSTS))
        subprocess.run(["mount", "--bind", hosts, "/etc/hosts"], check=True)
        files = os.path.join(work, "files")
        os.mkdir(files)
        run_with_service.make_files(files)
        api_log = os.path.join(work, "api_requests.log")
        open(api_log, "wb").close()
        server = None
        alive_marker = os.path.join(work, "dead_host_alive")
        dead = dead_listener(alive_marker) if args.dead_host else []
        if not args.no_listener and not args.dead_host:
            server = fake_service.start_http(files, port=80)
            server.api_log = api_log
        env = dict(wine_environment(args.prefix), QS_FILES_DIR=run_with_service.windows_path(files),
                   QS_API_LOG=run_with_service.windows_path(api_log),
                   QS_API_LISTENING="dead" if args.dead_host else "0" if args.no_listener else "1",
                   QS_DEAD_HOST_ALIVE=run_with_service.windows_path(alive_marker))
        try:
            code = subprocess.run(command, env=env, timeout=args.lifetime).returncode
        except subprocess.TimeoutExpired:
            print("run_with_api_host: the command ran longer than %s s" % args.lifetime, file=sys.stderr)
            code = 1
        finally:
            end_wineserver(args.prefix)
            for sock in dead:
                sock.close()
            if server:
                server.shutdown()
                server.server_close()
    return code


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    listener = parser.add_mutually_exclusive_group()
    listener.add_argument("--no-listener", action="store_true")
    listener.add_argument("--dead-host", action="store_true")
    parser.add_argument("--lifetime", type=float, default=900)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if os.environ.get(INSIDE):
        return inside(args, command)
    # A wineserver of this prefix that runs outside would make the sockets out there.
    end_wineserver(args.prefix)
    env = dict(os.environ, **{INSIDE: "1"})
    try:
        return subprocess.run(["unshare", "--net", "--mount", sys.executable, os.path.abspath(__file__)] + sys.argv[1:],
                              env=env).returncode
    finally:
        end_wineserver(args.prefix)


if __name__ == "__main__":
    sys.exit(main())

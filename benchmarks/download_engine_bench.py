"""Download engine benchmark: prints figures, asserts nothing.

On one local fake server and one file (256 MiB by default), each scenario runs a peer
and the engine side by side, alternating run by run, so that both meet the same load:
  1. one connection, uncapped:        curl                        vs  the engine, 1 connection
  2. five connections, uncapped:      aria2c -x5 -s5              vs  the engine, 5 connections
  3. sixteen connections, uncapped:   aria2c -x16 -s16 -k1M       vs  the engine, 16 connections
  4. five connections, each capped:   aria2c -x5 -s5              vs  the engine, 5 connections
  5. sixteen connections, each capped: aria2c -x16 -s16 -k1M      vs  the engine, 16 connections
For each it prints the medians of throughput (MiB/s) and of CPU seconds per GiB, then
the engine/peer ratios with their goals. CPU is user plus system time of the process
tree, for the engine plus what the prefix's wineserver spent meanwhile (Wine does part
of the engine's work there); the fake server's CPU counts for neither side. Every
result is checked against the source.

usage: download_engine_bench.py BUILD_DIR [--size-mib N] [--runs N] [--cap5-mib N] [--cap16-mib N]
                                [--only NAME,...]
"""
import argparse
import hashlib
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fake_service"))
import fake_service  # noqa: E402

# Debian names the server after its architecture.
WINESERVER_NAMES = ("wineserver", "wineserver32", "wineserver64")


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def wineserver_cpu(prefix):
    """CPU seconds so far of the wineserver that serves prefix (0 when none is found)."""
    ticks = os.sysconf("SC_CLK_TCK")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/comm" % pid) as f:
                if f.read().strip() not in WINESERVER_NAMES:
                    continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
            if ("WINEPREFIX=" + prefix).encode() not in env:
                continue
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / ticks
        except OSError:
            continue
    return None


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


class Tool:
    def __init__(self, label, command, prefix=None):
        self.label, self.command, self.prefix = label, command, prefix
        self.walls, self.cpus, self.server_cpus, self.inners = [], [], [], []

    def run_once(self, out, expected):
        if os.path.exists(out):
            os.remove(out)
        cpu_before = children_cpu()
        server_before = (wineserver_cpu(self.prefix) or 0.0) if self.prefix else 0.0
        started = time.monotonic()
        result = subprocess.run(self.command, stdout=subprocess.PIPE, text=True)
        wall = time.monotonic() - started
        server = ((wineserver_cpu(self.prefix) or 0.0) - server_before) if self.prefix else 0.0
        cpu = children_cpu() - cpu_before + server
        if result.returncode != 0 or not os.path.exists(out) or sha256(out) != expected:
            print("  %s: RESULT DIFFERS FROM THE SOURCE (exit code %d)" % (self.label, result.returncode))
        self.walls.append(wall)
        self.cpus.append(cpu)
        self.server_cpus.append(server)
        inner = [float(w[8:]) for w in result.stdout.split() if w.startswith("seconds=")]
        if inner:
            self.inners.append(inner[0])

    def summary(self, size_mib):
        gib = size_mib / 1024
        rate = size_mib / statistics.median(self.walls)
        cpu = statistics.median(self.cpus) / gib
        line = "  %-34s %7.1f MiB/s  %6.2f s  CPU %5.2f s/GiB" % (self.label, rate, statistics.median(self.walls), cpu)
        if self.prefix:
            line += " (wineserver %.2f)" % (statistics.median(self.server_cpus) / gib)
        if self.inners:
            line += "  transfer alone %.1f MiB/s" % (size_mib / statistics.median(self.inners))
        print(line)
        return rate, cpu


def windows_path(path):
    """A path of the host as Wine sees it on its Z: drive."""
    return "Z:" + path.replace("/", "\\")


def serve_random_file(work, size_mib):
    """A file of random bytes served by the fake service over plain HTTP on loopback:
    (service, its address, its SHA-256). The caller shuts the service down."""
    files = os.path.join(work, "files")
    os.mkdir(files)
    source = os.path.join(files, "big.mp4")
    with open(source, "wb") as f:
        for _ in range(size_mib):
            f.write(os.urandom(1 << 20))
    service = fake_service.FakeService(files, work, with_ftp=False, with_https=False)
    return service, "http://127.0.0.1:%d/files/big.mp4" % service.http.server_address[1], sha256(source)


def aria2c(connections, split_size, address, work):
    command = ["aria2c", "-q", "-x%d" % connections, "-s%d" % connections, "--file-allocation=none",
               "--allow-overwrite=true", "--auto-file-renaming=false", "-d", work, "-o", "out.mp4"]
    if split_size:
        command.append("-k%s" % split_size)
    return command + [address]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cap5-mib", type=float, default=8.0, help="per-connection cap with 5 connections, MiB/s")
    parser.add_argument("--cap16-mib", type=float, default=2.0, help="per-connection cap with 16 connections, MiB/s")
    parser.add_argument("--only", default="", help="comma-separated scenario names (one, five, sixteen, "
                                                   "five-capped, sixteen-capped)")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    wine_run = os.path.join(build, "wine-run.sh")
    fetch = os.path.join(build, "benchmarks", "engine_fetch.exe")
    prefix = os.path.join(build, "wineprefix")
    with tempfile.TemporaryDirectory(prefix="qs-engine-bench-") as work:
        service, base, expected = serve_random_file(work, args.size_mib)
        out = os.path.join(work, "out.mp4")
        windows_out = windows_path(out)
        # A persistent wineserver for the prefix, so that no run pays for starting one
        # (an idle one exits after a few seconds); ended again below.
        wine_env = dict(os.environ, WINEPREFIX=prefix)
        subprocess.run(["wineserver", "-p"], env=wine_env, check=False)
        subprocess.run([wine_run, "cmd", "/c", "exit"], check=False)
        if wineserver_cpu(prefix) is None:
            print("note: no wineserver found for the prefix; the engine's CPU leaves it out")

        def engine(connections, address):
            return Tool("engine, %d connection(s) (Wine)" % connections,
                        [wine_run, fetch, address, windows_out, str(connections)], prefix)

        cap5 = base + "?rate=%d" % int(args.cap5_mib * (1 << 20))
        cap16 = base + "?rate=%d" % int(args.cap16_mib * (1 << 20))
        scenarios = [
            ("one", "one connection, uncapped", Tool("curl", ["curl", "-s", "-o", out, base]), engine(1, base),
             [("throughput", 0, 1.0), ("CPU per GiB", 1, None)]),
            ("five", "five connections, uncapped", Tool("aria2c -x5 -s5", aria2c(5, None, base, work)),
             engine(5, base), [("throughput", 0, 0.95)]),
            ("sixteen", "sixteen connections, uncapped", Tool("aria2c -x16 -s16 -k1M", aria2c(16, "1M", base, work)),
             engine(16, base), [("throughput", 0, 0.95)]),
            ("five-capped", "five connections, each capped at %.1f MiB/s" % args.cap5_mib,
             Tool("aria2c -x5 -s5", aria2c(5, None, cap5, work)), engine(5, cap5),
             [("throughput", 0, None), ("CPU per GiB", 1, None)]),
            ("sixteen-capped", "sixteen connections, each capped at %.1f MiB/s" % args.cap16_mib,
             Tool("aria2c -x16 -s16 -k1M", aria2c(16, "1M", cap16, work)), engine(16, cap16),
             [("throughput", 0, None), ("CPU per GiB", 1, None)]),
        ]
        only = set(filter(None, args.only.split(",")))
        try:
            print("file %d MiB, %d core(s), load average %.1f, median of %d run(s) each, peer and engine alternating"
                  % (args.size_mib, os.cpu_count(), os.getloadavg()[0], args.runs))
            ratios = []
            for name, title, peer, ours, judged in scenarios:
                if only and name not in only:
                    continue
                print("%s (%s)" % (title, name))
                for _ in range(args.runs):
                    peer.run_once(out, expected)
                    ours.run_once(out, expected)
                peer_figures, our_figures = peer.summary(args.size_mib), ours.summary(args.size_mib)
                for what, index, goal in judged:
                    # Throughput: more is better; CPU: less is better, goal at most the peer's.
                    ratio = our_figures[index] / peer_figures[index]
                    if index == 0:
                        wanted = "goal >= %.2f" % goal if goal else "no goal"
                    else:
                        wanted = "goal <= 1.00"
                    ratios.append("  %-15s %-10s engine/peer %.2f  (%s)" % (name, what, ratio, wanted))
            print("ratios (whole process, medians):")
            for line in ratios:
                print(line)
        finally:
            service.stop()
            subprocess.run(["wineserver", "-k"], env=wine_env, check=False)


if __name__ == "__main__":
    main()

"""Download engine benchmark: prints figures, asserts nothing.

On one local fake server and one file (256 MiB by default):
  1. curl, one connection, unthrottled           vs  the engine with 1 connection
  2. aria2c -x5 -s5, every connection capped      vs  the engine with 5 connections, same cap
Prints throughput (MiB/s), the engine/peer ratios, and CPU seconds per GiB of each
(for the engine: its Wine process tree plus the prefix's wineserver, since Wine does
part of the engine's work there). Every result is checked against the source.

usage: download_engine_bench.py BUILD_DIR [--size-mib N] [--cap-mib N] [--runs N]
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


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def wineserver_cpu(prefix):
    """CPU seconds so far of the wineserver that serves prefix (0 when none is found)."""
    ticks = os.sysconf("SC_CLK_TCK")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/comm" % pid) as f:
                if f.read().strip() != "wineserver":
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
    return 0.0


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def timed(command, prefix=None):
    """(wall seconds, CPU seconds) of one command run."""
    cpu_before, server_before = children_cpu(), wineserver_cpu(prefix) if prefix else 0.0
    started = time.monotonic()
    result = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True)
    wall = time.monotonic() - started
    cpu = children_cpu() - cpu_before + (wineserver_cpu(prefix) - server_before if prefix else 0.0)
    inner = [float(w[8:]) for w in result.stdout.split() if w.startswith("seconds=")]
    return wall, cpu, (inner[0] if inner else None)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--cap-mib", type=float, default=8.0, help="per-connection cap in MiB/s")
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    wine_run = os.path.join(build, "wine-run.sh")
    fetch = os.path.join(build, "benchmarks", "engine_fetch.exe")
    prefix = os.path.join(build, "wineprefix")
    with tempfile.TemporaryDirectory(prefix="qs-engine-bench-") as work:
        files = os.path.join(work, "files")
        os.mkdir(files)
        source = os.path.join(files, "big.mp4")
        with open(source, "wb") as f:
            for _ in range(args.size_mib):
                f.write(os.urandom(1 << 20))
        expected = sha256(source)
        service = fake_service.FakeService(files, work, with_ftp=False, with_https=False)
        base = "http://127.0.0.1:%d/files/big.mp4" % service.http.server_address[1]
        capped = base + "?rate=%d" % int(args.cap_mib * (1 << 20))
        out = os.path.join(work, "out.mp4")
        # A persistent wineserver for the prefix, so that no run pays for starting one
        # (an idle one exits after a few seconds); ended again below.
        wine_env = dict(os.environ, WINEPREFIX=prefix)
        subprocess.run(["wineserver", "-p"], env=wine_env, check=False)
        subprocess.run([wine_run, "cmd", "/c", "exit"], check=False)

        def run(label, command, prefix_for_cpu=None):
            walls, cpus, inners = [], [], []
            for _ in range(args.runs):
                if os.path.exists(out):
                    os.remove(out)
                wall, cpu, inner = timed(command, prefix_for_cpu)
                if sha256(out) != expected:
                    print("%s: RESULT DIFFERS FROM THE SOURCE" % label)
                walls.append(wall)
                cpus.append(cpu)
                inners.append(inner)
            wall, cpu = statistics.median(walls), statistics.median(cpus)
            gib = args.size_mib / 1024
            line = "%-32s %7.1f MiB/s  %6.2f s  CPU %6.2f s/GiB" % (label, args.size_mib / wall, wall, cpu / gib)
            if inners[0] is not None:
                inner = statistics.median(inners)
                line += "  (transfer alone: %.1f MiB/s, %.2f s)" % (args.size_mib / inner, inner)
            print(line)
            return args.size_mib / wall, args.size_mib / (statistics.median(inners) if inners[0] else wall)

        try:
            print("file %d MiB, %d core(s), per-connection cap %.1f MiB/s, median of %d run(s)"
                  % (args.size_mib, os.cpu_count(), args.cap_mib, args.runs))
            curl = run("curl, 1 connection", ["curl", "-s", "-o", out, base])
            engine1 = run("engine, 1 connection (Wine)", [wine_run, fetch, base, windows_path(out), "1"], prefix)
            aria = run("aria2c -x5 -s5, capped", ["aria2c", "-q", "-x5", "-s5", "--file-allocation=none",
                                                  "--allow-overwrite=true", "--auto-file-renaming=false",
                                                  "-d", work, "-o", "out.mp4", capped])
            engine5 = run("engine, 5 connections, capped", [wine_run, fetch, capped, windows_path(out), "5"], prefix)
            print("ratio engine/curl (1 connection):   %.2f whole process, %.2f transfer alone  (goal >= 0.80)"
                  % (engine1[0] / curl[0], engine1[1] / curl[0]))
            print("ratio engine/aria2c (5 capped):     %.2f whole process, %.2f transfer alone  (goal >= 0.95)"
                  % (engine5[0] / aria[0], engine5[1] / aria[0]))
        finally:
            service.stop()
            subprocess.run(["wineserver", "-k"], env=wine_env, check=False)


if __name__ == "__main__":
    main()

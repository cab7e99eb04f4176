"""Download engine fault matrix: prints figures, asserts nothing.

Runs the engine (benchmarks/engine_fetch.exe under Wine) against the fake service on
127.0.0.1 over a matrix of files (1, 8 and 64 MiB), connection counts (1, 5, 16) and
faults the service injects: dropped connections, 5xx answers, ranges ignored on some
requests, lying lengths, ranges for another position, error pages (200, no length),
content changes with validators (If-Range honoured or ignored), stalls, pause and
resume cycles (also against ranges ignored now and then), files whose size a later
answer tells (a file of 0 bytes, ranges whose total is "*", a stream without a length
cut and then answered with ranges), an FTP data channel dropped or stalled, validators
too long to keep or none at all across pauses, chunk sizes that claim more than the
chunk holds, heads and bodies trickled in, and a TLS port that never answers. Each
run's parameters come from a seeded generator, so a seed repeats its matrix.

A run counts as a wrong file reported complete when the engine reported the task
complete (its end gave the size its start reported and no worker failed) and the file
equals neither version of the source; as failed when the engine did not report it
complete; as a hang when it had not ended after RUN_TIMEOUT seconds, far beyond what
its attempts may take within the engine's bounds on every request. Faults injected are
counted by the service itself as it injects them.

usage: download_engine_faults.py BUILD_DIR [--seed N] [--max-runs N] [--max-seconds S] [--kinds K,...]
"""
import argparse
import collections
import hashlib
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fake_service"))
sys.path.insert(0, HERE)
import fake_service  # noqa: E402
from download_engine_bench import sha256, windows_path  # noqa: E402

SIZES_MIB = (1, 8, 64)
CONNECTIONS = (1, 5, 16)
RUN_TIMEOUT = 120
# The engine's settings for the matrix: short waits so that retries are quick.
RETRY_WAIT_MS, ATTEMPTS, RECEIVE_TIMEOUT_MS = 100, 6, 1500


def faults(rng, size, connections):
    """kind -> (query or FTP script, pauses); one of each per file and connection count."""
    early = min(size, 60000)  # within the first answers, so that faults scripted for them fire
    # Paused tasks are throttled to take about three seconds, so that pauses fall inside.
    throttled = max(256 << 10, size // (3 * connections))
    return {
        "none": ("", 0),
        "drops": ("drop=%dx%d" % (rng.randrange(0, early), rng.randint(1, 4)), 0),
        "5xx": ("fail=%dx%d" % (rng.choice((500, 502, 503)), rng.randint(1, 3)), 0),
        "ranges ignored": (rng.choice(("norangeevery=%d" % rng.randint(2, 4), "rangesfor=%d" % rng.randint(1, 3))), 0),
        "lying lengths": ("lie=%dx%d" % (rng.choice((-1, 1)) * rng.randint(1, 5000), rng.randint(1, 3)), 0),
        "other ranges": ("rangeoff=%dx%d" % (rng.randint(1, 5000), rng.randint(1, 3)), 0),
        "pages": ("drop=%dx1&page=%dx%d" % (rng.randrange(0, early), rng.randint(2, 5), rng.randint(1, 2)), 0),
        "changes": ("change=%d%s" % (rng.randint(1, 2), rng.choice(("", "&ifrange=ignore"))), 0),
        "stalls": ("stall=%dx%d@%d" % (RECEIVE_TIMEOUT_MS * 2, rng.randint(1, 2), rng.randrange(0, early)), 0),
        "pause and resume": ("rate=%d&drop=%dx1" % (throttled, rng.randrange(0, early)), rng.randint(2, 4)),
        "pause and ranges ignored": ("rate=%d&norangeevery=%d" % (throttled, rng.randint(2, 5)), rng.randint(2, 4)),
        "zero-length file": ("empty=1", 0),
        "no total": ("nototal=1%s" % rng.choice(("", "&drop=%dx1" % rng.randrange(1, early))), 0),
        "stream then ranges": ("rangesafter=1&chunkedfor=1&drop=%dx1" % rng.randrange(1, early), 0),
        "long validators": ("rate=%d&validators=long&change=%d" % (throttled, rng.randint(1, 3)), rng.randint(1, 3)),
        "no validators": ("rate=%d&validators=none" % throttled, rng.randint(1, 3)),
        "short chunks": ("chunked=1&shortclaim=%dx%d" % (rng.randint(1, 5000), rng.randint(1, 2)), 0),
        # Each byte within the receive time-out, the whole far beyond it.
        "trickled heads": ("tricklehead=%dx1" % (RECEIVE_TIMEOUT_MS // 2), 0),
        "trickled bodies": ("tricklebody=%dx1@%d" % (RECEIVE_TIMEOUT_MS // 3, rng.randrange(0, early)), 0),
        "silent tls": ("silenttls=%d" % rng.randint(1, 2), 0),
        "ftp drops": ("ftp:drop=%dx%d" % (rng.randrange(1, early), rng.randint(1, 3)), 0),
        "ftp stalls": ("ftp:stall=%dx1@%d" % (RECEIVE_TIMEOUT_MS * 2, rng.randrange(0, early)), 0),
    }


# What a run of a file served as 0 bytes long must end with.
EMPTY_VERSIONS = {hashlib.sha256(b"").hexdigest()}


def versions(path):
    """The SHA-256 of the file and of its changed version."""
    first, second = hashlib.sha256(), hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            first.update(block)
            second.update(block.translate(fake_service.XOR_TABLE))
    return {first.hexdigest(), second.hexdigest()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--seed", type=int, default=20261226)
    parser.add_argument("--max-runs", type=int,
                        default=len(SIZES_MIB) * len(CONNECTIONS) * len(faults(random.Random(0), 1 << 20, 1)))
    parser.add_argument("--max-seconds", type=float, default=900, help="no run starts after this")
    parser.add_argument("--kinds", default="", help="comma-separated fault kinds to run (default: all)")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    wine_run = os.path.join(build, "wine-run.sh")
    fetch = os.path.join(build, "benchmarks", "engine_fetch.exe")
    rng = random.Random(args.seed)
    with tempfile.TemporaryDirectory(prefix="qs-engine-faults-") as work:
        files = os.path.join(work, "files")
        os.mkdir(files)
        good = {}
        for mib in SIZES_MIB:
            name = "f%d.bin" % mib
            with open(os.path.join(files, name), "wb") as f:
                f.write(rng.randbytes((mib << 20) + 7))
            good[name] = versions(os.path.join(files, name))
        service = fake_service.FakeService(files, work, with_https=False)
        ports = service.ports()
        out = os.path.join(work, "out.bin")
        wine_env = dict(os.environ, WINEPREFIX=os.path.join(build, "wineprefix"))
        subprocess.run(["wineserver", "-p"], env=wine_env, check=False)
        subprocess.run([wine_run, "cmd", "/c", "exit"], check=False)
        totals = collections.Counter()
        by_kind = collections.defaultdict(collections.Counter)
        wrong_runs = []
        started = time.monotonic()
        try:
            kinds = set(filter(None, args.kinds.split(",")))
            plan = [(mib, n, kind, script, pauses) for mib in SIZES_MIB for n in CONNECTIONS
                    for kind, (script, pauses) in faults(rng, mib << 20, n).items() if not kinds or kind in kinds]
            for index, (mib, connections, kind, script, pauses) in enumerate(plan[:args.max_runs]):
                if time.monotonic() - started > args.max_seconds:
                    print("stopped after %.0f s (--max-seconds)" % (time.monotonic() - started))
                    break
                name = "f%d.bin" % mib
                if script.startswith("ftp:"):
                    url = "ftp://127.0.0.1:%d/faults/%s,key=%d/%s" % (ports["ftp"], script[4:], index, name)
                else:
                    query = "&".join(filter(None, (script, "key=%d" % index)))
                    url = "http://127.0.0.1:%d/files/%s?%s" % (ports["http"], name, query)
                if os.path.exists(out):
                    os.remove(out)
                injected_before = fake_service.INJECTED.value("all")
                command = [wine_run, fetch, url, windows_path(out), str(connections), "20480",
                           str(RETRY_WAIT_MS), str(ATTEMPTS), str(RECEIVE_TIMEOUT_MS), str(pauses), "400"]
                # Into a file, not a pipe: a wineserver that this run starts inherits the
                # output and would hold a pipe open long after the run has ended.
                run_started = time.monotonic()
                hang = False
                with tempfile.TemporaryFile(mode="w+") as said_file:
                    try:
                        subprocess.run(command, stdout=said_file, stderr=subprocess.STDOUT, timeout=RUN_TIMEOUT)
                        said_file.seek(0)
                        output = said_file.read()
                        complete = "complete=1" in output
                        said = output.strip().splitlines()[-1:]
                    except subprocess.TimeoutExpired:
                        complete, hang, said = False, True, ["ran longer than %d s" % RUN_TIMEOUT]
                seconds = time.monotonic() - run_started
                injected = fake_service.INJECTED.value("all") - injected_before
                expected = EMPTY_VERSIONS if "empty=1" in script else good[name]
                wrong = complete and (not os.path.exists(out) or sha256(out) not in expected)
                for counter in (totals, by_kind[kind]):
                    counter["runs"] += 1
                    counter["faults injected"] += injected
                    counter["wrong files reported complete"] += int(wrong)
                    counter["hangs"] += int(hang)
                    counter["failed tasks"] += int(not complete)
                    counter["longest s"] = max(counter["longest s"], round(seconds))
                if wrong or not complete:
                    wrong_runs.append("%s: %s with %d connection(s), %d pause(s): %s (%s)"
                                      % ("wrong" if wrong else "failed", name, connections, pauses, url,
                                         " ".join(said)))
        finally:
            service.stop()
            subprocess.run(["wineserver", "-k"], env=wine_env, check=False)
        columns = ("runs", "faults injected", "wrong files reported complete", "hangs", "failed tasks", "longest s")
        print("seed %d, %.0f s, engine: %d ms between attempts, %d attempts, %d ms receive time-out"
              % (args.seed, time.monotonic() - started, RETRY_WAIT_MS, ATTEMPTS, RECEIVE_TIMEOUT_MS))
        print("%-24s %s" % ("fault", "  ".join("%s" % c for c in columns)))
        for kind, counter in by_kind.items():
            print("%-24s %s" % (kind, "  ".join("%*d" % (len(c), counter[c]) for c in columns)))
        print("%-24s %s" % ("all", "  ".join("%*d" % (len(c), totals[c]) for c in columns)))
        for line in wrong_runs:
            print(line)


if __name__ == "__main__":
    main()

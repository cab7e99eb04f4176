"""Task list benchmarks: print figures, assert nothing.

  1. One refresh tick over --tasks listed tasks (task_refresh_benchmark.exe).
  2. The UI thread's longest stall while --downloads downloads of --size-mib MiB each run
     at full speed from the local fake server, one connection each as the program gives
     them, with the refresh running every second (task_stall_benchmark.exe); their
     throughput together beside the engine's own figure for one download of the same
     file (engine_fetch.exe, one connection). Every result is checked against the source.

usage: task_list_bench.py BUILD_DIR [--size-mib N] [--downloads N] [--tasks N]
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from download_engine_bench import serve_random_file, sha256, windows_path  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--size-mib", type=int, default=100)
    parser.add_argument("--downloads", type=int, default=5)
    parser.add_argument("--tasks", type=int, default=1000)
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    wine_run = os.path.join(build, "wine-run.sh")
    bench = os.path.join(build, "benchmarks")
    wine_env = dict(os.environ, WINEPREFIX=os.path.join(build, "wineprefix"))
    subprocess.run(["wineserver", "-p"], env=wine_env, check=False)
    try:
        print("== one refresh tick over %d tasks" % args.tasks)
        subprocess.run([wine_run, os.path.join(bench, "task_refresh_benchmark.exe"), str(args.tasks), "30"], check=False)
        with tempfile.TemporaryDirectory(prefix="qs-task-bench-") as work:
            out = os.path.join(work, "out")
            os.mkdir(out)
            service, base, expected = serve_random_file(work, args.size_mib)
            try:
                print("== %d downloads of %d MiB at full speed, refresh every second" % (args.downloads, args.size_mib))
                subprocess.run([wine_run, os.path.join(bench, "task_stall_benchmark.exe"), base, windows_path(out),
                                str(args.downloads)], check=False)
                for i in range(1, args.downloads + 1):
                    name = os.path.join(out, "task%d.mp4" % i)
                    if not os.path.exists(name) or sha256(name) != expected:
                        print("task%d.mp4: RESULT DIFFERS FROM THE SOURCE" % i)
                print("== the engine alone, one download, one connection")
                subprocess.run([wine_run, os.path.join(bench, "engine_fetch.exe"), base + "?key=alone",
                                windows_path(os.path.join(out, "alone.mp4")), "1"], check=False)
                if sha256(os.path.join(out, "alone.mp4")) != expected:
                    print("alone.mp4: RESULT DIFFERS FROM THE SOURCE")
            finally:
                service.stop()
    finally:
        subprocess.run(["wineserver", "-k"], env=wine_env, check=False)


if __name__ == "__main__":
    main()

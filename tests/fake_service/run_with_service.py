"""Runs a command while the fake service is up, then stops the service.

usage: run_with_service.py [--lifetime SECONDS] -- COMMAND...

Makes the test files in a fresh temporary folder, starts HTTP, HTTPS and FTP on
127.0.0.1 and tells the command where they are through the environment:
  QS_HTTP_PORT, QS_HTTPS_PORT, QS_FTP_PORT  the ports
  QS_FTP_USER, QS_FTP_PASSWORD               the FTP account
  QS_FILES_DIR                               the served folder, as a Windows (Wine) path
  QS_TEST_CERT                               the HTTPS certificate (DER), as a Windows path
The command is killed, and the service stops, after --lifetime seconds at the latest.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fake_service  # noqa: E402

# name -> size; odd sizes so that no split falls on a round boundary.
TEST_FILES = {
    "tiny.bin": 3,
    "one.mp4": 1024 * 1024 + 123,
    "four.mp4": 4 * 1024 * 1024 + 7,
}


def make_files(folder):
    generator = random.Random(20261221)
    for name, size in TEST_FILES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(generator.randbytes(size))


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=600)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    with tempfile.TemporaryDirectory(prefix="qs-fake-service-") as work:
        files = os.path.join(work, "files")
        os.mkdir(files)
        make_files(files)
        service = fake_service.FakeService(files, work)
        ports = service.ports()
        env = dict(os.environ,
                   QS_HTTP_PORT=str(ports["http"]), QS_HTTPS_PORT=str(ports["https"]), QS_FTP_PORT=str(ports["ftp"]),
                   QS_FTP_USER=fake_service.FTP_USER, QS_FTP_PASSWORD=fake_service.FTP_PASSWORD,
                   QS_FILES_DIR=windows_path(files), QS_TEST_CERT=windows_path(service.cert_der))
        try:
            result = subprocess.run(command, env=env, timeout=args.lifetime)
            code = result.returncode
        except subprocess.TimeoutExpired:
            print("run_with_service: the command ran longer than %s s" % args.lifetime, file=sys.stderr)
            code = 1
        finally:
            service.stop()
    return code


if __name__ == "__main__":
    sys.exit(main())

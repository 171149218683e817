"""Runs one end-to-end test on an X server of its own.

The game pauses while another window holds the focus. On a server of its own
no other test's window can take it, so an end-to-end test runs beside the
unit tests instead of alone. Usage: own_display.py COMMAND [ARGUMENT...]"""
import ctypes
import os
import signal
import subprocess
import sys
import tempfile

PR_SET_PDEATHSIG = 1


def end_with_parent():
    # The server ends with this script even when CTest kills it at a timeout.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def main():
    read, write = os.pipe()
    # What the server says is kept: when a test fails, its end may be why.
    server_log = tempfile.TemporaryFile()
    # -displayfd: the server takes the first free display number itself and
    # writes it when it accepts clients, so two tests never race for one.
    # -noreset: the server stays as it is when its last client leaves, rather
    # than starting over while a test polls for a game still starting.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                               "-noreset"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=server_log,
                              preexec_fn=end_with_parent)
    os.close(write)
    with os.fdopen(read, "rb") as pipe:
        number = pipe.readline().strip().decode()
    if not number:
        print(f"Xvfb did not start (status {server.wait()})", file=sys.stderr)
        return 1
    try:
        status = subprocess.run(sys.argv[1:], env=dict(os.environ, DISPLAY=":" + number)).returncode
        if status != 0:
            report_server(server, server_log, number)
        return status
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()


def report_server(server, server_log, number):
    state = "still running" if server.poll() is None else f"ended with status {server.returncode}"
    server_log.seek(0)
    said = server_log.read().decode(errors="replace").strip().splitlines()[-20:]
    print(f"-- X server :{number} {state}; it said:", *(said or ["nothing"]), sep="\n  ", file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main())

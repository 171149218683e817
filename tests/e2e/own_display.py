"""Runs one end-to-end test on an X server of its own.

The game pauses while another window holds the focus. On a server of its own
no other test's window can take it, so an end-to-end test runs beside the
unit tests instead of alone. Usage: own_display.py COMMAND [ARGUMENT...]"""
import ctypes
import os
import signal
import subprocess
import sys

PR_SET_PDEATHSIG = 1


def end_with_parent():
    # The server ends with this script even when CTest kills it at a timeout.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def main():
    read, write = os.pipe()
    # -displayfd: the server takes the first free display number itself and
    # writes it when it accepts clients, so two tests never race for one.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              preexec_fn=end_with_parent)
    os.close(write)
    with os.fdopen(read, "rb") as pipe:
        number = pipe.readline().strip().decode()
    if not number:
        print(f"Xvfb did not start (status {server.wait()})", file=sys.stderr)
        return 1
    try:
        return subprocess.run(sys.argv[1:], env=dict(os.environ, DISPLAY=":" + number)).returncode
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()


if __name__ == "__main__":
    sys.exit(main())

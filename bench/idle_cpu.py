"""The game's processor use at rest: the demo is started on an X server of
its own, left standing in the lantern room, and the CPU time its process
takes over a few seconds is printed as a share of one core; then the same
with the game menu open.

    /usr/bin/python3 tests/e2e/own_display.py /usr/bin/python3 bench/idle_cpu.py build/release/source/strova demo
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from strova_e2e import Screen, close_and_wait, find_window, start_game, wait_for_shot  # noqa: E402

LANTERN_ROOM = [((330, 800), (172, 145, 117)), ((700, 400), (124, 128, 138))]
MENU_BUTTON = (130, 1340)
AWAY = (1024, 200)
SECONDS = 10.0


def cpu_seconds(pid):
    """User and system time of the process and its threads so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def share_of_a_core(pid):
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    time.sleep(SECONDS)
    return (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)


def near(rgb, expected, tolerance=30):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def main():
    binary, data_folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    game, _ = start_game(binary, data_folder)
    try:
        window = find_window(game)
        screen = Screen(window)
        _, shown = wait_for_shot(window, lambda s: all(near(screen.pixel(s, *p), c) for p, c in LANTERN_ROOM))
        if not shown:
            print("the lantern room never showed")
            return 1
        screen.move(*AWAY)
        time.sleep(3.0)  # the room's arrival settles
        print(f"idle in a location: {share_of_a_core(game.pid) * 100:.0f}% of a core")
        screen.click(*MENU_BUTTON)
        time.sleep(3.0)
        print(f"idle with the menu open: {share_of_a_core(game.pid) * 100:.0f}% of a core")
        return close_and_wait(game, window, timeout=15.0)
    finally:
        if game.poll() is None:
            game.kill()


if __name__ == "__main__":
    sys.exit(main())

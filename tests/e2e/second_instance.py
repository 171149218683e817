"""A second start while the game runs ends at once; the first keeps running."""
import sys

from strova_e2e import (Screen, WindowShot, close_and_wait, find_window, game_output, keep_shot, start_game,
                        wait_for_shot)


def looks(screen, shot):
    """The picture on a coarse grid of the logical screen."""
    return [screen.pixel(shot, x, y) for x in range(16, 2048, 32) for y in range(16, 1536, 32)]


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    first, state = start_game(binary, data_folder)
    try:
        window = find_window(first)
        screen = Screen(window)
        second, _ = start_game(binary, data_folder, state_home=state)
        status = second.wait(timeout=20)
        if status != 0:
            print(f"second start ended with status {status}")
            return 1
        # The second asks the first to raise its window, which the first
        # takes as it begins a frame. Two new pictures after the second has
        # ended (the splash fades, the lantern's flame flickers) show that the
        # first went on past that request.
        for _ in range(2):
            seen = looks(screen, WindowShot(window))
            shot, shown = wait_for_shot(window, lambda s: first.poll() is not None or looks(screen, s) != seen, 60.0)
            if first.poll() is not None:
                print(f"the first instance ended too (status {first.returncode}):\n{game_output(first)}")
                return 1
            if not shown:
                print(f"the first instance drew nothing new after the second start; picture kept in "
                      f"{keep_shot(shot, 'first instance')}\n{game_output(first)}")
                return 1
        if close_and_wait(first, window) != 0:
            print("the first instance did not exit cleanly")
            return 1
    finally:
        if first.poll() is None:
            first.kill()
    print("second start refused; first instance unharmed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

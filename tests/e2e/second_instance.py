"""A second start while the game runs ends at once; the first keeps running."""
import sys
import time

from strova_e2e import close_and_wait, find_window, start_game


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    first, state = start_game(binary, data_folder)
    try:
        window = find_window(first)
        second, _ = start_game(binary, data_folder, state_home=state)
        status = second.wait(timeout=20)
        if status != 0:
            print(f"second start ended with status {status}")
            return 1
        time.sleep(0.5)
        if first.poll() is not None:
            print("the first instance ended too")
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

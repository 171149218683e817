"""The game opens its window on the demo data and exits with status 0 when the window is closed."""
import sys

from strova_e2e import close_window, find_window, start_game


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    try:
        window = find_window(game.pid)
        close_window(window)
        status = game.wait(timeout=30)
    finally:
        if game.poll() is None:
            game.kill()
    if status != 0:
        print(f"game ended with status {status}")
        return 1
    print("window opened and closed; exit status 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())

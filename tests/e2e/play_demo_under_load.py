"""The demo walk of play_demo.py on a machine with every core busy: two busy
processes per core run beside the game the whole time. The game must still
follow every click and end within 5 s of a single close of its window."""
import multiprocessing
import os
import sys

import play_demo


def spin():
    while True:
        pass


def main():
    spinners = [multiprocessing.Process(target=spin, daemon=True) for _ in range(2 * (os.cpu_count() or 1))]
    for spinner in spinners:
        spinner.start()
    try:
        return play_demo.main()
    finally:
        for spinner in spinners:
            spinner.terminate()


if __name__ == "__main__":
    sys.exit(main())

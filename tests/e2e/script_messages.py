"""STROVA_MESSAGES=1 shows the engine's messages: a script error in the game
script reaches standard error with its script and line."""
import os
import shutil
import sys
import tempfile
import time

from strova_e2e import close_and_wait, find_window, game_output, start_game


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    copy = os.path.join(tempfile.mkdtemp(prefix="strova-demo-"), "demo")
    shutil.copytree(data_folder, copy)
    script = os.path.join(copy, "data", "game.script")
    with open(script) as f:
        lines = f.read().splitlines()
    # A line with a command nobody knows, inside on_startup.
    at = next(i for i, line in enumerate(lines) if line.startswith("fun on_startup")) + 1
    lines.insert(at, "  no_such_command 1 2")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")

    game, _ = start_game(binary, copy)
    try:
        window = find_window(game)
        deadline = time.time() + 90
        while "Error in script" not in game_output(game, lines=400) and time.time() < deadline:
            time.sleep(0.5)
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    output = game_output(game, lines=400)
    # Scripts are named by their scene; the game script's is "game".
    expected = f"Error in script game, line {at + 1}: Unknown command \"no_such_command\""
    errors = [line for line in output.splitlines() if "Error in script" in line]
    if not any(expected in line for line in errors):
        print(f"no '{expected}' among the game's messages: {errors}\nit wrote:\n{output}")
        return 1
    if status != 0:
        print(f"game ended with status {status}")
        return 1
    print(f"the script error was shown: {errors[0]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

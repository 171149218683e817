"""A random player of the demo: it gets into the game with a profile of its
own, then clicks, drags, presses keys (End, Escape, the arrows, letters),
turns the wheel and resizes the window at random, closes the window after
a few dozen actions (the seed sets how many) and starts the game again on
the same state folder, until its time is up. A run is reproduced by its
seed (printed first); the machine's pace still moves where each action
lands in the game.

It fails when the game crashes or a sanitizer reports (the game's status or
its output), when a close does not end the game with status 0, and when a
start loses what the close before kept: every profile and save file left
at a close must still be there once the game has started again and
continued its profile, the game must not log that a profile or save could
not be read, and no file may be put aside as damaged.

Settings: STROVA_RANDOM_SECONDS (default 45) and STROVA_RANDOM_SEED
(default: from the clock). Run alone for longer:
    STROVA_RANDOM_SECONDS=1800 python3 tests/e2e/own_display.py /usr/bin/python3 \\
        tests/e2e/random_player.py build/sanitized/source/strova demo
"""
import os
import random
import subprocess
import sys
import time

from strova_e2e import close_and_wait, enter_game, game_output, start_game

KEYS = ["End", "Escape", "Left", "Right", "Up", "Down", "Return", "space", "BackSpace"] + list("aehimqsz")
SANITIZER_WORDS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "ThreadSanitizer")
# What the game logs when a profile or save it kept could not be read back
# (it then goes on in a fresh game or with its profiles cleared).
READ_FAILURE_WORDS = ("could not be read", "cannot be read", "is not a save container", "its backup is loaded",
                      "; it was moved to ")


def xdotool(*arguments):
    subprocess.run(["xdotool", *map(str, arguments)], check=True, timeout=30)


def window_size(window):
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                              capture_output=True, text=True, check=True, timeout=30).stdout
    size = dict(line.split("=") for line in geometry.split())
    return int(size["WIDTH"]), int(size["HEIGHT"])


def kept_files(folder):
    """The profiles list and the profiles' saves in the state folder (the
    folder "damaged" and the files being written aside): name -> size."""
    kept = {}
    for root, folders, names in os.walk(folder):
        folders[:] = [f for f in folders if f != "damaged"]
        for name in names:
            if name.startswith("profile") and not name.endswith(".temp"):
                path = os.path.join(root, name)
                try:
                    kept[os.path.relpath(path, folder)] = os.path.getsize(path)
                except FileNotFoundError:
                    pass  # a running game's save replaced it meanwhile
    return kept


def wait_for_profile_game(game, folder, started, timeout=30.0):
    """Waits until the game has gone on in the selected profile's game: its
    entry into the saved room saves that game. A player whose profile was
    deleted meets the profile screen instead, which saves nothing; the
    wait then ends at its bound, and play goes on there."""
    deadline = time.time() + timeout
    while time.time() < deadline and game.poll() is None:
        for root, folders, names in os.walk(folder):
            folders[:] = [f for f in folders if f != "damaged"]
            for name in names:
                try:
                    if name.startswith("profile_") and os.path.getmtime(os.path.join(root, name)) >= started:
                        return
                except FileNotFoundError:
                    pass  # replaced meanwhile: the next look finds its successor
        time.sleep(0.2)


class RandomPlayer:
    def __init__(self, binary, data_folder, seed, seconds):
        self.binary = binary
        self.data_folder = data_folder
        self.random = random.Random(seed)
        self.deadline = time.time() + seconds
        self.state_home = None
        self.log = []

    def note(self, what):
        self.log.append(what)
        del self.log[:-30]

    def point(self, window):
        width, height = window_size(window)
        return self.random.randrange(width), self.random.randrange(height)

    def act(self, game, window):
        """One random action; False when the game ended by itself (the
        menu's Quit)."""
        try:
            self.act_on(window)
        except subprocess.CalledProcessError:
            # The window goes while the game quits by its own menu: the
            # action failing then is no fault, a game still running is.
            game.wait(timeout=60)
            return False
        time.sleep(self.random.uniform(0.02, 0.4))
        return game.poll() is None

    def act_on(self, window):
        kind = self.random.choice(["click", "click", "click", "drag", "key", "key", "wheel", "resize", "move"])
        if kind in ("click", "move"):
            x, y = self.point(window)
            xdotool("mousemove", "--window", window, x, y)
            if kind == "click":
                xdotool("click", "--window", window, self.random.choice([1, 1, 1, 3]))
            self.note(f"{kind} {x} {y}")
        elif kind == "drag":
            (x, y), (to_x, to_y) = self.point(window), self.point(window)
            xdotool("mousemove", "--window", window, x, y)
            xdotool("mousedown", "--window", window, 1)
            for step in range(1, 5):
                xdotool("mousemove", "--window", window, x + (to_x - x) * step // 4, y + (to_y - y) * step // 4)
            xdotool("mouseup", "--window", window, 1)
            self.note(f"drag {x} {y} to {to_x} {to_y}")
        elif kind == "key":
            key = self.random.choice(KEYS)
            xdotool("key", "--window", window, key)
            self.note(f"key {key}")
        elif kind == "wheel":
            button = self.random.choice([4, 5])
            xdotool("click", "--window", window, button)
            self.note(f"wheel {button}")
        else:
            width, height = self.random.randrange(320, 1280), self.random.randrange(240, 1024)
            xdotool("windowsize", window, width, height)
            self.note(f"resize {width} {height}")

    def check_output(self, game):
        output = game_output(game, 1000000)
        for word in SANITIZER_WORDS:
            if word in output:
                raise AssertionError(f"the game reported '{word}':\n{output[max(0, output.index(word) - 200):][:12000]}")
        failures = [line for line in output.splitlines() if any(word in line for word in READ_FAILURE_WORDS)]
        if failures:
            raise AssertionError("the game could not read what it kept:\n" + "\n".join(failures))

    def session(self, first):
        """One start, some play, one close. Returns the files kept at the close."""
        started = time.time()
        game, self.state_home = start_game(self.binary, self.data_folder, self.state_home)
        folder = os.path.join(self.state_home, "Pellux", "LanternKeeper")
        try:
            kept_before = kept_files(folder)
            window = enter_game(game, wait_for_room=first)
            if not first:
                wait_for_profile_game(game, folder, started)
            # What the last close kept is all there once the game has started
            # again and continued the profile (saves may be written anew).
            now = kept_files(folder)
            lost = [name for name, size in kept_before.items() if size > 0 and not now.get(name)]
            if lost:
                raise AssertionError(f"the start lost {lost}; the folder holds {sorted(now)}")
            self.note("entered the game")
            # The seed sets how long each session plays, in actions: the
            # machine's pace only moves where they land.
            actions = self.random.randint(10, 50)
            ended_itself = False
            for _ in range(actions):
                if time.time() >= self.deadline:
                    break
                if not self.act(game, window):
                    ended_itself = True
                    break
            if ended_itself:
                status = game.wait(timeout=60)
                self.note("the game ended itself")
            else:
                status = close_and_wait(game, window, timeout=60)
                self.note("closed")
            self.check_output(game)
            if status != 0:
                raise AssertionError(f"the game ended with status {status}:\n{game_output(game, 80)}")
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
        if os.path.isdir(os.path.join(folder, "damaged")):
            raise AssertionError(f"files were put aside as damaged: {os.listdir(os.path.join(folder, 'damaged'))}")
        return kept_files(folder)

    def play(self):
        sessions = 0
        # At least one restart, whatever the time: the restart is the check.
        while sessions < 2 or time.time() < self.deadline:
            kept = self.session(first=sessions == 0)
            sessions += 1
            if sessions == 1 and not any(name.startswith("profile") for name in kept):
                raise AssertionError(f"no profile was kept after the first session: {sorted(kept)}")
        return sessions


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    seed = int(os.environ.get("STROVA_RANDOM_SEED", str(int(time.time() * 1000) % 1000000007)))
    seconds = float(os.environ.get("STROVA_RANDOM_SECONDS", "45"))
    print(f"random player: seed {seed} (STROVA_RANDOM_SEED={seed} repeats it), {seconds:.0f} s", flush=True)
    player = RandomPlayer(binary, data_folder, seed, seconds)
    try:
        sessions = player.play()
    except (AssertionError, TimeoutError, RuntimeError, subprocess.SubprocessError) as failure:
        print(f"seed {seed}: {failure}\nlast actions:\n  " + "\n  ".join(player.log))
        return 1
    print(f"seed {seed}: {sessions} sessions played, closed and started again; nothing lost")
    return 0


if __name__ == "__main__":
    sys.exit(main())

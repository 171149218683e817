"""Helpers for driving the real game binary under an X display."""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, error, protocol


def start_game(binary, data_folder, state_home=None, options="fullscreen=0\n", into_play=True):
    """Starts the game in its data folder with a private state folder.

    Xvfb has no window manager, so most tests play in a window (options);
    options=None keeps the player's defaults, full screen among them. The
    game shows its messages and log (STROVA_MESSAGES=1) in its output, which
    a failing test prints.

    A first start (no profiles list in the state folder) asks for a profile
    before anything is played: with into_play the profile "Anna" (profile 1)
    is named and continued (play_past_first_start), and the game is on its
    way into her game in the lantern room when this returns. Tests of what
    shows before play (the splash, the window) pass into_play=False."""
    env = dict(os.environ)
    env["XDG_DATA_HOME"] = state_home or tempfile.mkdtemp(prefix="strova-state-")
    env["STROVA_MESSAGES"] = "1"
    # Mesa's software rasterizer draws on the calling thread: its worker pool
    # was seen stuck at its own barrier on a loaded machine (the game's main
    # thread waiting in the driver for ever), and on a small machine its
    # threads only compete with the game's own.
    env.setdefault("LP_NUM_THREADS", "0")
    # The demo's state folder is Pellux/LanternKeeper.
    path = os.path.join(env["XDG_DATA_HOME"], "Pellux", "LanternKeeper", "options.cfg")
    if options is not None and not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(options)
    park_pointer()
    log = tempfile.NamedTemporaryFile(prefix="strova-output-", suffix=".txt", delete=False)
    game = subprocess.Popen([binary], cwd=data_folder, env=env, stdout=log, stderr=subprocess.STDOUT)
    game.output_path = log.name
    if into_play and is_first_start(env["XDG_DATA_HOME"]):
        try:
            play_past_first_start(game, find_window(game), env["XDG_DATA_HOME"])
        except BaseException:
            if game.poll() is None:
                game.kill()
            raise
    return game, env["XDG_DATA_HOME"]


def state_folder(state_home):
    """The demo's state folder (game.xml names it Pellux/LanternKeeper)."""
    return os.path.join(state_home, "Pellux", "LanternKeeper")


def is_first_start(state_home):
    """No profiles list yet (binary "profiles.sav" or the XML folder "profiles")."""
    folder = state_folder(state_home)
    return not any(os.path.exists(os.path.join(folder, name)) for name in ("profiles.sav", "profiles"))


def park_pointer():
    """Puts the pointer in the desktop's top left corner, which the centred
    window never covers. A game opens its window where the previous game of
    the test stood: a pointer left there on a door or button would light it
    up (its hover look), and the room would never show as at rest."""
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)


def game_output(game, lines=40):
    """The last lines the game wrote, without the sound library's complaints
    about a machine with no sound card."""
    try:
        with open(game.output_path, errors="replace") as f:
            text = [l for l in f.read().splitlines() if not l.startswith(("ALSA lib", "AL lib"))]
    except (AttributeError, OSError):
        return ""
    return "\n".join(text[-lines:])


def run_tool(command, timeout=30.0):
    """A helper program's output (its errors included), or why there is none."""
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
        return (done.stdout + done.stderr).strip()
    except subprocess.TimeoutExpired:
        return f"{command[0]} gave no answer within {timeout} s"
    except OSError as error:
        return f"{command[0]} cannot run: {error}"


def describe_game(game):
    """What a person needs when the game seems stuck: its windows as the X
    server sees them, and where each of its threads stands."""
    pid = str(game.pid)
    windows = run_tool(["xdotool", "search", "--pid", pid])
    states = "\n".join(run_tool(["xwininfo", "-id", w]) for w in windows.split() if w.isdigit())
    stacks = run_tool(["gdb", "-p", pid, "-batch", "-nx", "-ex", "thread apply all bt 12"], timeout=120.0)
    try:
        tops = "\n".join(f"  {w:#x} pid={p} class={c} viewable={v}" for w, p, c, v in top_level_windows())
    except Exception as failure:  # the listing is a diagnosis: it must not hide the stacks
        tops = f"  cannot list them: {failure}"
    return (f"the game wrote:\n{game_output(game)}\n-- its windows: {windows or 'none'}\n{states}\n"
            f"-- top-level windows of {os.environ.get('DISPLAY')}:\n{tops or '  none'}\n"
            f"-- its threads:\n{stacks}")


def top_level_windows():
    """(id, _NET_WM_PID or None, class, viewable) of each top-level window."""
    d = display.Display()
    try:
        pid_atom = d.intern_atom("_NET_WM_PID")
        found = []
        for window in d.screen().root.query_tree().children:
            try:
                pid = window.get_full_property(pid_atom, X.AnyPropertyType)
                wm_class = window.get_wm_class()
                viewable = window.get_attributes().map_state == X.IsViewable
            except error.BadWindow:  # gone while listed
                continue
            found.append((window.id, pid.value[0] if pid else None, wm_class[1] if wm_class else None, viewable))
        return found
    finally:
        d.close()


def find_window(game, timeout=90.0):
    """The X window id of the game's window, waiting until it is shown."""
    pid = game.pid
    deadline = time.time() + timeout
    while time.time() < deadline:
        if game.poll() is not None:
            raise RuntimeError(f"the game ended with status {game.returncode} before showing a window:\n"
                               f"{game_output(game)}")
        # A bound on each search: a stalled X server shows as such instead
        # of eating the whole wait in one call.
        try:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                                   capture_output=True, text=True, timeout=20.0)
            ids = found.stdout.split()
        except subprocess.TimeoutExpired:
            ids = []
        if ids:
            return int(ids[-1])
        # A test's game once showed its splash for a minute while no window
        # carried its process id; its window is then the one shown window of
        # the game's class that names no process at all.
        if time.time() > deadline - timeout + 15.0:
            try:
                windows = top_level_windows()
            except (error.DisplayError, error.ConnectionClosedError, OSError) as failure:
                raise RuntimeError(f"the X server refused a connection: {failure}; {describe_game(game)}")
            unnamed = [w for w, p, c, v in windows if c == "strova" and p is None and v]
            if len(unnamed) == 1:
                print(f"window {unnamed[0]:#x} of the game's class names no process: taken as process {pid}'s",
                      file=sys.stderr)
                return unnamed[0]
        time.sleep(0.2)
    raise TimeoutError(f"no window of process {pid} within {timeout} s; {describe_game(game)}")


def close_window(window_id):
    """Asks the window to close the way a window manager does (WM_DELETE_WINDOW)."""
    d = display.Display()
    window = d.create_resource_object("window", window_id)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    # A busy server may drop requests of a connection that closes before it
    # read them: wait until the event has been handled.
    d.sync()
    d.close()


def close_and_wait(game, window_id, timeout=30.0):
    """Closes the window once and waits for the game to end: one close must
    be enough, also on a loaded machine. The deadline only bounds a hang: the
    game saves as it quits, and a sanitizer build then checks for leaks, which
    on a busy machine takes seconds."""
    close_window(window_id)
    try:
        return game.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise TimeoutError(f"the game did not end within {timeout} s of one close of its window; "
                           f"{describe_game(game)}") from None


class WindowShot:
    """The window's pixels at one moment, read straight from the X server."""

    def __init__(self, window_id):
        d = display.Display()
        try:
            window = d.create_resource_object("window", window_id)
            geometry = window.get_geometry()
            self.width, self.height = geometry.width, geometry.height
            image = window.get_image(0, 0, self.width, self.height, X.ZPixmap, 0xFFFFFFFF)
            self._data = image.data
        finally:
            d.close()
        self._stride = len(self._data) // self.height

    def pixel(self, fx, fy):
        """The (r, g, b) at a fraction of the window's width and height."""
        x = min(self.width - 1, int(fx * self.width))
        y = min(self.height - 1, int(fy * self.height))
        offset = y * self._stride + x * 4  # 24-bit visuals store B, G, R, pad
        b, g, r = self._data[offset], self._data[offset + 1], self._data[offset + 2]
        return r, g, b

    def same_outside(self, other, boxes):
        """Whether two shots of one size show the same at every pixel outside
        the given boxes of window pixels (left, top, right, bottom; the right
        and bottom edges excluded)."""
        for y in range(self.height):
            row = y * self._stride
            start = 0
            for left, right in sorted((l, r) for l, t, r, b in boxes if t <= y < b):
                if self._data[row + start * 4:row + left * 4] != other._data[row + start * 4:row + left * 4]:
                    return False
                start = max(start, right)
            if self._data[row + start * 4:row + self.width * 4] != other._data[row + start * 4:row + self.width * 4]:
                return False
        return True

    def save_ppm(self, path):
        """Keeps the picture for a person to look at when a test fails."""
        with open(path, "wb") as f:
            f.write(f"P6 {self.width} {self.height} 255\n".encode())
            for y in range(self.height):
                row = self._data[y * self._stride:y * self._stride + self.width * 4]
                f.write(bytes(c for i in range(0, len(row), 4) for c in (row[i + 2], row[i + 1], row[i])))


def wait_for_shot(window_id, accept, timeout=90.0):
    """Takes pictures of the window until accept(shot) holds; returns the last
    picture and whether it was accepted."""
    deadline = time.time() + timeout
    shot = WindowShot(window_id)
    while not accept(shot) and time.time() < deadline:
        time.sleep(0.5)
        shot = WindowShot(window_id)
    return shot, accept(shot)


def shows_steadily(screen, probes, tolerance=30):
    """An accept for wait_for_shot: the probes (logical point, colour) match
    within the tolerance and hold still between two pictures, so a screen
    still fading in (where clicks are dropped) is not taken as shown."""
    last = {}

    def accept(shot):
        found = [screen.pixel(shot, *p) for p, _ in probes]
        steady = last.get("found") == found
        last["found"] = found
        return steady and all(all(abs(a - b) <= tolerance for a, b in zip(f, c)) for f, (_, c) in zip(found, probes))
    return accept


# The lantern room at rest (its door and its wall) and the HUD's menu button.
LANTERN_ROOM = [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))]
MENU_BUTTON = (130, 1340)


# The menu's panel at its full size: points on its gold frame, top, bottom,
# left and right. The panel grows and fades in as the menu opens, and the
# game drops clicks until it is open; the frame shows at these points in its
# own colour only once it is (a frame before, it is a few levels darker),
# hence no tolerance. The profile screen opens the same way.
MENU = [((1024, 226), (138, 106, 50)), ((1024, 1306), (138, 106, 50)), ((650, 768), (138, 106, 50)),
        ((1396, 768), (138, 106, 50))]
MENU_TOLERANCE = 0


# The profile screen's panel at its full size: points on its gold frame
# (see MENU), and its buttons.
PROFILE_SCREEN = [((1024, 48), (138, 106, 50)), ((1024, 1490), (138, 106, 50)), ((650, 768), (138, 106, 50)),
                  ((1396, 768), (138, 106, 50))]
NAME_ANNA = (1024, 348)
CREATE = (1024, 628)
PROFILE_1 = (1024, 768)
CONTINUE = (1024, 1328)
# The profile screen ticks the selected profile right of its button, writes
# a profile's name right of its button's middle, and puts a chosen name in
# its name field: these are the marks that show a click was taken.
TICK_X = 1334
NAME_LEFT, NAME_RIGHT = 1060, 1200
# Inside the name field's box; a name stands in its middle, the blinking
# caret right of it (in the middle while the field is empty).
FIELD_LEFT, FIELD_RIGHT, FIELD_TOP, FIELD_BOTTOM = 780, 1268, 212, 260
FIELD_MIDDLE = 1024


def is_brass(rgb):
    r, g, b = rgb
    return r > 180 and g > 130 and r - b > 70


def ticked(screen, y):
    """An accept: the profile screen's tick right of the button at height y,
    a gold tick on a dark disc; the tick crosses some of these points."""
    points = [(TICK_X + 12, y), (TICK_X - 12, y), (TICK_X, y - 12), (TICK_X, y + 12)]
    return lambda shot: any(is_brass(screen.pixel(shot, *p)) for p in points)


def named(screen, y):
    """An accept: a name written on the profile button at height y, light
    letters right of its middle, where an unnamed profile's button is bare."""
    points = [(x, y + dy) for x in range(NAME_LEFT, NAME_RIGHT, 2) for dy in range(-10, 12, 2)]
    return lambda shot: any(screen.pixel(shot, *p)[0] > 150 for p in points)


def name_left_edge(screen, shot):
    """The logical x of the name's leftmost light pixel in the field, or
    None while the field holds no text."""
    for x in range(FIELD_LEFT, FIELD_RIGHT, 2):
        if any(screen.pixel(shot, x, y)[0] > 150 for y in range(FIELD_TOP, FIELD_BOTTOM, 2)):
            return x
    return None


def name_in_field(screen):
    """An accept: the field holds a name, not just the caret of an empty
    field."""
    def accept(shot):
        edge = name_left_edge(screen, shot)
        return edge is not None and edge < FIELD_MIDDLE - 12
    return accept


def wait_or_fail(game, window, name, accept, timeout=60.0):
    shot, shown = wait_for_shot(window, accept, timeout)
    if not shown:
        raise AssertionError(f"the {name} never showed; picture kept in {keep_shot(shot, name)}\n"
                             f"{game_output(game)}")
    return shot


def play_past_first_start(game, window, state_home):
    """The first start's profile screen: the name Anna for profile 1,
    Create, Continue. Each click waits for the mark that shows the one
    before it taken. Returns once her game has come in: entering its first
    room saves it (binary "profile_Anna_se.sav" or the XML folder
    "profile_Anna_se"); the room may still be fading in."""
    screen = Screen(window)
    wait_or_fail(game, window, "profile screen of the first start",
                 shows_steadily(screen, PROFILE_SCREEN, MENU_TOLERANCE), 90.0)
    screen.click(*NAME_ANNA)
    wait_or_fail(game, window, "name Anna in the field", name_in_field(screen), 30.0)
    screen.click(*CREATE)
    wait_or_fail(game, window, "name of profile 1", named(screen, PROFILE_1[1]), 30.0)
    screen.click(*CONTINUE)
    save = os.path.join(state_folder(state_home), "profile_Anna_se")
    deadline = time.time() + 90.0
    while not (os.path.exists(save + ".sav") or os.path.isdir(save)):
        if time.time() > deadline or game.poll() is not None:
            raise AssertionError(f"Anna's game never came in after Continue (no save in {state_folder(state_home)}); "
                                 f"picture kept in {keep_shot(WindowShot(window), 'first start')}\n"
                                 f"{game_output(game)}")
        time.sleep(0.2)


def open_menu_in_lantern_room(window, screen, game=None):
    """Waits for the lantern room to show, opens the menu from the HUD and
    waits until it is open. A failure tells what the game wrote when the
    game is given."""
    def said():
        return f"\n{game_output(game)}" if game is not None else ""
    shot, shown = wait_for_shot(window, shows_steadily(screen, LANTERN_ROOM))
    if not shown:
        raise AssertionError(f"the lantern room never showed; picture kept in {keep_shot(shot, 'lantern room')}"
                             f"{said()}")
    screen.click(*MENU_BUTTON)
    shot, shown = wait_for_shot(window, shows_steadily(screen, MENU, MENU_TOLERANCE), 60.0)
    if not shown:
        raise AssertionError(f"the menu never opened; picture kept in {keep_shot(shot, 'menu')}{said()}")


class Screen:
    """Where the game's logical screen lies in its window: scaled to fit and
    centred (the player's default keeps the aspect ratio)."""

    def __init__(self, window_id, logical=(2048.0, 1536.0)):
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window_id)],
                                  capture_output=True, text=True, check=True).stdout
        size = dict(line.split("=") for line in geometry.split())
        self.window = window_id
        self.width, self.height = int(size["WIDTH"]), int(size["HEIGHT"])
        self.scale = min(self.width / logical[0], self.height / logical[1])
        self.left = (self.width - logical[0] * self.scale) / 2
        self.top = (self.height - logical[1] * self.scale) / 2

    def to_window(self, x, y):
        return int(self.left + x * self.scale), int(self.top + y * self.scale)

    def pixel(self, shot, x, y):
        """The colour the window shows at logical (x, y)."""
        px, py = self.to_window(x, y)
        return shot.pixel((px + 0.5) / shot.width, (py + 0.5) / shot.height)

    def move(self, x, y):
        """Moves the pointer to logical (x, y), where the game draws it."""
        px, py = self.to_window(x, y)
        subprocess.run(["xdotool", "mousemove", "--window", str(self.window), str(px), str(py)], check=True)

    def click(self, x, y):
        """A press and release at logical (x, y)."""
        px, py = self.to_window(x, y)
        subprocess.run(["xdotool", "mousemove", "--window", str(self.window), str(px), str(py)], check=True)
        time.sleep(0.3)  # the game sees the pointer arrive before the press
        subprocess.run(["xdotool", "mousedown", "--window", str(self.window), "1"], check=True)
        time.sleep(0.15)
        subprocess.run(["xdotool", "mouseup", "--window", str(self.window), "1"], check=True)


def keep_shot(shot, name):
    """Keeps a picture for a person to look at when a test fails; its path."""
    path = os.path.join(tempfile.gettempdir(), f"strova-{name.replace(' ', '-')}.ppm")
    shot.save_ppm(path)
    return path


def ending(failure, status, success):
    """The test's exit status, once it said why it failed or what it saw."""
    if failure:
        print(failure)
        return 1
    if status != 0:
        print(f"game ended with status {status}")
        return 1
    print(success)
    return 0


# The game draws its pointer's white arrow 8 units right of and 22 below
# where it points.
POINTER_ARROW = (8, 22)


def move_and_wait_for_pointer(window, screen, point, where, game=None):
    """Moves the pointer to logical point and waits until the game draws it
    there: the game has then handled all input sent before the move."""
    screen.move(*point)
    arrow = (point[0] + POINTER_ARROW[0], point[1] + POINTER_ARROW[1])
    shot, drawn = wait_for_shot(window, lambda s: min(screen.pixel(s, *arrow)) > 200, 30)
    if not drawn:
        output = f"\n{game_output(game)}" if game is not None else ""
        raise AssertionError(f"the pointer was never drawn {where}; picture kept in "
                             f"{keep_shot(shot, 'pointer')}{output}")


def enter_game(game, wait_for_room=True):
    """Brings a game started by start_game into play: start_game has named
    and continued profile 1 (Anna) at a first start, and a later start loads
    the selected profile's game by itself. Waits for the window and, with
    wait_for_room, until the game shows the lantern room at rest (a profile
    saved elsewhere continues elsewhere). Returns the window id."""
    window = find_window(game)
    if wait_for_room:
        wait_or_fail(game, window, "lantern room of the saving game",
                     shows_steadily(Screen(window), LANTERN_ROOM, 0), 90.0)
    return window

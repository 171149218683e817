"""Texts the HUD draws over the demo, and a key tapped once:

- In the lantern room the pointer over the lantern shows its tooltip: dark
  letters inside a parchment strip whose rounded cap reaches past the text's
  end; no letter hangs below the strip.
- One tap of Escape (pressed and released at once, so both reach the game
  within one tick) opens the game menu; one more tap closes it.
- In the boathouse the lantern's "0/2" counter in the scene's bar is drawn
  whole, above the screen's bottom edge.

Pictures of the window are compared with one taken before, so only what the
game drew anew is looked at."""
import os
import subprocess
import sys

from strova_e2e import (LANTERN_ROOM, Screen, close_and_wait, ending, find_window, keep_shot, move_and_wait_for_pointer,
                        shows_steadily, start_game, wait_for_shot)
from ho_chest import element_places

AWAY = (20, 300)
# The pointer over the lantern's glass; the tooltip's text starts 40 units
# right and 20 below it.
OVER_LANTERN = (860, 1000)
TEXT_OFFSET = (40, 20)
# The menu's gold frame, left of its buttons.
MENU = [((652, 800), (138, 106, 50))]
# The boathouse at rest: its wall and its oar.
BOATHOUSE_WALL = ((1000, 150), (58, 42, 28))
# A point on the menu's panel, left of its buttons.
ON_PANEL = (700, 250)
# Colours at rest match the probes this closely; a fade still under way
# (a stalled game may show the same frame twice) is further off.
AT_REST = 4


def setting(data_folder, key, default):
    with open(os.path.join(data_folder, "data", "game.cfg"), encoding="utf-8") as lines:
        for line in lines:
            name, _, value = line.strip().partition("=")
            if name == key:
                return float(value)
    return default


def differs(a, b, tolerance=40):
    return any(abs(x - y) > tolerance for x, y in zip(a, b))


def window_pixel(shot, x, y):
    offset = y * shot._stride + x * 4
    return shot._data[offset + 2], shot._data[offset + 1], shot._data[offset]


def check_tooltip(screen, before, after, plane_height):
    """Dark letters all inside the strip, and the strip's right end rounded."""
    x0, y0 = OVER_LANTERN[0] + TEXT_OFFSET[0], OVER_LANTERN[1] + TEXT_OFFSET[1]
    # The pointer lies left of x0, the strip's left cap under it.
    left, top = screen.to_window(x0, y0 - 60)
    right, bottom = screen.to_window(x0 + 500, y0 + plane_height + 60)
    plane_top = screen.to_window(x0, y0 - 5)[1]
    plane_bottom = screen.to_window(x0, y0 + plane_height + 5)[1]
    new = {(x, y) for y in range(top, bottom) for x in range(left, right)
           if differs(window_pixel(after, x, y), window_pixel(before, x, y))}
    ink = [(x, y) for x, y in new if sum(window_pixel(after, x, y)) < 200]
    if len(ink) < 20:
        return f"the tooltip shows no dark letters ({len(ink)} dark pixels)"
    outside = [p for p in ink if not plane_top - 1 <= p[1] <= plane_bottom + 1]
    if outside:
        return (f"{len(outside)} pixels of the tooltip's letters lie outside its strip (rows {plane_top} to "
                f"{plane_bottom}), the lowest at row {max(y for _, y in outside)}")

    def end_of(row):
        return max((x for x, y in new if y == row), default=left)
    middle = screen.to_window(x0, y0 + plane_height / 2)[1]
    rounding = (end_of(middle) - end_of(plane_top + 1)) / screen.scale
    # The cap's corner is rounded: its top row ends well before its middle.
    if rounding < 6:
        return f"the tooltip's strip has a square end (its top row ends {rounding:.0f} units before its middle)"
    return None


def check_counter(screen, shot, slot_x):
    """White digits beside the lantern's slot, whole and above the bottom edge."""
    left, top = screen.to_window(slot_x + 20, 1400)
    right, bottom = screen.to_window(slot_x + 150, 1536)
    rows = [y for y in range(top, bottom) for x in range(left, right) if min(window_pixel(shot, x, y)) > 225]
    if not rows:
        return "the boathouse's bar shows no counter beside the lantern"
    if max(rows) >= bottom - 2:
        return f"the lantern's counter is cut off by the screen's bottom edge (rows {min(rows)} to {max(rows)})"
    if (max(rows) - min(rows)) / screen.scale < 20:
        return f"the lantern's counter is only {(max(rows) - min(rows)) / screen.scale:.0f} units tall"
    return None


def counter_at_rest(screen, probes, slot_x):
    """An accept for wait_for_shot: the room at rest and the white digits
    beside the lantern's slot present and still between two pictures, so
    the bar's items have spread to their places."""
    left, top = screen.to_window(slot_x + 20, 1400)
    right, bottom = screen.to_window(slot_x + 150, 1536)
    room = shows_steadily(screen, probes, AT_REST)
    last = {}

    def accept(shot):
        white = [(x, y) for y in range(top, bottom) for x in range(left, right) if min(window_pixel(shot, x, y)) > 225]
        steady = last.get("white") == white
        last["white"] = white
        return room(shot) and steady and bool(white)
    return accept


def tap_escape(window):
    # No delay between the press and the release: both arrive together.
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=True)
    subprocess.run(["xdotool", "key", "--window", str(window), "--delay", "0", "Escape"], check=True)


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    scenes = os.path.join(data_folder, "data", "scenes")
    shore = element_places(os.path.join(scenes, "lighthouse_shore", "shore.scene"))
    house = element_places(os.path.join(scenes, "lighthouse_boathouse", "iho_boathouse.scene"))
    plane_height = setting(data_folder, "tooltip.plane.height", 22.0)
    # Three items centred in the bar's five slots of 200: the lantern first.
    lantern_slot_x = house["_iho_inventory_background"][0] - 500 + 200 + 100

    game, _ = start_game(binary, data_folder)
    failure, status = None, 0
    try:
        window = find_window(game)
        screen = Screen(window)

        def wait_for(name, probes, tolerance=30):
            shot, shown = wait_for_shot(window, shows_steadily(screen, probes, tolerance))
            if not shown:
                raise AssertionError(f"the {name} never showed; picture kept in {keep_shot(shot, name)}")
            return shot

        screen.move(*AWAY)
        # The picture compared with must show the room fully faded in.
        before = wait_for("lantern room at rest", LANTERN_ROOM, AT_REST)
        screen.move(*OVER_LANTERN)
        problems = []

        def tooltip_shown(shot):
            problems.append(check_tooltip(screen, before, shot, plane_height))
            return problems[-1] is None
        # The tooltip fades in over 25 ticks: a picture before its end is no failure.
        after, _ = wait_for_shot(window, tooltip_shown, timeout=30)
        problem = problems[-1]
        if problem:
            raise AssertionError(f"{problem}; pictures kept in {keep_shot(before, 'tooltip-before')} and "
                                 f"{keep_shot(after, 'tooltip')}")

        screen.move(*AWAY)
        wait_for("lantern room", LANTERN_ROOM)
        tap_escape(window)
        wait_for("menu after one tap of Escape", MENU)
        # Counted once: the menu does not close again by itself. The pointer
        # drawn where it was moved after the tap shows the game has handled
        # input sent after the tap's, and the menu still shows.
        move_and_wait_for_pointer(window, screen, ON_PANEL, "on the menu's panel")
        wait_for("menu after later input", MENU)
        tap_escape(window)
        # Each room is waited for at rest: a click while it fades in is dropped.
        wait_for("lantern room after the menu closed", LANTERN_ROOM, AT_REST)

        screen.click(420, 900)
        wait_for("stair landing", [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))], AT_REST)
        screen.click(1720, 860)
        wait_for("shore", [((1320, 1180), (123, 90, 58)), ((700, 300), (232, 154, 106))], AT_REST)
        screen.click(*shore["portal_iho_boathouse"])
        screen.move(*AWAY)
        wait_for("boathouse", [BOATHOUSE_WALL])
        shot, shown = wait_for_shot(window, counter_at_rest(screen, [BOATHOUSE_WALL], lantern_slot_x), 30)
        problem = None if shown else "the boathouse's bar never held a counter still beside the lantern"
        problem = problem or check_counter(screen, shot, lantern_slot_x)
        if problem:
            raise AssertionError(f"{problem}; picture kept in {keep_shot(shot, 'boathouse-counter')}")
        status = close_and_wait(game, window)
    except AssertionError as error:
        failure = str(error)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "the lantern's tooltip held its letters inside its capped strip, one tap of "
                  "Escape opened the menu and one closed it, the boathouse's counter showed whole; exit status 0")


if __name__ == "__main__":
    sys.exit(main())

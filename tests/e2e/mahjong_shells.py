"""The demo's shell board is playable with the mouse: from the lantern room
the player goes down the stairs to the shore and opens the shell box, and
the board lays out its tiles on the table. The leftmost tile face on the
screen is always free (a tile to its left, or one on it, would lie further
left, as each layer is drawn 14 units left of the one below), so a click on
it selects it and the selection frame shows around its face. Faces are
ivory, darker on lower layers. Before that, the board's Hint button rings
a tile of a free pair with the HUD's pale hint ring; the click on a tile
takes the ring away. Back closes the board; closing the window ends the
game cleanly.

The table is 960 x 976 units centred on (1024, 800) of the 2048 x 1536
logical screen; the frame is gold."""
import os
import sys
import tempfile

from strova_e2e import (Screen, close_and_wait, find_window, game_output, keep_shot, shows_steadily, start_game,
                        wait_for_shot)

IVORY = (244, 236, 216)
GOLD = (255, 216, 74)
TABLE_TOP, TABLE_BOTTOM = 330, 1270


def near(rgb, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


PLACES = {
    "lantern room": [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))],
    "stair landing": [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))],
    "shore": [((1320, 1180), (123, 90, 58)), ((700, 300), (232, 154, 106))],
}


def face_colour(rgb):
    """Ivory, as drawn at any layer's shade (lower layers are darker)."""
    r, g, b = rgb
    return r >= 150 and abs(g - r * IVORY[1] / IVORY[0]) <= 10 and abs(b - r * IVORY[2] / IVORY[0]) <= 12


def is_ring(rgb):
    """The ring's pale yellow over anything on the board. The selection
    frame's gold is as red and green but far less blue, so a frame drawn
    where the ring was is not taken for the ring."""
    r, g, b = rgb
    return r > 215 and g > 200 and 125 <= b < 190 and r - b > 60


def ring_set(screen, shot):
    return {(x, y) for x in range(560, 1490, 8) for y in range(TABLE_TOP, TABLE_BOTTOM, 8)
            if is_ring(screen.pixel(shot, x, y))}


def ring_points(screen, shot):
    return len(ring_set(screen, shot))


def ring_gone(screen, shot, ring):
    """At most a fifth of the points the ring added still show its colour
    (an inner corner of the selection frame, blended with a face, may lie
    on one)."""
    return sum(1 for x, y in ring if is_ring(screen.pixel(shot, x, y))) * 5 <= len(ring)


def leftmost_face(screen, shot):
    """The first face point of the leftmost column of face pixels, or None."""
    for x in range(560, 1490, 4):
        for y in range(TABLE_TOP, TABLE_BOTTOM, 4):
            if face_colour(screen.pixel(shot, x, y)):
                return x, y
    return None


def board_still(screen):
    """An accept for wait_for_shot: the board shows a tile face, and its
    leftmost face point and that point's colour hold still between two
    pictures, so the board has faded in and takes clicks."""
    last = {}

    def accept(shot):
        face = leftmost_face(screen, shot)
        found = (face, screen.pixel(shot, *face) if face is not None else None)
        steady = last.get("found") == found
        last["found"] = found
        return face is not None and steady
    return accept


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    failure = None
    try:
        window = find_window(game)
        screen = Screen(window)
        for place, click_at in [("lantern room", None), ("stair landing", (420, 900)), ("shore", (1720, 860))]:
            if click_at is not None:
                screen.click(*click_at)
            # Steadily: a place still fading in drops the click that follows.
            shot, shown = wait_for_shot(window, shows_steadily(screen, PLACES[place], 40))
            if not shown:
                failure = f"the {place} never showed; picture kept in {keep_shot(shot, 'mahjong ' + place)}"
                break
        face = None
        if failure is None:
            screen.click(910, 1215)
            shot, shown = wait_for_shot(window, board_still(screen), 60.0)
            face = leftmost_face(screen, shot) if shown else None
            if face is None:
                path = os.path.join(tempfile.gettempdir(), "strova-mahjong-board.ppm")
                shot.save_ppm(path)
                failure = f"the shell board laid out no tiles; picture kept in {path}"
        if failure is None:
            before = ring_set(screen, shot)
            screen.click(1780, 1260)
            shot, shown = wait_for_shot(window, lambda s: ring_points(screen, s) >= len(before) + 5, 20.0)
            ring = ring_set(screen, shot) - before
            if not shown:
                path = os.path.join(tempfile.gettempdir(), "strova-mahjong-hint.ppm")
                shot.save_ppm(path)
                failure = f"the board's Hint button showed no hint ring; picture kept in {path}"
        if failure is None:
            point = (face[0] + 20, face[1] + 20)
            screen.click(*point)
            # The frame's left side runs along the face's left edge.
            edge = (face[0] + 2, face[1] + 20)
            shot, shown = wait_for_shot(
                window, lambda s: any(near(screen.pixel(s, edge[0] + dx, edge[1]), GOLD, 50) for dx in range(-6, 7, 2)))
            if not shown:
                path = os.path.join(tempfile.gettempdir(), "strova-mahjong-selection.ppm")
                shot.save_ppm(path)
                failure = f"no selection frame at {edge} after a click on {point}; picture kept in {path}"
        if failure is None:
            # The ring marked a tile until this click.
            shot, shown = wait_for_shot(window, lambda s: ring_gone(screen, s, ring), 20.0)
            if not shown:
                path = os.path.join(tempfile.gettempdir(), "strova-mahjong-ring-kept.ppm")
                shot.save_ppm(path)
                failure = f"the hint ring stayed on the board after a click on a tile; picture kept in {path}"
        if failure is None:
            screen.click(1780, 1380)
            shot, shown = wait_for_shot(window, shows_steadily(screen, PLACES["shore"], 40))
            if not shown:
                failure = "Back did not close the shell board"
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    output = game_output(game, lines=400)
    errors = [line for line in output.splitlines() if "Error in script" in line]
    if failure is None and errors:
        failure = f"script errors: {errors}"
    if failure:
        print(f"{failure}\nthe game wrote:\n{output}")
        return 1
    if status != 0:
        print(f"game ended with status {status}")
        return 1
    print("opened the shell board, asked it for a hint, selected its leftmost tile (the ring went) and closed it "
          "again; exit status 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())

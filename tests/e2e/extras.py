"""The demo's extras play with the mouse: the lantern room's Credits plate
opens the credits roll over the night sky, with no HUD over it, which rolls
to its end and goes back to the lantern room by itself; the Guide plate
opens the strategy guide on its contents page, again without the HUD; its
last contents line (the thirteenth, the sea chest) opens its chapter's page
with the chest's screenshot, another line the shore's page with the shore's,
the Contents plate leads back, Next shows the first page with the lantern
room's screenshot, and Back returns; closing the window ends the game
cleanly."""
import os
import sys
import tempfile

from strova_e2e import Screen, close_and_wait, ending, find_window, shows_steadily, start_game, wait_for_shot

LANTERN_ROOM = [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))]
# The night sky left of the rolling lines, and where the HUD's menu and hint
# buttons sit over a location.
CREDITS = [((80, 760), (20, 31, 68)), ((1960, 1000), (23, 35, 74)), ((130, 1340), (25, 38, 80)),
           ((1916, 1340), (25, 38, 80))]
# The parchment beside the paging plates and under the HUD's menu button; no
# screenshot on the contents page.
GUIDE_CONTENTS = [((1950, 1200), (239, 227, 194)), ((1346, 350), (239, 227, 194)), ((130, 1340), (239, 227, 194))]
# The contents lines, from the first, are 38 units apart.
CONTENTS_LINE_Y = [317 + 38 * n for n in range(13)]
# The sea chest's page: the chest's planks in its screenshot.
GUIDE_CHEST_PAGE = [((1950, 1200), (239, 227, 194)), ((1600, 500), (123, 90, 58)), ((1220, 650), (123, 90, 58))]
# The shore's page: the sea in its screenshot.
GUIDE_SHORE_PAGE = [((1950, 1200), (239, 227, 194)), ((1346, 500), (20, 60, 110))]
# The first page: the lantern room's wall and door in the screenshot at the
# right (the landing's wall, a lighter blue grey, fails the door's probe).
GUIDE_FIRST_PAGE = [((1950, 1200), (239, 227, 194)), ((1346, 350), (47, 50, 58)), ((1220, 470), (94, 65, 40))]



def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    failure = None
    try:
        window = find_window(game)
        screen = Screen(window)

        def shows(probes):
            return shows_steadily(screen, probes)

        steps = [
            ("lantern room", LANTERN_ROOM, None, 90.0),
            ("credits", CREDITS, (1880, 250), 30.0),
            # The roll ends by itself: the lantern room comes back.
            ("lantern room after the credits", LANTERN_ROOM, None, 120.0),
            ("guide contents", GUIDE_CONTENTS, (1880, 370), 30.0),
            # "13. The sea chest", the last contents line.
            ("guide sea chest page", GUIDE_CHEST_PAGE, (1024, CONTENTS_LINE_Y[12]), 30.0),
            ("guide contents after the chest", GUIDE_CONTENTS, (620, 1290), 30.0),
            # "4. The shore".
            ("guide shore page", GUIDE_SHORE_PAGE, (1024, CONTENTS_LINE_Y[3]), 30.0),
            ("guide contents again", GUIDE_CONTENTS, (620, 1290), 30.0),
            ("guide first page", GUIDE_FIRST_PAGE, (940, 1290), 30.0),
            ("lantern room after the guide", LANTERN_ROOM, (1860, 150), 30.0),
        ]
        for name, probes, click, timeout in steps:
            if click is not None:
                screen.click(*click)
            shot, shown = wait_for_shot(window, shows(probes), timeout=timeout)
            if not shown:
                path = os.path.join(tempfile.gettempdir(), f"strova-{name.replace(' ', '-')}.ppm")
                shot.save_ppm(path)
                found = {p: screen.pixel(shot, *p) for p, _ in probes}
                failure = f"the {name} never showed: {found}; picture kept in {path}"
                break
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "rolled the credits to their end, opened the sea chest's and the shore's "
                                   "chapters from the guide's contents, paged and came back; exit status 0")


if __name__ == "__main__":
    sys.exit(main())

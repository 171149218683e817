"""A game continued on the shore is the shore as it was left. Anna (named at
the first start) goes down to the shore and clicks the starfish: it leaps up
the beach and its landing calls the crab out below the boat. On the profile
screen Tom is created (and selected), Anna selected again and continued:
she is still on the shore with the starfish where it landed; Tom is then
deleted and Anna continued again, with the same. The window is closed (the
quit saves her game there). The next start brings back the shore with the
starfish where it landed and the crab out, and without the script error of
the seal's callbacks (they need the seal's skeleton, which the shore's
pictures bring when it is entered)."""
import shutil
import sys
import tempfile

from profile_games import MENU_BACK, NAME_TOM, PROFILE_2, YES, ProfilePlayer
from save_continue import STAIR_DOOR, STAIR_LANDING, near
from strova_e2e import (CONTINUE, MENU, MENU_TOLERANCE, PROFILE_1, WindowShot, close_and_wait, ending, find_window,
                        game_output, shows_steadily, start_game)

SHORE = [((1320, 1180), (123, 90, 58)), ((700, 300), (232, 154, 106))]
SHORE_PORTAL = (1720, 860)
# The starfish bobs here in the surf; it lands up the beach, and the crab
# it calls walks out to the right of the boat.
STARFISH = (1760, 1390)
STARFISH_LANDED = (1500, 1440)
CRAB_OUT = (1660, 1330)
# Points the crab covers at the end of its walk, and the sand either side.
CRAB_WALK_END = [(1500, 1330), (1580, 1330), CRAB_OUT, (1740, 1330), (1820, 1330)]
SPINE_ERROR = "Spine element not ready"
DELETE = (1024, 1048)
# A room's colours at rest match its probes this closely; a fade still under
# way is further off, even in two like pictures of a stalled game.
AT_REST = 4


def is_starfish(rgb):
    r, g, b = rgb
    return r > 200 and 100 < g < 180 and b < 130


def at_rest(player, probes):
    """The room fully faded in and still: it takes clicks."""
    return shows_steadily(player.screen, probes, AT_REST)


def holds_still(player, points):
    """The colours at the points are the same in two pictures in a row."""
    last = {}

    def accept(shot):
        found = [player.screen.pixel(shot, *p) for p in points]
        steady = last.get("found") == found
        last["found"] = found
        return steady
    return accept


def start(binary, demo, state_home):
    game, _ = start_game(binary, demo, state_home)
    return ProfilePlayer(game, find_window(game))


def end(player, what):
    status = close_and_wait(player.game, player.window)
    if status != 0:
        raise AssertionError(f"{what}: the game ended with status {status}")


def continue_on_shore(player, after):
    """Continue with Anna selected: her game goes on as it is, so the screen
    closes back to the menu it was opened from, and the menu's Back shows
    her shore with the starfish where it landed."""
    player.screen.click(*CONTINUE)
    player.wait(f"menu after Continue {after}", shows_steadily(player.screen, MENU, MENU_TOLERANCE), 30)
    player.screen.click(*MENU_BACK)
    player.wait(f"shore after Continue {after}", at_rest(player, SHORE), 30)
    if not is_starfish(player.screen.pixel(player.shot, *STARFISH_LANDED)):
        raise AssertionError(f"the starfish is not where it landed after Continue {after}\n"
                             f"{game_output(player.game)}")


def play(binary, demo, state_home):
    player = start(binary, demo, state_home)
    player.wait_for_fresh_room("Anna")
    player.screen.click(*STAIR_DOOR)
    player.wait("stair landing at rest", at_rest(player, STAIR_LANDING))
    player.screen.click(*SHORE_PORTAL)
    player.wait("shore at rest", at_rest(player, SHORE))
    sand = player.screen.pixel(WindowShot(player.window), *CRAB_OUT)
    player.screen.click(*STARFISH)
    player.wait("starfish landed", lambda s: is_starfish(player.screen.pixel(s, *STARFISH_LANDED)), 30)
    player.wait("crab out", lambda s: not near(player.screen.pixel(s, *CRAB_OUT), sand, 20), 30)
    # The quit saves the crab where its walk ended.
    player.wait("crab at the end of its walk", holds_still(player, CRAB_WALK_END), 30)

    # Another profile made and deleted leaves Anna's game in play as it is.
    player.open_profiles()
    player.choose_name(NAME_TOM, "Tom")
    player.create(PROFILE_2, 2)
    player.select_profile(PROFILE_1, 1)
    continue_on_shore(player, "after Tom was created")
    player.open_profiles()
    player.select_profile(PROFILE_2, 2)
    player.ask(DELETE, "Delete")
    player.screen.click(*YES)
    player.wait("Tom deleted", lambda s: not player.named(PROFILE_2[1])(s), 30)
    player.select_profile(PROFILE_1, 1)
    continue_on_shore(player, "after Tom was deleted")
    end(player, "the run on the shore")

    player = start(binary, demo, state_home)
    player.wait("shore at the next start", player.shows(SHORE))
    player.wait("starfish where it landed after continue",
                lambda s: is_starfish(player.screen.pixel(s, *STARFISH_LANDED)), 30)
    shot = WindowShot(player.window)
    if is_starfish(player.screen.pixel(shot, *STARFISH)):
        raise AssertionError(f"the starfish bobs in its first place after continue\n{game_output(player.game)}")
    if near(player.screen.pixel(shot, *CRAB_OUT), sand, 20):
        raise AssertionError(f"the crab is not out after continue\n{game_output(player.game)}")
    end(player, "the run continued on the shore")
    if SPINE_ERROR in game_output(player.game, 400):
        raise AssertionError(f"the seal's callbacks failed after continue:\n{game_output(player.game)}")


def main():
    binary, demo = sys.argv[1], sys.argv[2]
    state_home = tempfile.mkdtemp(prefix="strova-state-shore-")
    failure = None
    try:
        play(binary, demo, state_home)
    except AssertionError as error:
        failure = str(error)
    finally:
        shutil.rmtree(state_home, ignore_errors=True)
    return ending(failure, 0, "continued on the shore with the starfish where it landed, the crab out and the seal's "
                  "callbacks in place; exit status 0")


if __name__ == "__main__":
    sys.exit(main())

// The mahjong scene: the board's lifetime, the reset native and the hint.
#include "MiniGames/HoSceneMahjong.h"

#include "Core/HoNameTable.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoMessages.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoRetired.h"
#include "Gameplay/HoSceneHo.h"
#include "MiniGames/HoMahjongBoard.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Kit/Base/KSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Rebuilds the board of the scene whose script calls it, with the level its
// `call` gives, read in that script (where the call was compiled). A call
// from a scene that is no mahjong scene resets nothing and is told, once
// per calling line.
void nativeReset(void*, HoScriptCommand* command)
{
    HoScriptContext* caller = HoScriptFunction::nativeCaller;
    if (caller == nullptr)
        return;
    auto* scene = dynamic_cast<HoSceneMahjong*>(caller->scene);
    if (scene == nullptr) {
        if (command != nullptr && !command->firstRunFault(0))
            return;
        const char* sceneName = caller->scene != nullptr && caller->scene->name != nullptr ? caller->scene->name : "";
        caller->reportErrorAt(command, (std::string("e_mahjong_reset: the scene ") + sceneName +
                                        " is no mahjong scene; no board is reset")
                                           .c_str());
        return;
    }
    int level = 0;
    HoScriptParameter* slot = command != nullptr ? command->parameter(1) : nullptr;
    EValue* value = slot != nullptr && !slot->isNone() ? caller->read(slot) : nullptr;
    if (value != nullptr && value->isNumber() && std::isfinite(value->number))
        level = static_cast<int>(std::clamp(value->number, -1.0e6f, 1.0e6f));
    scene->rebuildBoard(level);
}

} // namespace

HoSceneMahjong::~HoSceneMahjong()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    // Deleted only with its content: the board goes at once, unswept.
    delete board;
}

void HoSceneMahjong::forEachBoardPiece(const std::function<void(ESceneElement&)>& f)
{
    if (board != nullptr && !board->retired)
        board->forEachPieceElement(f);
}

void HoSceneMahjong::dropBoard()
{
    HoMahjongBoard* going = board;
    board = nullptr;
    if (going == nullptr)
        return;
    going->retire();
    // Once the content's teardown has emptied its limbo (a board still open
    // as the game ends goes as its scene gives back its pictures), nothing
    // frees the limbo again before the scenes are deleted: the board goes
    // now, while its scene is still there.
    HoRetiredObjects* limbo = content != nullptr ? content->openLimbo() : nullptr;
    if (limbo == nullptr) {
        delete going;
        return;
    }
    HoGoing gone;
    going->unlinkInto(gone);
    content->sweepReferencesInto(gone);
    limbo->retire(going);
}

void HoSceneMahjong::dropGameState() { dropBoard(); }

void HoSceneMahjong::visitBoardReferences(HoReferenceVisitor& visitor)
{
    if (board != nullptr && !board->retired)
        board->visitReferences(visitor);
}

void HoSceneMahjong::tick()
{
    ++boardWalks_;
    HoScene::tick();
    if (board != nullptr)
        board->tick();
    --boardWalks_;
    applyPendingRebuild();
    dropBoardOutOfPlay();
}

void HoSceneMahjong::dropBoardOutOfPlay()
{
    if (board == nullptr || !board->retired || boardWalks_ > 0)
        return;
    const std::string message = "Mahjong board of scene '" + std::string(name != nullptr ? name : "?") +
                                "': its table, selection or a tile template went; the board leaves play until "
                                "the scene is entered or reset again";
    if (!HoMessages::report(message.c_str()))
        KSystem::log("%s", message.c_str());
    dropBoard();
}

void HoSceneMahjong::setup()
{
    HoScene::setup();
    if (EValue* gameplay = variables.findValue(internName("is_gameplay"), true))
        gameplay->setNumber(1.0f);
    if (script != nullptr) {
        if (HoScriptFunction* reset = script->getFunction("e_mahjong_reset")) {
            reset->native = nativeReset;
            reset->nativeUser = this;
        }
    }
}

void HoSceneMahjong::unloadResources()
{
    dropBoard();
    HoScene::unloadResources();
}

void HoSceneMahjong::clear()
{
    dropBoard();
    HoScene::clear();
}

void HoSceneMahjong::onEnter()
{
    HoScene::onEnter();
    rebuildBoard(0);
}

void HoSceneMahjong::onOpen()
{
    HoScene::onOpen();
    rebuildBoard(0);
}

void HoSceneMahjong::onEntered() { activateBoard(); }
void HoSceneMahjong::onOpened() { activateBoard(); }

void HoSceneMahjong::activateBoard()
{
    if (board != nullptr)
        board->active = true;
}

// A board is always made anew: nothing to save or restore.
bool HoSceneMahjong::serializeBinary(HoSaveStream&) { return true; }
bool HoSceneMahjong::serializeXml(HoXmlArchive&) { return true; }

void HoSceneMahjong::rebuildBoard(int level)
{
    if (boardWalks_ > 0) {
        rebuildPending_ = true;
        pendingLevel_ = level;
        // The board at work learns from the count that it is to be replaced.
        if (content != nullptr)
            content->countRetirement();
        return;
    }
    const bool given = level != 0;
    if (!given) {
        HoSceneHo* ho = content != nullptr ? dynamic_cast<HoSceneHo*>(content->mainScene()) : nullptr;
        level = ho != nullptr ? ho->countItemsToFind() : 12;
    }
    dropBoard();
    board = new HoMahjongBoard(this);
    const long long tiles = level == 0 ? 10LL : 6LL * level;
    board->generateLayout(static_cast<int>(std::clamp<long long>(tiles, -HoMahjongBoard::kMaxTiles - 1LL,
                                                                 HoMahjongBoard::kMaxTiles + 1LL)),
                          3);
    board->assignTypes(5, level);
    board->placeAll();
    if (given)
        board->active = true;
}

void HoSceneMahjong::applyPendingRebuild()
{
    if (!rebuildPending_ || boardWalks_ > 0)
        return;
    rebuildPending_ = false;
    rebuildBoard(pendingLevel_);
}

bool HoSceneMahjong::findCustomHint()
{
    EFigure* tiles[2] = {};
    if (board == nullptr || !board->inPlay() || !board->findFreePair(tiles[0], tiles[1]))
        return false;
    // The normal templates stand in as markers over the pair; a board with
    // one normal template marks the first tile only. They are read again
    // after each marker's tick, which may run a script (an effect's end)
    // that takes the board away.
    HoMahjongBoard* hinted = board;
    auto markerOf = [hinted](int i) -> ESceneElement* {
        return i < hinted->normalTemplates.count ? hinted->normalTemplates[i].get() : nullptr;
    };
    HoCallOut out(content);
    for (int i = 0; i < 2; ++i) {
        ESceneElement* marker = markerOf(i);
        if (marker == nullptr)
            continue;
        const ESceneElementTransform& t = tiles[i]->transform;
        const float w = t.w.numberOr(0.0f);
        const float h = t.h.numberOr(0.0f);
        marker->x.setNumber(t.absX.numberOr(0.0f) - board->xOffset + w * 0.5f);
        marker->y.setNumber(t.absY.numberOr(0.0f) - board->yOffset + h * 0.5f);
        marker->width = w;
        marker->height = h;
        marker->visible = false;
        marker->changed = true;
        marker->tick();
        marker->update();
        if (out.changed() && (board != hinted || !hinted->inPlay()))
            return false;
    }
    ESceneElement* markers[2] = {markerOf(0), markerOf(1)};
    if (markers[0] == nullptr)
        return false;
    // The hint answer names as its second element the one used on the
    // first: the second marker, so that both tiles of the pair are shown.
    // The first counts as a use target for this request only (the scene's
    // next update clears the mark), and hidden it takes no pointer.
    if (markers[1] != nullptr) {
        markers[1]->usePartner = markers[0];
        markers[0]->useTarget = true;
    }
    if (content != nullptr)
        content->addHintCandidate(markers[0]);
    return true;
}

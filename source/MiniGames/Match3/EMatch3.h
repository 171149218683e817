// NSMatch3::EMatch3: the scene of the table match-3 game, made when the
// templates list names "NSMatch3::EMatch3" for a scene. Every element named
// "match3" or "match3_*" becomes a board (ETable.h), "figure_NN" elements are
// the figure templates, "selected_figure" and "hint_figure" the markers. The
// boards' layouts come from "<folder>/<scene>.m3bin" (ELevelSet.h), or from
// the built-in level. Scripts see the boards as the scene property "table"
// and stop their game logic with "disable_logic". Nothing is saved.
#pragma once

#include "Core/HoKept.h"
#include "MiniGames/Match3/ELevelSet.h"
#include "SceneObjects/HoScene.h"

#include <memory>
#include <vector>

class ESceneGroup;

namespace NSMatch3 {

class ETable;

class EMatch3 : public HoScene {
public:
    explicit EMatch3(HoContent* owningContent);
    ~EMatch3() override;

    void tick() override;
    EValue* getProperty(const char* propertyName) override;
    void visitScriptValues(HoReferenceVisitor& visitor) override;
    void loadSceneFile(const char* sceneFolder, const char* sceneName) override;
    void setup() override;
    void onContentStartup() override;
    void loadResources() override;
    void unloadResources() override;
    void draw(float alpha, ESceneGroup* group, bool withCamera) override;
    void collectPreloadResources(EArray<const char*>& names) override;
    // A scene loaded again rebuilds its boards; the old ones go first.
    void clear() override;
    // A rebuild by `goto_clean` drops the boards while the old elements and
    // script are still listed.
    void dropGameState() override;
    // Shows every reference the live boards keep (Gameplay/HoReferenceHolders.h).
    void visitBoardReferences(HoReferenceVisitor& visitor) override;
    // Every figure of every live board.
    void forEachBoardPiece(const std::function<void(ESceneElement&)>& f) override;

    bool logicDisabled() const { return disableLogic.isNumber() && disableLogic.number >= 0.01f; }
    // Drops the boards (their elements keep their own pictures): each is
    // retired, swept out of every holder and handed to the content's limbo,
    // as its update may be on the stack (an event's handler rebuilt or
    // unloaded the scene).
    void dropBoards();
    // Gives board i level record i and starts it. A spawn handler of a
    // level start may rebuild or unload the scene: the boards it dropped get
    // no more, and the rebuilt ones get their levels at the next tick.
    void applyLevels();

    std::vector<std::unique_ptr<ETable>> boards;
    EValueArray boardValues;
    EValue table;
    std::vector<HoKept<ESceneElement>> templates;
    HoKept<ESceneElement> selectionTemplate;
    HoKept<ESceneElement> hintTemplate;
    // Shared with a level start under way, which reads its records while a
    // handler may drop the boards.
    std::shared_ptr<ELevelSet> levels;
    EValue disableLogic = EValue::makeNumber(0.0f);
    bool levelsApplied = false;

private:
    // Counts the drops of the boards: a level start that sees it change
    // stops.
    unsigned boardDrops_ = 0;
};

} // namespace NSMatch3

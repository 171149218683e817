#include "MiniGames/Match3/EMatch3.h"

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoRetired.h"
#include "MiniGames/HoShownPicture.h"
#include "MiniGames/Match3/ETable.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticle.h"
#include "Script/HoCommandTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace NSMatch3 {

EMatch3::EMatch3(HoContent* owningContent) : HoScene(owningContent)
{
    liveobjects::madeWhole(this);
    // Scripts hold the board list (#scene.table): the lifetime check knows it.
    liveobjects::made(&boardValues, sizeof(boardValues), typeid(boardValues).name());
    table.setArray(&boardValues);
    registerMatch3Script();
}

EMatch3::~EMatch3()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    // A scene is deleted only with its content, after the other scenes'
    // scripts and pools may have gone: the boards go at once, unswept. The
    // figures' emitters, then the boards with their figures, go each in one
    // walk over the kept references, not in one walk an object.
    std::vector<HoParticleSystemInstance*> emitters;
    forEachBoardPiece([&emitters](ESceneElement& figure) { figure.takeParticleEmitters(emitters); });
    if (content != nullptr && !emitters.empty())
        content->particlePools().recycleInstances(emitters);
    keptrefs::InSweptFree swept;
    HoGoing gone;
    for (auto& board : boards) {
        board->retire();
        board->addTo(gone);
    }
    gone.forEachRange([&swept](const void* begin, std::size_t bytes) { swept.add(begin, bytes); });
    swept.sweepAndStart();
    boards.clear();
    liveobjects::freed(&boardValues);
}

void EMatch3::dropBoards()
{
    std::vector<std::unique_ptr<ETable>> going;
    going.swap(boards);
    ++boardDrops_;
    boardValues.clear();
    templates.clear();
    selectionTemplate = nullptr;
    hintTemplate = nullptr;
    levels.reset();
    levelsApplied = false;
    for (auto& board : going)
        board->retire();
    if (content == nullptr || going.empty())
        return;
    // A copy of a board's element (a clone in another scene) showed the
    // board's picture, which goes with the board.
    for (auto& board : going)
        stopShowingPicture(*content, &board->renderer);
    HoGoing gone;
    for (auto& board : going) {
        board->addTo(gone);
        board->markDead();
    }
    content->sweepReferencesInto(gone);
    for (auto& board : going)
        content->retiredObjects().retire(std::move(board));
}

void EMatch3::dropGameState() { dropBoards(); }

void EMatch3::visitBoardReferences(HoReferenceVisitor& visitor)
{
    for (auto& board : boards) {
        if (!board->retired)
            board->visitReferences(visitor);
    }
}

void EMatch3::forEachBoardPiece(const std::function<void(ESceneElement&)>& f)
{
    for (const auto& board : boards) {
        if (board != nullptr && !board->retired)
            board->forEachFigure(f);
    }
}

void EMatch3::clear()
{
    dropBoards();
    HoScene::clear();
}

void EMatch3::tick()
{
    HoScene::tick();
    // A scene loaded after its content started (lazily, or again) missed the
    // start-up step: its levels come at its first tick, after its scripts
    // were initialised.
    if (!levelsApplied && levels != nullptr && content != nullptr && content->started())
        applyLevels();
    // The boards of now: a handler may rebuild the scene, whose old boards
    // then wait, retired, in the content's limbo until the frame is over.
    std::vector<ETable*> walked;
    for (auto& board : boards)
        walked.push_back(board.get());
    for (ETable* board : walked) {
        if (!board->retired && board->element->visible && levelsApplied)
            board->update();
    }
}

EValue* EMatch3::getProperty(const char* propertyName)
{
    const char* const kTable = internName("table");
    const char* const kDisableLogic = internName("disable_logic");
    if (propertyName == kTable)
        return &table;
    if (propertyName == kDisableLogic)
        return &disableLogic;
    return HoScene::getProperty(propertyName);
}

void EMatch3::visitScriptValues(HoReferenceVisitor& visitor)
{
    visitValue(visitor, "a scene's built-in value", table);
    visitValue(visitor, "a scene's built-in value", disableLogic);
    HoScene::visitScriptValues(visitor);
}

void EMatch3::loadSceneFile(const char* sceneFolder, const char* sceneName)
{
    HoScene::loadSceneFile(sceneFolder, sceneName);
}

void EMatch3::setup()
{
    HoScene::setup();
    // A second setup (the scene loaded again) starts from fresh boards.
    dropBoards();
    selectionTemplate = findElement(internName("selected_figure"));
    hintTemplate = findElement(internName("hint_figure"));
    if (ESceneElement* main = findElement(internName("match3")))
        boards.push_back(std::make_unique<ETable>(main, this, &templates));
    templates.assign(kPrototypeCount, HoKept<ESceneElement>());
    for (ESceneElement* element : elements()) {
        const char* elementName = element->name != nullptr ? element->name : "";
        if (std::strncmp(elementName, "match3_", 7) == 0) {
            boards.push_back(std::make_unique<ETable>(element, this, &templates));
        } else if (std::strncmp(elementName, "figure_", 7) == 0) {
            if (!element->index.isNumber())
                continue;
            const float slot = element->index.number;
            // "figure_x" has no two-digit suffix: its index is 0 but its name
            // names no slot.
            const size_t length = std::strlen(elementName);
            const bool suffixed = length >= 4 && elementName[length - 3] == '_' &&
                                  std::isdigit(static_cast<unsigned char>(elementName[length - 2])) &&
                                  std::isdigit(static_cast<unsigned char>(elementName[length - 1]));
            if (!suffixed || slot < 0 || slot > 29)
                continue;
            templates[static_cast<size_t>(slot)] = element;
        }
    }
    std::stable_sort(boards.begin(), boards.end(), [](const auto& left, const auto& right) {
        return left->element->index.numberOr(0.0f) < right->element->index.numberOr(0.0f);
    });
    for (auto& board : boards) {
        EValue* value = newValues(1);
        value->setFunction(board.get());
        boardValues.add(value);
    }
    table.setArray(&boardValues);

    levels = std::shared_ptr<ELevelSet>(loadMatch3Levels(folder, name));
    const EInfoTable* fill = nullptr;
    if (levels != nullptr && !levels->records.empty())
        fill = levels->records.back().get();
    if (levels == nullptr)
        levels = std::make_shared<ELevelSet>();
    if (fill == nullptr)
        fill = &defaultMatch3Level();
    const EInfoTable fillCopy = *fill;
    while (levels->records.size() < boards.size())
        levels->records.push_back(std::make_unique<EInfoTable>(fillCopy));
    for (auto& board : boards)
        board->bind();
}

void EMatch3::applyLevels()
{
    const std::shared_ptr<ELevelSet> reading = levels;
    std::vector<ETable*> starting;
    for (auto& board : boards)
        starting.push_back(board.get());
    const unsigned drops = boardDrops_;
    for (size_t i = 0; i < starting.size() && boardDrops_ == drops; ++i) {
        starting[i]->loadLevel(*reading->records[i]);
        if (boardDrops_ == drops)
            starting[i]->start();
    }
    if (boardDrops_ == drops)
        levelsApplied = true;
}

void EMatch3::onContentStartup()
{
    HoScene::onContentStartup();
    // A load or a rebuild once the content runs leaves the levels to the
    // scene's first tick (see tick), as at any time after the start-up.
    if (!levelsApplied && levels != nullptr && (content == nullptr || !content->started()))
        applyLevels();
}

void EMatch3::loadResources() { HoScene::loadResources(); }
void EMatch3::unloadResources() { HoScene::unloadResources(); }
void EMatch3::draw(float alpha, ESceneGroup* group, bool withCamera) { HoScene::draw(alpha, group, withCamera); }

void EMatch3::collectPreloadResources(EArray<const char*>& names)
{
    char path[260];
    std::snprintf(path, sizeof path, "%s/%s.m3bin", folder != nullptr ? folder : "", name != nullptr ? name : "");
    const char* interned = internName(path);
    bool present = false;
    for (int i = 0; i < names.count; ++i)
        present = present || names.at(i) == interned;
    if (!present)
        names.add(interned);
    HoScene::collectPreloadResources(names);
}

} // namespace NSMatch3

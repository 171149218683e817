// NSMatch3::ETable: one table match-3 board, made for a scene element named
// "match3" or "match3_*". It owns its cells, figures and effects, draws
// through a renderer that takes the place of the element's picture, and is a
// script function: scripts find it in the scene's "table" array, read its
// properties, pass it to the match-3 commands and receive it first in every
// board event ("e_m3_on_*"; the answer comes back in "#e_m3_return").
//
// Files: ETable.cpp (construction, level, update, events, input, swaps),
// ETableRules.cpp (drop frame, lines, falling, moves, hint, reshuffle),
// EField.cpp, EFigure.cpp, EEffects.cpp.
#pragma once

#include "Core/HoKept.h"
#include "MiniGames/Match3/EFigure.h"
#include "SceneObjects/HoRenderable.h"
#include "Script/HoScriptFunction.h"

#include <deque>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class HoGoing;
class HoReferenceVisitor;

namespace NSMatch3 {

class EMatch3;

class ETable : public EElement, public HoScriptFunction {
public:
    // The board's picture: the element's previous picture, then the figures.
    class ERenderer : public HoSceneImage {
    public:
        explicit ERenderer(ETable* owner) : table(owner) {}
        // The board's picture keeps its own frame: the element draws the
        // part of the picture it names, not the first texel stretched.
        void getFrameRect(int32_t time, float rect[4]) override;
        bool getLoopTime(int32_t time, int32_t& loopTime) override;
        void acquireTextures() override;
        void releaseTextures() override;
        void collectTextures(EArray<const char*>& names) override;
        void draw(ESceneElement* element, float alpha, const float source[8], const float destination[8]) override;
        ETable* table;
        // The element's own picture, drawn under the figures.
        HoKept<HoRenderable> previous;
    };

    struct EDetachedFigure {
        EFigure* figure;
        uint32_t since;
    };

    struct Move {
        EField* cell;
        EField* neighbour;
        int length;
        int direction;
    };

    ETable(ESceneElement* element, EMatch3* owner, std::vector<HoKept<ESceneElement>>* templateSlots);
    ~ETable() override;

    // Script properties.
    EValue* getProperty(const char* internedName) override;

    void bind() override;
    void update() override;
    void start() override;
    void render(float alpha) override;
    void loadLevel(const EInfoTable& record);
    void clear();

    EFigure* newFigure(int prototype);
    EFigure* placeFigure(EField* cell, int prototype);
    void releaseFigure(EFigure* figure);
    EFigure* takeFigure();  // a blank figure from the free list or the pool
    void freeFigure(EFigure* figure);
    EField* cellAt(int column, int row);
    EField* neighbour(const EField* cell, int lateral, int along);

    // Events. Letters: T board, F figure, A array, d number, & reference.
    struct EventArgument {
        EFigure* figure = nullptr;
        EValueArray* array = nullptr;
        float number = 0;
        EValue* reference = nullptr;
    };
    bool fireEvent(HoScriptFunction* function, const char* signature, std::initializer_list<EventArgument> arguments);
    bool onSpawn(EFigure* figure, EValue* reference);
    // A temporary array of the figures of cells; back to the recycler at the
    // next update unless a script variable keeps it.
    EValueArray* figureArray(const std::vector<EField*>& cells);
    EValueArray* figureArray(const std::vector<EFigure*>& figures);

    // Input and swaps.
    void input();
    void click(EField* cell);
    void dropSelection();
    void trySelect(EField* cell);
    void dragSelected(EField* cell, int direction);
    void trySwap(EField* a, EField* b);
    // When both swap cells arrived; true when the figures must move back.
    bool resolveSwap(EField* a, EField* b);
    void detach(EFigure* figure, EValue* sleepValue);
    void emptyBoard();

    // Rules (ETableRules.cpp).
    static void sideSigns(int side, int& tx, int& ty);
    int dropFrameDirection(int screenDirection) const;
    EField* firstCell();
    EField* lastCell();
    bool canReceive(const EField* cell) const;
    bool canSwap(const EField* cell) const;
    bool isFallSource(const EField* cell) const;
    bool takesPartInLines(const EField* cell) const;
    bool findLine(EField* cell, std::vector<EField*>& list, EField* partner, bool ignoreStates);
    void fallPass();
    bool canStillArrive(EField* cell);
    void findMoves();
    void updateHint();
    void reshuffle();
    bool hasActiveDownstream(EField* cell);

    float hintTime() const;
    float arrowTime() const;

    uint32_t updateCounter = 0;
    ESceneElement* element;
    EField* selectedCell = nullptr;
    EFigure* selectedFigure = nullptr;
    std::vector<EField*> cleared;
    int columns = 0, rows = 0;
    EValue columnsCount, rowsCount, dropSide;
    int currentSide = 2;
    std::vector<std::unique_ptr<EField>> cells;
    EFigure* prototypes[kPrototypeCount] = {};
    std::vector<EFigure*> live;
    std::deque<EFigure> pool;
    EFigure* freeList = nullptr;
    EValue dropSpeed;
    std::vector<EField*> arrived;
    // Input.
    float pressX = 0, pressY = 0;
    bool held = false;
    bool wasDown = false;
    EField* pressed = nullptr;
    EField* hovered = nullptr;
    EField* lastReported = nullptr;
    float hoverFactor = 1.0f;
    EValue disableInput;
    std::vector<HoKept<ESceneElement>>* templates;  // the scene's figure templates
    std::vector<EDetachedFigure> detached;
    ERenderer renderer;
    EFigure* selectionFigure = nullptr;
    EFigure* hintFigure = nullptr;
    EFigure* patternFigure = nullptr;
    EMatch3* scene;
    int idleCounter = 0;
    EValue hintTimeValue, hintDuration, arrowTimeValue, requiredDistance;
    bool started = false;
    std::vector<Move> moves;
    // Swap lines predicted for the two cells of the swap running now.
    bool memoOn = true;  // the "can still arrive" memo; off only to measure it

    struct Events {
        HoKept<HoScriptFunction> dragIn, dragInFigure, mouseUp, select, diselect, drag, drop, dropToBorder, spawn,
            mix, match, idleReset, arrowNeeded;
    } events;
    HoKept<EValue> returnValue;
    // Set by retire: the board calls no more events and its element has its
    // own picture back; it is freed once its update is over.
    bool retired = false;
    // The scene drops the board while its update may be on the stack (an
    // event's handler rebuilt or unloaded the scene). Its element gets its
    // own picture back.
    void retire();

    // --- Lifetimes (Gameplay/HoReferenceHolders.h) ---
    // Shows every reference the board keeps to visitor (its event functions
    // and return slot are kept references): the lists `get_figures` made and
    // their values, the values of its event arrays and of its properties (a
    // script may put anything there), and its element.
    void visitReferences(HoReferenceVisitor& visitor);
    // Adds what goes with the board to going: the board, its figures, its
    // event arrays and their values.
    void addTo(HoGoing& going) const;
    // Marks the board, its figures and its event arrays dead for the
    // lifetime check (it waits in the content's limbo).
    void markDead() const;

    // A list for `get_figures` to fill and put into target: the list target
    // already holds when this board made it and no other value holds it too
    // (so a script asking every tick reuses one list), else one the board
    // made that nothing held at the last look, else a new one from the game
    // script's pools, which the board then knows. values: every value the
    // list has had, for it to take again. Whether a list is held anywhere
    // is looked for over every script value of the content, only when lists
    // went out since the last look: by the first call after a tick of the
    // content or an update of the board, and by a call that finds
    // kFigureListsBetweenLooks lists out, so calls in one tick take at most
    // that many lists more than the script keeps. A look serves every board
    // of the content, so a tick costs one look, not one per board.
    //
    // A list and its values live in one script's pools: as either goes, the
    // board forgets the list (its references drop it).
    class FigureList {
    public:
        explicit FigureList(EValueArray* made);
        FigureList(const FigureList&) = delete;
        FigureList& operator=(const FigureList&) = delete;
        EValueArray* list() const { return array.get(); }
        // The list's index-th value: one it had, else a new one from owner's
        // pools (null when they give none).
        EValue* value(std::size_t index, HoScriptContext* owner);

        HoKept<EValueArray> array;  // null once forgotten
        // Every value the list has had. A deque: a reference keeps the drop
        // set on it only where it was made, and no value moves as more come.
        std::deque<HoKept<EValue>> values;
        bool free = false;  // held by no value at the last look, handed out to none since

    private:
        void forget();
        void forgetArray() { array.clear(); }
    };
    FigureList* figureList(HoScriptContext* owner, EValue* target);
    static constexpr int kFigureListsBetweenLooks = 8;
    // The looks over every script value of the content the board made.
    uint64_t valueWalks = 0;
    // Takes the result of a look: the board's lists in neither held nor
    // alsoHeld are free, and none went out since.
    void takeLook(const std::unordered_set<const void*>& held, const EValueArray* alsoHeld);
    // Every figure the board made (drawn, markers, prototypes, free ones).
    void forEachFigure(const std::function<void(ESceneElement&)>& f);

private:
    // Every value of a variable of the board's scene and of the game scene
    // (the variables that may keep one of the board's arrays), or of every
    // scene.
    void forEachVariableValue(const std::function<void(EValue*)>& visit, bool everyScene = false) const;
    bool isTemporary(const EValueArray* array) const;
    void recycleTemporaries();
    void copyTransform();
    EValue* recycledValue();
    // Event arrays handed out in this update, and the values in them.
    std::vector<EValueArray*> temporaries_;
    std::vector<std::unique_ptr<EValueArray>> arrays_;
    std::vector<EValueArray*> freeArrays_;
    std::deque<EValue> values_;
    std::vector<EValue*> freeValues_;
    std::vector<EValue*> usedValues_;
    // The lists `get_figures` made, in the game script's pools.
    std::vector<std::unique_ptr<FigureList>> figureLists_;
    int figureListsOut_ = 0;  // handed out since the last look
    // When the last look was: the content's tick and the board's update
    // (a board whose scene does not tick, or a content not ticked), plus one.
    uint64_t figureListsLook_ = 0;
    uint64_t figureListsStamp() const;
    // Marks every list that no value holds free (target's own list counted
    // as not held by target).
    void lookForHeldFigureLists(EValue* target);
    // Memo of canStillArrive for one fall pass: 0 unknown, 1 no, 2 yes.
    std::vector<uint8_t> memo_;
};

} // namespace NSMatch3

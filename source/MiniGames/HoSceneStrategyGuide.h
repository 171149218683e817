// HoSceneStrategyGuide: the walkthrough shown a page at a time, made when
// the templates list names "HoSceneStrategyGuide" for a scene.
//
// The guide is read from "data/strategy_guide/guide.xml": chapters of pages,
// each page a list of steps and up to five screenshots from
// "data/strategy_guide/screens/", and a contents page listing the chapters.
// "#e_limit_guide_steps" and "#e_limit_guide_imgs" limit how much of it is
// kept (a trial version shows the first part only). Nine elements of the
// scene file give the look ("sg_title", "sg_text", "sg_toc_title",
// "sg_toc_text", "sg_image_01" to "sg_image_05"); scripts page with the
// natives "e_sg_next_page", "e_sg_prev_page", "e_sg_goto_toc" and
// "e_sg_goto_page" and read "#e_sg_chapter_current_page" and
// "#e_sg_chapter_total_pages". Screenshots hold their textures only while
// the scene is shown, and every acquisition is matched by one release. A
// guide rebuilt while shown (`goto_clean`) shows its page again at once.
#pragma once

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "SceneObjects/HoScene.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class ESceneGroup;
class HoRenderable;

struct StrategyGuidePage {
    std::vector<const char*> images;  // interned file names below the screens folder
    std::vector<const char*> steps;   // interned
};

struct StrategyGuideChapter {
    const char* title = nullptr;  // interned
    std::vector<StrategyGuidePage*> pages;
};

// The guide as read: chapters and the contents chapter, from pools that
// free their records all together, when the guide is read again or goes.
struct StrategyGuideContent {
    // Replaces the whole guide (its records included) with the chapters and
    // the contents of a guide.xml text, keeping at most stepLimit steps and
    // imageLimit screenshots (below 1: no limit); a text without a "toc" has
    // no contents. A text that does not parse is reported (path names it)
    // and leaves the guide empty.
    void read(const char* path, const char* data, size_t size, int stepLimit, int imageLimit);
    // Cuts the chapters read to stepLimit steps and imageLimit screenshots
    // (below 1: no limit); the contents then list the chapters kept.
    void applyLimits(int stepLimit, int imageLimit);

    std::deque<StrategyGuideChapter> chapterPool;
    std::deque<StrategyGuidePage> pagePool;
    std::vector<StrategyGuideChapter*> chapters;
    StrategyGuideChapter* contents = nullptr;
    int32_t contentsLinesShown = 0;
};

class HoSceneStrategyGuide : public HoScene {
public:
    static constexpr int kImageSlots = 5;

    explicit HoSceneStrategyGuide(HoContent* owningContent) : HoScene(owningContent) { liveobjects::madeWhole(this); }
    ~HoSceneStrategyGuide() override;

    void loadLayout() override;
    void setup() override;
    void onContentStartup() override;
    void loadResources() override;
    void unloadResources() override;
    bool update() override;
    void onEnter() override;
    void onLeave() override;
    void onOpen() override;
    void onClosed() override;
    // Give back the screenshots' textures and forget the elements and
    // images of the layout being dropped (an unload, a rebuild).
    void clear() override;
    void dropGameState() override;

    // Draws one group of the scene with the camera applied (target: the
    // picture drawn into, null for the screen).
    virtual void drawGroup(HoRenderable* target, ESceneGroup* group);

    // Reads the guide again, the limits applied while reading; false (and no
    // guide) when the file cannot be read.
    bool readGuide();
    // Enters every screenshot into data/textures.cfg as a file texture; the
    // list is written back only when an entry was added or changed.
    void registerScreens();

    // Paging, as the natives do it.
    void nextPage();
    void prevPage();
    void gotoContents();
    void gotoPage(int chapter, int page);
    void showPage();

    const StrategyGuideContent& guide() const { return guide_; }
    const std::vector<StrategyGuideChapter*>& chapters() const { return guide_.chapters; }
    const StrategyGuideChapter* contents() const { return guide_.contents; }
    int contentsLinesShown() const { return guide_.contentsLinesShown; }
    const std::vector<ESceneElement*>& contentsLines() const { return contentsLines_; }
    int currentChapter() const { return currentChapter_; }
    int currentPage() const { return currentPage_; }
    bool ready() const { return ready_; }
    ESceneElement* imageElement(int i) const { return i >= 0 && i < kImageSlots ? images_[i] : nullptr; }

private:
    void buildContentsLines();
    void loadScreens();
    void releaseScreens();
    void attachScreens();
    void detachScreens();
    void forgetLayoutParts();
    int limitVariable(const char* variableName);

    StrategyGuideContent guide_;
    HoKept<ESceneElement> title_;
    HoKept<ESceneElement> text_;
    HoKept<ESceneElement> contentsTitle_;
    HoKept<ESceneElement> contentsText_;
    bool ready_ = false;
    std::vector<ESceneElement*> contentsLines_;
    HoKept<ESceneElement> images_[kImageSlots];
    HoSceneImage* screens_[kImageSlots] = {};
    int heldScreens_ = 0;  // screens_ 0 .. heldScreens_ - 1 hold acquired textures
    bool shown_ = false;   // entered or opened, and not yet left or closed
    int32_t currentChapter_ = -1;
    int32_t currentPage_ = 0;
    std::string pageText_;
};

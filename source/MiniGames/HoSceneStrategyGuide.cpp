// The strategy guide: reading and limiting guide.xml, registering its
// screenshots, the contents lines, paging and the screenshots' textures.
#include "MiniGames/HoSceneStrategyGuide.h"
#include "Core/HoKept.h"

#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceFile.h"
#include "Core/HoXmlText.h"
#include "Core/HoScreenMetrics.h"
#include "Game/Strova.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KTrueText.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"

#include <pugixml.hpp>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns the guide's XML into chapters, pages and steps, and shows one page at a time in a fixed
// set of scene elements. loadLayout reads the text and makes one line element per contents entry;
// setup looks up the named elements and hooks the script functions. Paging changes currentChapter_
// and currentPage_ and ends in showPage, which brings both into range and has loadScreens fetch
// the page's pictures; chapter -1 stands for the contents page. The pictures belong to screens_
// and are lent to the elements while the guide is shown, and heldScreens_ tells releaseScreens how
// many slots to give back.
constexpr const char* kGuidePath = "data/strategy_guide/guide.xml";
constexpr const char* kScreensFolder = "data/strategy_guide/screens/";
constexpr size_t kMaxPathLength = 259;

void report(const std::string& message)
{
    if (!HoMessages::report(message.c_str()))
        KSystem::log("%s", message.c_str());
}

// Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3. Null, a value that is no number, NaN and
// infinity all give 0, which the limits take as "no limit" and gotoPage as the first chapter or
// page.
int truncatedNumber(const EValue* value)
{
    if (value == nullptr || !value->isNumber() || !std::isfinite(value->number))
        return 0;
    // 2147483520 is the largest float below 2^31. Clamping to 2147483647 would round up to 2^31 as
    // a float, and converting that to int is undefined.
    return static_cast<int>(std::fmax(-2147483648.0f, std::fmin(value->number, 2147483520.0f)));
}

// Reads and parses guide.xml; false when it cannot be read.
bool loadGuideDocument(pugi::xml_document& document)
{
    HoResourceFile file;
    if (!file.readWholeFile(kGuidePath))
        return false;
    // A text that does not parse was reported when the guide was read.
    if (!document.load_buffer(file.data(), static_cast<size_t>(file.size())))
        document.reset();
    return true;
}

// The screenshot path of a name, or empty (reported) when it is too long.
std::string screenPath(const char* name)
{
    std::string path = std::string(kScreensFolder) + name;
    // The folder takes 28 characters, so a name of 231 gives exactly 259 and passes, while one of
    // 232 is refused.
    if (path.size() > kMaxPathLength) {
        report("Strategy guide: the screenshot path " + path + " is longer than 259 characters; it is not shown");
        return {};
    }
    return path;
}

// The pointer is the one setup stores in nativeUser next to each native, so it has to be a
// HoSceneStrategyGuide and nothing else.
HoSceneStrategyGuide* guideOf(void* user) { return static_cast<HoSceneStrategyGuide*>(user); }

void cmdSgNextPage(void* user, HoScriptCommand*) { guideOf(user)->nextPage(); }
void cmdSgPrevPage(void* user, HoScriptCommand*) { guideOf(user)->prevPage(); }
void cmdSgGotoToc(void* user, HoScriptCommand*) { guideOf(user)->gotoContents(); }

void cmdSgGotoPage(void* user, HoScriptCommand* command)
{
    HoSceneStrategyGuide* guide = guideOf(user);
    // The numbers were compiled in the calling script and are read there
    // (the guide's own script when native code calls).
    HoScriptContext* caller =
        HoScriptFunction::nativeCaller != nullptr ? HoScriptFunction::nativeCaller : guide->script;
    // A parameter that is missing or none stays 0, so a call without numbers opens the first page
    // of the first chapter. Both numbers count from 0.
    int numbers[2] = {0, 0};
    for (int i = 0; i < 2 && command != nullptr && caller != nullptr; ++i) {
        HoScriptParameter* slot = command->parameter(i + 1);
        if (slot != nullptr && !slot->isNone())
            numbers[i] = truncatedNumber(caller->read(slot));
    }
    guide->gotoPage(numbers[0], numbers[1]);
}

} // namespace

HoSceneStrategyGuide::~HoSceneStrategyGuide()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    // Textures still held are given back here, while screens_ still refers to the pictures.
    releaseScreens();
}

bool HoSceneStrategyGuide::update() { return HoScene::update(); }

void HoSceneStrategyGuide::drawGroup(HoRenderable*, ESceneGroup* group) { HoScene::draw(1.0f, group, true); }

// Gives 0 when there is no script or no such variable. Both read and applyLimits treat 0 and below
// as unlimited.
int HoSceneStrategyGuide::limitVariable(const char* variableName)
{
    HoScriptVariable* variable = script != nullptr ? script->getVariable(variableName) : nullptr;
    return truncatedNumber(variable != nullptr ? variable->value.get() : nullptr);
}

// Builds the records in the pools and lists only those worth showing. Each listed page has at
// least one step and each listed chapter at least one page; showPage and the paging methods index
// and clamp on that promise. The limits count over the whole guide, not per page.
void StrategyGuideContent::read(const char* path, const char* data, size_t size, int stepLimit, int imageLimit)
{
    // A new reading replaces the whole guide: the records of the last one
    // go, and a file without contents leaves none.
    *this = StrategyGuideContent();
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_buffer(data, size);
    if (!parsed) {
        report(std::string("Strategy guide ") + path + ", line " +
               std::to_string(xmlLineOfOffset(data, size, parsed.offset)) + ": " + parsed.description() +
               "; the guide is empty");
        return;
    }
    pugi::xml_node root = document.child("xml");
    if (!root)
        return;

    // -1 means unlimited: the counters go down only while above 0, so -1 never reaches the 0 that
    // stops the loops. With a limit of 5 and pages of 3, 4 and 2 steps, the pages keep 3, 2 and
    // none, and the third is left out.
    int stepsLeft = stepLimit < 1 ? -1 : stepLimit;
    int imagesLeft = imageLimit < 1 ? -1 : imageLimit;
    for (pugi::xml_node node = root.child("guide").child("chapter"); node; node = node.next_sibling()) {
        // The lists keep plain pointers to the pool's records, so the pool's container must not
        // move its records as it grows.
        StrategyGuideChapter* chapter = &chapterPool.emplace_back();
        chapter->title = internName(xmlElementText(node.child("h2")));
        for (pugi::xml_node pageNode = node.child("page"); pageNode; pageNode = pageNode.next_sibling()) {
            StrategyGuidePage* page = &pagePool.emplace_back();
            for (pugi::xml_node item = pageNode.child("ul").child("li"); item && stepsLeft != 0;
                 item = item.next_sibling("li")) {
                page->steps.push_back(internName(xmlElementText(item)));
                if (stepsLeft > 0)
                    --stepsLeft;
            }
            // A page without steps goes with its screenshots.
            if (page->steps.empty())
                continue;
            // Images are counted after the empty-page check, so a page that is left out uses up
            // nothing of the image limit.
            for (pugi::xml_node image = pageNode.child("img"); image && imagesLeft != 0;
                 image = image.next_sibling("img")) {
                page->images.push_back(internName(image.attribute("src").as_string("")));
                if (imagesLeft > 0)
                    --imagesLeft;
            }
            chapter->pages.push_back(page);
        }
        // A chapter left without pages, through the step limit or its own content, is not listed.
        // Its index is not kept either: the next chapter kept takes it.
        if (!chapter->pages.empty())
            chapters.push_back(chapter);
    }

    // Comes after the chapters because their number caps the contents lines: ten entries with
    // three chapters kept give three lines. The contents chapter gets its one page even when it
    // has no entries, so pages[0] exists whenever contents is set.
    if (pugi::xml_node toc = root.child("toc")) {
        StrategyGuideChapter* chapter = &chapterPool.emplace_back();
        chapter->title = internName(xmlElementText(toc.child("h2")));
        StrategyGuidePage* page = &pagePool.emplace_back();
        for (pugi::xml_node item = toc.child("ul").child("li"); item && page->steps.size() < chapters.size();
             item = item.next_sibling("li"))
            page->steps.push_back(internName(xmlElementText(item)));
        chapter->pages.push_back(page);
        contents = chapter;
        contentsLinesShown = static_cast<int>(page->steps.size());
    }
}

// Replaces the guide with what the file holds now, under the limits the script has at this moment.
// A file that cannot be read empties the guide and gives false; one that does not parse also
// leaves it empty but gives true.
bool HoSceneStrategyGuide::readGuide()
{
    HoResourceFile file;
    if (!file.readWholeFile(kGuidePath)) {
        guide_ = StrategyGuideContent();
        return false;
    }
    guide_.read(kGuidePath, file.data(), static_cast<size_t>(file.size()), limitVariable("#e_limit_guide_steps"),
                limitVariable("#e_limit_guide_imgs"));
    return true;
}

// Cuts a guide already read. It only shortens the lists, so a higher limit brings nothing back
// until the guide is read again.
void StrategyGuideContent::applyLimits(int stepLimit, int imageLimit)
{
    if (stepLimit > 0) {
        int counted = 0;
        for (size_t c = 0; c < chapters.size() && counted < stepLimit; ++c) {
            StrategyGuideChapter* chapter = chapters[c];
            for (size_t p = 0; p < chapter->pages.size() && counted < stepLimit; ++p) {
                StrategyGuidePage* page = chapter->pages[p];
                // At least 1 here, as the loops stop once the limit is reached, so the last page
                // kept has a step. With a limit of 5 and pages of 3 and 4 steps, the second page
                // has room for 2: it is cut to 2, and later pages and chapters go.
                const int room = stepLimit - counted;
                if (static_cast<int>(page->steps.size()) >= room) {
                    // The step that reaches the limit is the last one kept.
                    page->steps.resize(static_cast<size_t>(room));
                    // The chapter and page records stay in their pools; only the lists shrink, so
                    // the pointers in use here remain good.
                    chapter->pages.resize(p + 1);
                    chapters.resize(c + 1);
                }
                counted += static_cast<int>(page->steps.size());
            }
        }
        // The contents page lists only the chapters kept.
        const int lines = contents != nullptr ? static_cast<int>(contents->pages[0]->steps.size()) : 0;
        contentsLinesShown = std::min(lines, static_cast<int>(chapters.size()));
    }
    // Runs after the step cut, so images of pages cut there do not count. A limit of 4 over pages
    // with 3, 3 and 2 images leaves 3, 1 and 0; the pages themselves stay.
    if (imageLimit > 0) {
        int counted = 0;
        for (StrategyGuideChapter* chapter : chapters) {
            for (StrategyGuidePage* page : chapter->pages) {
                const int room = std::max(0, imageLimit - counted);
                if (static_cast<int>(page->images.size()) > room)
                    page->images.resize(static_cast<size_t>(room));
                counted += static_cast<int>(page->images.size());
            }
        }
    }
}

// Applies the limits again with the script's values at startup, which may be lower than those the
// guide was read with.
void HoSceneStrategyGuide::onContentStartup()
{
    HoScene::onContentStartup();
    guide_.applyLimits(limitVariable("#e_limit_guide_steps"), limitVariable("#e_limit_guide_imgs"));
}

// Enters each screenshot in the texture list as a "file" texture. It walks the XML itself and not
// guide_, so images beyond the limits or on pages without steps are entered too.
void HoSceneStrategyGuide::registerScreens()
{
    pugi::xml_document document;
    Strova* engine = Strova::instance();
    HoConfiguration* textures = engine != nullptr ? engine->texturesConfig() : nullptr;
    if (textures == nullptr || !loadGuideDocument(document))
        return;
    pugi::xml_node root = document.child("xml");
    if (!root)
        return;
    bool changed = false;
    {
        // Held while the list is searched and changed, and let go before the save below.
        std::lock_guard guard(HoConfiguration::lock());
        for (pugi::xml_node chapter = root.child("guide").child("chapter"); chapter; chapter = chapter.next_sibling())
            for (pugi::xml_node page = chapter.child("page"); page; page = page.next_sibling())
                for (pugi::xml_node image = page.child("img"); image; image = image.next_sibling("img")) {
                    std::string path = screenPath(image.attribute("src").as_string(""));
                    if (path.empty())
                        continue;
                    HoConfigurationValue* value = textures->find(internName(path.c_str()));
                    if (value == nullptr)
                        value = textures->add(internName(path.c_str()));
                    // An entry that already says "file" is left alone, so the list is written back
                    // only when a screenshot is new or was entered as something else.
                    if (value != nullptr && std::strcmp(value->text(), "file") != 0) {
                        value->set("file");
                        changed = true;
                    }
                }
    }
    // A read-only install cannot take the list back: the entries still hold
    // for this run.
    if (changed && !textures->save())
        report(std::string("Strategy guide: cannot write ") + textures->path() +
               "; its screenshots are file textures for this run only");
}

void HoSceneStrategyGuide::loadLayout()
{
    HoScene::loadLayout();
    // The base layout has to be there first, since buildContentsLines takes its position and style
    // from an element of it, and the guide has to be read before its entries can become lines.
    readGuide();
    if (guide_.contents != nullptr)
        buildContentsLines();
}

// Makes one text element per contents entry, stacked downward from the top of "sg_toc_text" and
// styled like it. Entries past contentsLinesShown get an element too; showPage leaves those
// hidden.
void HoSceneStrategyGuide::buildContentsLines()
{
    ESceneElement* layout = findElement("sg_toc_text");
    if (layout == nullptr) {
        ready_ = false;
        return;
    }
    Strova* engine = Strova::instance();
    if (engine == nullptr)
        return;
    KTrueText* font = engine->getFont(layout->fontId);
    if (font == nullptr) {
        font = engine->getFont(1);
        // Written back to the layout element so that copyTextStyle below does not hand the lines
        // the font that was not found.
        layout->fontId = 1;
    }
    if (font == nullptr)
        return;
    // Guards the division below: a scale of 0 counts as 1.
    const float scale = uiScale() != 0.0f ? uiScale() : 1.0f;
    const float lineHeight = font->getHeight() / scale;
    const float x = layout->x.numberOr(0.0f) + layout->textOffsetX.numberOr(0.0f);
    float y = layout->y.numberOr(0.0f) + layout->textOffsetY.numberOr(0.0f) -
              layout->height * layout->sy.numberOr(1.0f) * layout->transform.pivotY.numberOr(0.5f) + lineHeight / 2.0f;
    const std::vector<const char*>& lines = guide_.contents->pages[0]->steps;
    contentsLines_.clear();
    for (size_t n = 0; n < lines.size(); ++n) {
        ESceneElement* element = newElement();
        char elementName[32];
        std::snprintf(elementName, sizeof elementName, "e_sg_toc_%02d", static_cast<int>(n) + 1);
        element->initFromSceneName(this, elementName);
        elements().add(element);
        drawList.add(element);
        element->placedInDrawList = true;
        if (script != nullptr) {
            // A script that has a variable such as $e_sg_toc_01 gets the matching line in it;
            // without the variable the line works all the same.
            std::string variableName = std::string("$") + elementName;
            if (HoScriptVariable* variable = script->getVariable(variableName.c_str()))
                variable->value->setElement(element);
        }
        if (const int index = ESceneElement::indexFromName(element->name); index > 0)
            element->index.setNumber(static_cast<float>(index));
        element->x.setNumber(x);
        element->y.setNumber(y);
        element->z.assign(&layout->z);
        element->width = layout->width;
        element->sx.assign(&layout->sx);
        element->copyTextStyle(*layout);
        element->height = lineHeight;
        element->sy.setNumber(1.0f);
        element->transform.pivotX.setNumber(0.5f);
        element->transform.pivotY.setNumber(0.5f);
        element->text.setText(lines[n]);
        contentsLines_.push_back(element);
        y += lineHeight;
    }
}

// Looks up the elements, takes over their pictures and hooks the natives. If one element is
// missing it stops before that, and ready_ is not set, so showPage does nothing on a new layout.
void HoSceneStrategyGuide::setup()
{
    HoScene::setup();
    title_ = findElement("sg_title");
    text_ = findElement("sg_text");
    contentsTitle_ = findElement("sg_toc_title");
    contentsText_ = findElement("sg_toc_text");
    bool all = title_ != nullptr && text_ != nullptr && contentsTitle_ != nullptr && contentsText_ != nullptr;
    for (int i = 0; i < kImageSlots; ++i) {
        char elementName[16];
        std::snprintf(elementName, sizeof elementName, "sg_image_%02d", i + 1);
        images_[i] = findElement(elementName);
        all = all && images_[i] != nullptr;
    }
    if (!all)
        return;
    ready_ = true;
    for (int i = 0; i < kImageSlots; ++i) {
        ESceneElement* element = images_[i];
        if (element->renderable == nullptr) {
            screens_[i] = newSceneImage();
            screens_[i]->setImage("");
        } else if (element->renderable->kind == HoRenderable::kSceneImage) {
            // The guide takes the picture before the element lets go of it. attachScreens lends it
            // back while the guide is shown.
            screens_[i] = static_cast<HoSceneImage*>(element->renderable.get());
            element->renderable = nullptr;
        }
        // An element holding another kind of picture keeps it and shows no
        // screenshot.
    }
    static const struct {
        const char* name;
        HoScriptNativeFunction body;
    } kNatives[] = {
        {"e_sg_next_page", cmdSgNextPage},
        {"e_sg_prev_page", cmdSgPrevPage},
        {"e_sg_goto_toc", cmdSgGotoToc},
        {"e_sg_goto_page", cmdSgGotoPage},
    };
    for (const auto& native : kNatives) {
        if (HoScriptFunction* function = script != nullptr ? script->getFunction(native.name) : nullptr) {
            function->native = native.body;
            function->nativeUser = this;
        }
    }
    // Done before the showPage below, so the paths are in the texture list by the time loadScreens
    // asks for them.
    registerScreens();
    // Made again while shown (a rebuild): the new elements show the page
    // as entering would, not the scene file's texts.
    if (shown_) {
        attachScreens();
        showPage();
    }
}

// Hides everything and then shows what the current chapter and page need, so it may be called
// after any change of either. Without contents or without all the elements it leaves the scene
// untouched; the unchecked element pointers below rest on ready_.
void HoSceneStrategyGuide::showPage()
{
    if (guide_.contents == nullptr || !ready_)
        return;
    for (ESceneElement* element : {title_.get(), text_.get(), contentsTitle_.get(), contentsText_.get()})
        element->visible = false;
    for (ESceneElement* element : images_)
        element->visible = false;
    for (ESceneElement* element : contentsLines_)
        element->visible = false;

    auto setVariable = [this](const char* variableName, float number) {
        if (HoScriptVariable* variable = script != nullptr ? script->getVariable(variableName) : nullptr)
            variable->value->setNumber(number);
    };
    // Any chapter out of range becomes the contents page, for instance when a new reading or a
    // limit left fewer chapters than before.
    if (currentChapter_ < 0 || currentChapter_ >= static_cast<int>(guide_.chapters.size())) {
        currentChapter_ = -1;
        contentsTitle_->text.setText(guide_.contents->title);
        contentsTitle_->visible = true;
        contentsText_->visible = true;
        // Opening the scene reads the guide again but does not rebuild the line elements, so the
        // smaller of the two counts decides.
        const int shown = std::min(guide_.contentsLinesShown, static_cast<int>(contentsLines_.size()));
        for (int i = 0; i < shown; ++i)
            contentsLines_[static_cast<size_t>(i)]->visible = true;
        setVariable("#e_sg_chapter_current_page", -1.0f);
    } else {
        const StrategyGuideChapter* chapter = guide_.chapters[static_cast<size_t>(currentChapter_)];
        // The page may date from a longer chapter. The upper bound is at least 0, because a listed
        // chapter has a page.
        currentPage_ = std::clamp(currentPage_, 0, static_cast<int>(chapter->pages.size()) - 1);
        const StrategyGuidePage* page = chapter->pages[static_cast<size_t>(currentPage_)];
        title_->text.setText(chapter->title);
        pageText_.clear();
        for (const char* step : page->steps)
            pageText_ += std::string(step) + "\n";
        text_->text.setText(internName(pageText_.c_str()));
        title_->visible = true;
        text_->visible = true;
        const int shown = std::min(static_cast<int>(page->images.size()), kImageSlots);
        for (int i = 0; i < shown; ++i)
            images_[i]->visible = true;
        // Scripts see pages counted from 1, and -1 for the contents page: currentPage_ 0 is
        // published as 1. The total is not updated on the contents page.
        setVariable("#e_sg_chapter_current_page", static_cast<float>(currentPage_ + 1));
        setVariable("#e_sg_chapter_total_pages", static_cast<float>(chapter->pages.size()));
    }
    // Comes last, as loadScreens indexes the page list with the values corrected above.
    loadScreens();
}

void HoSceneStrategyGuide::loadScreens()
{
    // The last page's textures are given back before setImage puts new paths into the same
    // pictures. On the contents page nothing more is loaded.
    releaseScreens();
    if (currentChapter_ < 0 || currentChapter_ >= static_cast<int>(guide_.chapters.size()))
        return;
    const StrategyGuideChapter* chapter = guide_.chapters[static_cast<size_t>(currentChapter_)];
    const StrategyGuidePage* page = chapter->pages[static_cast<size_t>(currentPage_)];
    const int count = std::min(static_cast<int>(page->images.size()), kImageSlots);
    for (int i = 0; i < count; ++i) {
        if (screens_[i] == nullptr)
            continue;
        std::string path = screenPath(page->images[static_cast<size_t>(i)]);
        screens_[i]->setImage(path.empty() ? "" : path.c_str());
        screens_[i]->loadTextures();
        screens_[i]->acquireTextures();
    }
    // Counts slots, not pictures: a slot without a picture is skipped both here and in
    // releaseScreens, so each acquire meets one release.
    heldScreens_ = count;
}

void HoSceneStrategyGuide::releaseScreens()
{
    for (int i = 0; i < heldScreens_; ++i) {
        if (screens_[i] != nullptr)
            screens_[i]->releaseTextures();
    }
    // Makes a second call do nothing, so leaving, unloading and destruction may each release
    // without knowing what ran before.
    heldScreens_ = 0;
}

void HoSceneStrategyGuide::attachScreens()
{
    for (int i = 0; i < kImageSlots; ++i) {
        // An element that already holds a picture keeps it, which spares foreign pictures and
        // makes a repeated call harmless.
        if (images_[i] != nullptr && screens_[i] != nullptr && images_[i]->renderable == nullptr)
            images_[i]->renderable = screens_[i];
    }
}

void HoSceneStrategyGuide::detachScreens()
{
    for (int i = 0; i < kImageSlots; ++i) {
        // Takes away only the guide's own picture; any other stays with its element.
        if (images_[i] != nullptr && screens_[i] != nullptr && images_[i]->renderable == screens_[i])
            images_[i]->renderable = nullptr;
    }
}

// Goes on into the next chapter after a chapter's last page. With chapters of 2 and 3 pages, the
// second page of the first leads to the first page of the second, and the last page of all stays
// where it is.
void HoSceneStrategyGuide::nextPage()
{
    if (currentChapter_ < 0) {
        // From the contents page the guide opens at its first page.
        if (!guide_.chapters.empty()) {
            currentChapter_ = 0;
            currentPage_ = 0;
        }
    } else if (currentChapter_ < static_cast<int>(guide_.chapters.size())) {
        const int pages = static_cast<int>(guide_.chapters[static_cast<size_t>(currentChapter_)]->pages.size());
        if (currentPage_ < pages - 1) {
            ++currentPage_;
        } else if (currentChapter_ < static_cast<int>(guide_.chapters.size()) - 1) {
            ++currentChapter_;
            currentPage_ = 0;
        }
    }
    showPage();
}

// Mirrors nextPage: from a chapter's first page it goes to the last page of the chapter before.
// The first page of the first chapter stays; it does not lead back to the contents page.
void HoSceneStrategyGuide::prevPage()
{
    if (currentPage_ > 0) {
        --currentPage_;
    } else if (currentChapter_ > 0 && currentChapter_ <= static_cast<int>(guide_.chapters.size())) {
        --currentChapter_;
        currentPage_ = static_cast<int>(guide_.chapters[static_cast<size_t>(currentChapter_)]->pages.size()) - 1;
    }
    showPage();
}

void HoSceneStrategyGuide::gotoContents()
{
    currentChapter_ = -1;
    showPage();
}

// Both numbers count from 0. A chapter out of range changes nothing, while a page out of range
// opens the chapter's first: page 7 of a three-page chapter gives page 0.
void HoSceneStrategyGuide::gotoPage(int chapter, int page)
{
    if (chapter < 0 || chapter >= static_cast<int>(guide_.chapters.size()))
        return;
    currentChapter_ = chapter;
    const int pages = static_cast<int>(guide_.chapters[static_cast<size_t>(chapter)]->pages.size());
    currentPage_ = page < 0 || page >= pages ? 0 : page;
    showPage();
}

void HoSceneStrategyGuide::onEnter()
{
    HoScene::onEnter();
    shown_ = true;
    // The elements get their pictures back before showPage makes them visible and loads the
    // textures.
    attachScreens();
    showPage();
}

void HoSceneStrategyGuide::onLeave()
{
    HoScene::onLeave();
    // Cleared so that a later setup or loadResources does not lend the pictures to a scene out of
    // view.
    shown_ = false;
    releaseScreens();
    detachScreens();
}

void HoSceneStrategyGuide::onOpen()
{
    // Unlike entering, opening reads the file again, so the text and the script's present limits
    // take effect here.
    readGuide();
    HoScene::onOpen();
    shown_ = true;
    attachScreens();
    showPage();
}

void HoSceneStrategyGuide::onClosed()
{
    HoScene::onClosed();
    shown_ = false;
    releaseScreens();
    detachScreens();
}

// Lets go of everything taken from the layout. Textures and pictures go first because both steps
// need images_ and screens_ still filled. shown_ is kept, so a setup that follows shows the page
// again.
void HoSceneStrategyGuide::forgetLayoutParts()
{
    releaseScreens();
    detachScreens();
    ready_ = false;
    title_ = text_ = contentsTitle_ = contentsText_ = nullptr;
    std::fill(std::begin(images_), std::end(images_), nullptr);
    std::fill(std::begin(screens_), std::end(screens_), nullptr);
    contentsLines_.clear();
}

void HoSceneStrategyGuide::clear()
{
    // Runs before the base clear, while the elements to detach from are still in the scene.
    forgetLayoutParts();
    HoScene::clear();
}

// A rebuild drops the loaded state without a clear: the old parts go first
// (their screenshots given back), so a new layout missing one of the nine
// leaves the guide not ready.
void HoSceneStrategyGuide::dropGameState() { forgetLayoutParts(); }

// The screenshots are loaded and given back by the guide alone (loadScreens,
// releaseScreens): the elements showing them load without them.
void HoSceneStrategyGuide::loadResources()
{
    // A guide that is shown gets its pictures back right after the base has loaded; otherwise they
    // wait for the next enter or open.
    detachScreens();
    HoScene::loadResources();
    if (shown_)
        attachScreens();
}

void HoSceneStrategyGuide::unloadResources()
{
    // With textures released and pictures detached, the base unload finds none of the guide's
    // pictures on the elements, and no texture is given back twice.
    releaseScreens();
    detachScreens();
    HoScene::unloadResources();
}

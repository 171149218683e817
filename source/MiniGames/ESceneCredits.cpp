// The credits roll: reading the sheet, setting its lines in columns, placing
// them on the line elements and rolling them upward.
#include "MiniGames/ESceneCredits.h"
#include "Core/HoKept.h"

#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceFile.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoXmlText.h"
#include "Game/Strova.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KTrueText.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"

#include <pugixml.hpp>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxPathLength = 259;

// Every content built from the sheet reads it again: a fault of the file is
// told once a run.
void report(const std::string& message)
{
    if (HoMessages::hasHook())
        HoMessages::reportOnce(message.c_str());
    else
        KSystem::log("%s", message.c_str());
}

bool hasText(const CreditsEnty& entry) { return entry.text != nullptr && entry.text[0] != 0; }

int truncatedNumber(float number)
{
    if (!std::isfinite(number))
        return 0;
    return static_cast<int>(std::fmax(-2147483648.0f, std::fmin(number, 2147483520.0f)));
}

} // namespace

ESceneCredits::~ESceneCredits()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    if (Strova* engine = Strova::instance()) {
        for (int id : heldFonts_)
            engine->useFont(id, false);
    }
}

void ESceneCredits::loadLayout() { HoScene::loadLayout(); }
bool ESceneCredits::update() { return HoScene::update(); }
void ESceneCredits::onLeave() { HoScene::onLeave(); }

void ESceneCredits::clear()
{
    dropGameState();
    HoScene::clear();
}

void ESceneCredits::dropGameState()
{
    started_ = false;
    setUp_ = false;
    target_ = titleTemplate_ = textTemplate_ = nullptr;
    endFunction_ = enterFunction_ = leaveFunction_ = setFunction_ = nullptr;
    speed_ = paused_ = verticalOffset_ = horizontalOffset_ = nullptr;
    std::fill(std::begin(lines_), std::end(lines_), nullptr);
}

void ESceneCredits::drawGroup(HoRenderable*, ESceneGroup* group) { HoScene::draw(1.0f, group, true); }

EValue* ESceneCredits::variableValue(const char* variableName)
{
    HoScriptVariable* variable = script != nullptr ? script->getVariable(variableName) : nullptr;
    return variable != nullptr ? variable->value.get() : nullptr;
}

float ESceneCredits::readLimit(const char* variableName, float fallback)
{
    EValue* value = variableValue(variableName);
    return value != nullptr ? value->numberOr(fallback) : fallback;
}

void ESceneCredits::setup()
{
    HoScene::setup();
    target_ = findElement("e_credits_target");
    titleTemplate_ = findElement("e_credits_title");
    textTemplate_ = findElement("e_credits_text");
    if (script != nullptr) {
        endFunction_ = script->getFunction("e_on_end_credits");
        enterFunction_ = script->getFunction("e_on_text_enter");
        leaveFunction_ = script->getFunction("e_on_text_leave");
        setFunction_ = script->getFunction("e_on_text_set");
    }
    // The roll is laid out by the start-up step, which a load or rebuild
    // once the content runs gives the scene after its init.
    setUp_ = true;
}

bool ESceneCredits::parseSheet(const char* path, const char* data, size_t size, int splitNumber,
                               std::vector<CreditsEnty>& entries, std::vector<CreditsStyle>& styles)
{
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_buffer(data, size);
    if (!parsed) {
        report(std::string("Credits ") + path + ", line " + std::to_string(xmlLineOfOffset(data, size, parsed.offset)) +
               ": " + parsed.description() + "; no credits are shown");
        return false;
    }
    pugi::xml_node workbook = document.child("Workbook");
    for (pugi::xml_node style = workbook.child("Styles").child("Style"); style; style = style.next_sibling()) {
        CreditsStyle record;
        record.id = internName(style.attribute("ss:ID").as_string(""));
        record.bold = std::atof(style.child("Font").attribute("ss:Bold").as_string("")) == 1.0;
        record.centred = std::strcmp(style.child("Alignment").attribute("ss:Horizontal").as_string(""), "Center") == 0;
        styles.push_back(record);
    }

    const char* defaultStyle = internName("Default");
    int rowNumber = 1;
    bool capped = false;
    pugi::xml_node table = workbook.child("Worksheet").child("Table");
    for (pugi::xml_node row = table.child("Row"); row; row = row.next_sibling()) {
        if (rowNumber > kMaxSheetRows) {
            capped = true;
            break;
        }
        if (pugi::xml_attribute index = row.attribute("ss:Index")) {
            long long wanted = std::strtoll(index.value(), nullptr, 10);
            if (wanted > kMaxSheetRows) {
                capped = true;
                wanted = kMaxSheetRows;
            }
            if (wanted > rowNumber && !entries.empty()) {
                for (long long skipped = rowNumber; skipped < wanted; ++skipped) {
                    CreditsEnty gap;
                    gap.row = entries.back().row + 1;
                    gap.style = defaultStyle;
                    entries.push_back(gap);
                }
                rowNumber = static_cast<int>(wanted);
            }
        }
        CreditsEnty line;
        line.row = rowNumber;
        line.style = defaultStyle;
        if (pugi::xml_node cell = row.child("Cell")) {
            line.text = internName(xmlElementText(cell.child("Data")));
            const char* styleName = cell.attribute("ss:StyleID").as_string("");
            if (styleName[0] != 0)
                line.style = internName(styleName);
        }
        entries.push_back(line);
        ++rowNumber;
    }
    if (capped)
        report(std::string("Credits ") + path + ": rows past " + std::to_string(kMaxSheetRows) +
               " are not shown");
    assignColumns(entries, styles, splitNumber);
    return true;
}

void ESceneCredits::assignColumns(std::vector<CreditsEnty>& entries, const std::vector<CreditsStyle>& styles,
                                  int splitNumber)
{
    int run = 0;
    int cycle = 0;
    bool split = false;
    auto endRun = [&](size_t i) {
        // A last row of centre and left shows its names at the right and
        // the left rather than leaving the right empty.
        if (split && i > 2 && entries[i - 1].column == -1 && entries[i - 2].column == 0)
            entries[i - 2].column = 1;
        entries[i].column = 0;
        run = 0;
        cycle = 0;
        split = false;
    };
    if (styles.empty())
        return;
    for (size_t i = 0; i < entries.size(); ++i) {
        CreditsEnty& entry = entries[i];
        if (!hasText(entry)) {
            endRun(i);
            continue;
        }
        // An entry takes the first style of its id: a sheet that names one
        // id twice still counts each line of a run once.
        auto style = std::find_if(styles.begin(), styles.end(),
                                  [&](const CreditsStyle& candidate) { return candidate.id == entry.style; });
        if (style == styles.end())
            continue;
        entry.bold = style->bold ? 1 : 0;
        if (style->centred) {
            endRun(i);
            continue;
        }
        if (split) {
            static const int kColumns[3] = {-1, 1, 0};
            entry.column = kColumns[cycle];
            cycle = (cycle + 1) % 3;
            continue;
        }
        if (++run > splitNumber) {
            // Back to the run's first line, which stays in the centre.
            split = true;
            i = i + 1 - static_cast<size_t>(run);
            run = 0;
        }
    }
}

bool ESceneCredits::readCredits()
{
    entries_.clear();
    std::string path = std::string(folder != nullptr ? folder : "") + "/credits.xml";
    if (path.size() > kMaxPathLength) {
        report("Credits: the path " + path + " is longer than 259 characters; no credits are shown");
        return false;
    }
    HoResourceFile file;
    if (!file.readWholeFile(path.c_str()))
        return false;
    EValue* split = variableValue("#e_split_num");
    int splitNumber = split != nullptr && split->isNumber() ? truncatedNumber(split->number) : 10;
    std::vector<CreditsStyle> styles;
    std::vector<CreditsEnty> read;
    if (!parseSheet(path.c_str(), file.data(), static_cast<size_t>(file.size()), splitNumber, read, styles))
        return false;
    entries_ = std::move(read);
    elementCount_ = std::min<int>(kMaxLineElements, static_cast<int>(entries_.size()));
    return true;
}

void ESceneCredits::onContentStartup()
{
    // Once per layout (the content's start-up, a lazy load or a rebuild
    // lays it out); after an unload the sheet is read afresh.
    if (started_)
        return;
    if (!setUp_ || !readCredits() || target_ == nullptr || titleTemplate_ == nullptr || textTemplate_ == nullptr)
        return;
    Strova* engine = Strova::instance();
    if (engine == nullptr)
        return;
    // Both templates' fonts are held while the roll exists: a title font
    // that nothing else holds would otherwise not be loaded.
    for (ESceneElement* layout : {textTemplate_.get(), titleTemplate_.get()}) {
        if (std::find(heldFonts_.begin(), heldFonts_.end(), layout->fontId) == heldFonts_.end()) {
            engine->useFont(layout->fontId, true);
            heldFonts_.push_back(layout->fontId);
        }
    }
    KTrueText* textFont = engine->getFont(textTemplate_->fontId);
    KTrueText* titleFont = engine->getFont(titleTemplate_->fontId);
    if (textFont == nullptr || titleFont == nullptr)
        return;
    const float scale = uiScale() != 0.0f ? uiScale() : 1.0f;
    textTemplate_->height = textFont->getHeight() / scale;
    titleTemplate_->height = titleFont->getHeight() / scale;

    speed_ = variableValue("#e_speed");
    paused_ = variableValue("#e_paused");
    verticalOffset_ = variableValue("#e_vertical_offset");
    horizontalOffset_ = variableValue("#e_horizontal_offset");
    topLimit_ = readLimit("#e_top_limit", 0.0f);
    bottomLimit_ = readLimit("#e_bottom_limit", screenMetrics().height);
    endBorder_ = readLimit("#e_end_border", -10.0f);

    nextEntry_ = 0;
    lastElement_ = 0;
    // A line's set event may rebuild this scene (`goto_clean`), whose own
    // start-up then lays the roll out: this one stops there.
    HoCallOut out(content);
    for (int i = 0; i < elementCount_; ++i) {
        ESceneElement* element = newElement();
        char elementName[32];
        std::snprintf(elementName, sizeof elementName, "e_credits_%02d", i + 1);
        element->initFromSceneName(this, elementName);
        elements().add(element);
        drawList.add(element);
        element->placedInDrawList = true;
        lines_[i] = element;
        element->y.setNumber(target_->cy.numberOr(0.0f));
        placeLine(i);
        if (out.changed()) {
            // Unloaded, or laid out again by a start-up of its own.
            if (started_ || !setUp_)
                return;
            // Rebuilt while the content starts: the rebuild left its roll to
            // the content's start-up, which is this call, and the lines made
            // so far went with the old scene. The roll starts over.
            if (lines_[i] != element) {
                onContentStartup();
                return;
            }
            out.rebase();
        }
    }
    started_ = true;
}

void ESceneCredits::placeLine(int i)
{
    if (nextEntry_ < 0 || nextEntry_ >= static_cast<int>(entries_.size()))
        return;
    const CreditsEnty& entry = entries_[static_cast<size_t>(nextEntry_)];
    ESceneElement* element = lines_[i];
    ESceneElement* layout = entry.bold != 0 ? titleTemplate_ : textTemplate_;
    ESceneElement* last = lines_[lastElement_];

    const float offsetX = horizontalOffset_ != nullptr ? horizontalOffset_->numberOr(300.0f) : 300.0f;
    element->x.setNumber(static_cast<float>(entry.column) * offsetX + target_->cx.numberOr(0.0f));
    const bool joinsRow = nextEntry_ > 0 && entry.column != 0 &&
                          entry.column != entries_[static_cast<size_t>(nextEntry_) - 1].column;
    if (joinsRow) {
        element->y.setNumber(last->y.numberOr(0.0f));
    } else if (nextEntry_ > 0) {
        float gap = last->height * 2.0f + 10.0f;
        if (verticalOffset_ != nullptr && verticalOffset_->isNumber())
            gap = verticalOffset_->number;
        element->y.setNumber(last->y.numberOr(0.0f) + gap);
    }

    element->width = layout->width;
    element->height = layout->height;
    element->sx.assign(&layout->sx);
    element->sy.assign(&layout->sy);
    element->copyTextStyle(*layout);
    element->z.setNumber(target_->worldDepth);

    if (entry.text != nullptr) {
        Strova* engine = Strova::instance();
        if (KTrueText* font = engine != nullptr ? engine->getFont(element->fontId) : nullptr)
            element->height = font->getMultilineHeight(entry.text, 0.0f, element->width);
        element->text.setText(entry.text);
    } else {
        element->text.setNone();
    }
    // Placed before the event: it may rebuild this scene (`goto_clean`),
    // whose new roll nothing of this one may write over.
    lastElement_ = i;
    visible_[i] = false;
    ++nextEntry_;
    fireTextEvent(setFunction_, element);
}

void ESceneCredits::fireTextEvent(HoScriptFunction* function, ESceneElement* element)
{
    if (function == nullptr || !function->isDeclared())
        return;
    HoScriptContext* context = function->context != nullptr ? function->context : script;
    if (context != nullptr) {
        if (HoScriptParameter* formal = function->funCommand->parameter(1); formal != nullptr && !formal->isNone())
            if (EValue* slot = context->write(formal))
                slot->setElement(element);
        if (HoScriptParameter* formal = function->funCommand->parameter(2); formal != nullptr && !formal->isNone())
            if (EValue* slot = context->write(formal))
                slot->setText(element->text.getText());
    }
    function->call(false, nullptr);
}

void ESceneCredits::tick()
{
    HoScene::tick();
    if (!started_)
        return;
    if (paused_ != nullptr && paused_->isNumber() && paused_->number >= 0.5f)
        return;
    const float speed = speed_ != nullptr ? speed_->numberOr(1.0f) : 1.0f;
    // A line's event may rebuild this scene (`goto_clean`), whose start-up
    // lays a new roll out: this tick leaves that one as laid.
    HoCallOut out(content);
    auto stillRolling = [&](int i, const ESceneElement* element) {
        if (!out.changed())
            return true;
        out.rebase();
        return started_ && lines_[i] == element;
    };
    for (int i = 0; i < elementCount_; ++i) {
        ESceneElement* element = lines_[i];
        const float h = element->height / 2.0f;
        if (element->y.isNumber())
            element->y.setNumber(element->y.number - speed);
        const float y = element->y.numberOr(0.0f);
        const bool inside = bottomLimit_ > y - h && y + h > topLimit_;
        if (!visible_[i] && inside) {
            visible_[i] = true;
            fireTextEvent(enterFunction_, element);
            if (!stillRolling(i, element))
                return;
        }
        if (visible_[i] && !inside) {
            visible_[i] = false;
            fireTextEvent(leaveFunction_, element);
            if (!stillRolling(i, element))
                return;
        }
        if (nextEntry_ < static_cast<int>(entries_.size()) && endBorder_ > y + h) {
            placeLine(i);
            if (!stillRolling(i, element))
                return;
        }
    }
    if (endFunction_ == nullptr)
        return;
    // A sheet without lines has nothing to roll: it ends at once.
    bool ended = elementCount_ == 0;
    if (!ended) {
        ESceneElement* last = lines_[lastElement_];
        ended = endBorder_ > last->y.numberOr(0.0f) + last->height / 2.0f;
    }
    if (ended) {
        HoScriptFunction* function = endFunction_;
        endFunction_ = nullptr;
        function->call(false, nullptr);
    }
}

void ESceneCredits::onEnter()
{
    HoScene::onEnter();
    nextEntry_ = 0;
    lastElement_ = 0;
    if (script != nullptr)
        endFunction_ = script->getFunction("e_on_end_credits");
    if (!started_)
        return;
    // A line's set event may rebuild this scene (`goto_clean`), whose own
    // start-up lays the roll out from its first line: placing stops there.
    HoCallOut out(content);
    for (int i = 0; i < elementCount_; ++i) {
        ESceneElement* line = lines_[i];
        line->y.setNumber(target_->cy.numberOr(0.0f));
        placeLine(i);
        if (out.changed()) {
            if (!started_ || lines_[i] != line)
                return;
            out.rebase();
        }
    }
}

// Contents, quitting and collector's-edition extras.
//
// Ending, restarting and switching contents only validate names and ask the
// engine, which owns the switching (Game/StrovaContent.cpp). The extras
// (screenshots, wallpaper and soundtrack copies) go into "<documents>/<game>CE".
// Web links are opened by the kit's link opener: only http and https, the
// link one argument of a directly started program, never a command line;
// when no such program starts, the calling script gets "link_failed".
#include "Script/Commands/HoFlowRoutines.h"

#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoSound.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KImageHandler.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KGraphic.h"
#include "Kit/KWindow.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptSignal.h"
#include "Script/HoScriptVariable.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// File names are cut where the engine's path buffers end.
constexpr size_t kMaxPathLength = 259;
// Where `open_link` goes for a key links.cfg lacks, unless data/game.cfg
// names another page under "links.home_page".
constexpr const char* kDefaultHomePage = "https://strova.example.org/";

Strova* engineOf(HoScriptContext* context)
{
    Strova* engine = context->content != nullptr ? context->content->engine() : nullptr;
    return engine != nullptr ? engine : Strova::instance();
}

EValue* slotValue(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    return context->read(command->parameter(slot));
}

const char* textParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = slotValue(context, command, slot);
    return value != nullptr ? value->getText() : nullptr;
}

std::string cutPath(std::string path)
{
    if (path.size() > kMaxPathLength)
        path.resize(kMaxPathLength);
    return path;
}

// "<documents>/<game's safe name>CE"; made when missing.
std::string extrasFolder(Strova* engine)
{
    HoGame* game = engine != nullptr ? engine->game() : nullptr;
    const char* safeName = game != nullptr ? game->getSafeGameName() : "";
    std::string folder = KSystem::documentsFolder();
    if (folder.empty())
        folder = KSystem::makeDataPath(".");
    folder = cutPath(folder + "/" + safeName + "CE");
    KSystem::makeFolders(folder);
    return folder;
}

void callWithText(HoScriptContext* context, const char* functionName, const std::string& text)
{
    HoScriptFunction* function = context->getFunction(functionName);
    if (function == nullptr)
        return;
    EValue argument = EValue::makeText(internName(text.c_str()));
    function->callWithArgument(&argument);
}

// The link was sound but no program could be started to open it (a machine
// without a desktop link opener). The calling script hears of it as the
// signal "link_failed", with the address in ##link_address, so the player
// is told and can go there by hand; the kit has logged why.
void tellLinkFailure(HoScriptContext* context, const char* url)
{
    HoScene* global = context->content != nullptr ? context->content->gameScene() : nullptr;
    HoScriptContext* globalScript = global != nullptr ? global->script : nullptr;
    if (HoScriptVariable* address = (globalScript != nullptr ? globalScript : context)->getVariable("##link_address");
        address != nullptr && address->value != nullptr) {
        address->value->setText(internName(url));
        address->saved = false;
    }
    if (HoScriptSignal* failed = context->getSignal("link_failed"))
        failed->fireNext = true;
}

// Opens the link; false when it was a web link that could not be opened.
bool launchWebLink(HoScriptContext* context, const char* url)
{
    if (KSystem::launchUrl(url) || !KSystem::isWebLink(url))
        return true;
    tellLinkFailure(context, url);
    return false;
}

void openLinkOrHomePage(HoScriptContext* context, Strova* engine, const char* key)
{
    HoConfiguration* links = engine->linksConfig();
    const char* interned = key != nullptr ? lookupName(key) : nullptr;
    const HoConfigurationValue* link = links != nullptr && interned != nullptr ? links->find(interned) : nullptr;
    char url[260];
    if (link != nullptr) {
        std::snprintf(url, sizeof url, "%s", link->text());
        if (!KSystem::isWebLink(url)) {
            // Only web links are opened; anything else could run or read local files.
            std::string text = std::string("The link \"") + key +
                               "\" of links.cfg is not an http or https link and was not opened: " + url;
            for (char& c : text) {
                if (static_cast<unsigned char>(c) < 0x20)
                    c = '?';
            }
            HoMessages::report(text.c_str());
            return;
        }
        launchWebLink(context, url);
        return;
    }
    HoConfiguration* config = engine->gameConfig();
    const HoConfigurationValue* home = config != nullptr ? config->find(lookupName("links.home_page")) : nullptr;
    const char* page = home != nullptr && home->text()[0] != '\0' ? home->text() : kDefaultHomePage;
    std::snprintf(url, sizeof url, "%s", page);
    launchWebLink(context, url);
    std::string text = std::string("There are no link  with \"") + (key != nullptr ? key : "") +
                       "\" key! Default page is " + url + "!";
    HoMessages::report(cutUtf8(std::move(text), kMaxPathLength).c_str());
}

} // namespace

void cmdQuit(HoScriptContext* context, HoScriptCommand*)
{
    if (Strova* engine = engineOf(context))
        engine->requestQuit(false);
    Strova::setRestartSceneName("");
}

void cmdRestart(HoScriptContext* context, HoScriptCommand* command)
{
    if (Strova* engine = engineOf(context))
        engine->requestQuit(true);
    EValue* value = slotValue(context, command, 0);
    HoScene* scene = value != nullptr ? value->getScene() : nullptr;
    const char* name = scene != nullptr ? HoScriptContextSeam::current().sceneName(scene, true) : nullptr;
    Strova::setRestartSceneName(name != nullptr ? name : "");
}

void cmdOpenLink(HoScriptContext* context, HoScriptCommand* command)
{
    if (Strova* engine = engineOf(context))
        openLinkOrHomePage(context, engine, textParameter(context, command, 0));
}

void cmdSurvey(HoScriptContext*, HoScriptCommand*) { openSurveyLink(); }

void cmdChangeContent(HoScriptContext* context, HoScriptCommand* command)
{
    const char* name = textParameter(context, command, 0);
    if (context->content != nullptr)
        context->content->setRequestedContent(name);
    Strova* engine = engineOf(context);
    if (name == nullptr || engine == nullptr)
        return;
    const char* interned = internName(name);
    HoContent* current = engine->currentContent();
    if (current != nullptr && current->name() == interned) {
        if (HoScriptSignal* loaded = context->getSignal("content_loaded"))
            loaded->fireNext = true;
        context->reportError("Warning: You are changing to content you already are in.");
        return;
    }
    // Refused switches say why themselves; an unknown name is reported once,
    // here, in the script's words.
    if (engine->knowsContent(interned)) {
        engine->switchContentAsync(interned);
        return;
    }
    char text[300];
    std::snprintf(text, sizeof text, "The requested content \"%s\" does not exist!", interned);
    context->reportError(text);
}

void cmdGenerateContent(HoScriptContext* context, HoScriptCommand* command)
{
    const char* name = textParameter(context, command, 0);
    const char* source = textParameter(context, command, 1);
    EValue* scenes = slotValue(context, command, 2);
    Strova* engine = engineOf(context);
    if (name == nullptr || source == nullptr || scenes == nullptr || engine == nullptr)
        return;
    name = internName(name);
    source = internName(source);
    const EContentInfo* original = engine->contentList().find(source);
    if (original == nullptr) {
        char text[300];
        std::snprintf(text, sizeof text, "The requested original content \"%s\" does not exist!", source);
        context->reportError(text);
        return;
    }
    EArray<const char*, 0> sceneNames;
    if (const EValueArray* array = scenes->getArray()) {
        for (const EValue* entry : *array) {
            const char* scene = entry != nullptr ? entry->getText() : nullptr;
            if (scene != nullptr && scene[0] != '\0')
                sceneNames.add(internName(scene));
        }
    }
    if (sceneNames.count == 0) {
        context->reportError("Minimum one scene must exist!");
        engine->removeGeneratedContent(name);
        return;
    }
    engine->defineGeneratedContent(name, source, original->folder, std::move(sceneNames));
}

void cmdPushContent(HoScriptContext* context, HoScriptCommand* command)
{
    Strova* engine = engineOf(context);
    if (engine == nullptr)
        return;
    if (engine->pushedContent() != nullptr) {
        context->reportError("Pushed content exist!");
        return;
    }
    // The music stops before the name is looked at, as games expect.
    HoContent* current = engine->currentContent();
    if (HoSound* music = current != nullptr ? current->currentMusic() : nullptr)
        music->stop();
    const char* name = textParameter(context, command, 0);
    if (name == nullptr || name[0] == '\0') {
        context->reportError("Content name is empty");
        return;
    }
    const char* interned = internName(name);
    if (engine->hasContent(interned))
        engine->pushContent(interned);
}

void cmdPopContent(HoScriptContext* context, HoScriptCommand*)
{
    Strova* engine = engineOf(context);
    HoContent* pushed = engine != nullptr ? engine->pushedContent() : nullptr;
    if (pushed == nullptr) {
        context->reportError("Pushed content is not exist!");
        return;
    }
    engine->switchContentAsync(pushed->name());
}

void cmdScreenshoot(HoScriptContext* context, HoScriptCommand* command)
{
    Strova* engine = engineOf(context);
    HoGame* game = engine != nullptr ? engine->game() : nullptr;
    KWindow* window = game != nullptr ? game->window() : nullptr;
    HoContent* content = engine != nullptr ? engine->currentContent() : nullptr;
    if (window == nullptr || content == nullptr)
        return;
    // Only the content on screen may tick and draw, and only on the main
    // thread: a content still being built (its init or on_startup run on
    // the content-switch thread) would tick and draw another one from there.
    if (context->content != content) {
        context->reportErrorAt(command, "screenshoot: only the content on screen can take a screenshot");
        return;
    }
    const KWindow::Viewport view = window->viewport();
    const int width = view.x + view.width;
    const int height = view.y + view.height;
    if (width <= 0 || height <= 0)
        return;

    // The picture shows the state after one more tick, drawn afresh. Called
    // from a tick's own scripts (a hover or a drag block runs every tick), it
    // shows that tick instead: a tick inside the tick would run the same block
    // again without end, end the input edges early and could autosave
    // half-way.
    if (!content->isTicking())
        content->tick();
    content->render();
    KImageRecord record;
    if (!KGraphic::grabBackBuffer(0, 0, width, height, record.pixels))
        return;
    record.width = width;
    record.height = height;
    record.hasAlpha = true;
    std::vector<uint8_t> png;
    std::string error;
    if (!KImageHandler::encodePng(record, png, error)) {
        KSystem::log("Screenshot: %s", error.c_str());
        return;
    }

    const std::string folder = extrasFolder(engine);
    char name[300];
    EValue* detailed = slotValue(context, command, 0);
    if (detailed != nullptr && detailed->isNumber() && detailed->number != 0.0f) {
        HoScene* active = content->activeScene();
        const char* sceneName = active != nullptr ? HoScriptContextSeam::current().sceneName(active, true) : nullptr;
        std::snprintf(name, sizeof name, "%s/%s_%s_%d.png", folder.c_str(), content->name() ? content->name() : "",
                      sceneName != nullptr ? sceneName : "", static_cast<int>(KSystem::getMilliseconds()));
    } else {
        std::snprintf(name, sizeof name, "%s/screenshoot_%d.png", folder.c_str(),
                      static_cast<int>(KSystem::getMilliseconds()));
    }
    FILE* file = KSystem::openFile(cutPath(name).c_str(), "wb");
    if (file == nullptr)
        return;
    if (std::fwrite(png.data(), 1, png.size(), file) != png.size())
        KSystem::log("Screenshot: %s was not written whole", name);
    std::fclose(file);
}

void cmdSaveWallpapers(HoScriptContext* context, HoScriptCommand* command)
{
    static const char* const kResolutions[] = {"800x600", "1024x768", "1280x800", "1280x960", "1366x768", "1920x1080"};
    const char* base = textParameter(context, command, 0);
    const int number = truncateToInt(numberParameter(context, command, 1, 0.0f));
    const int resolution = truncateToInt(numberParameter(context, command, 2, 0.0f));
    if (number == 0 || resolution < 1 || resolution > 6)
        return;
    char file[300];
    std::snprintf(file, sizeof file, "%s_wallpaper0%d_%s.jpg", base != nullptr ? base : "", number,
                  kResolutions[resolution - 1]);
    const std::string source = cutPath(KSystem::makeDataPath(std::string("CE/wallpapers/") + file));
    const std::string target = cutPath(extrasFolder(engineOf(context)) + "/" + file);
    if (KSystem::copyFile(source, target, true))
        callWithText(context, "on_wallpaper_saved", target);
}

void cmdSaveSoundtrack(HoScriptContext* context, HoScriptCommand*)
{
    const std::string folder = cutPath(extrasFolder(engineOf(context)) + "/soundtrack");
    KSystem::makeFolders(folder);
    std::vector<KSystem::FolderEntry> entries;
    KSystem::enumerateFolder(KSystem::makeDataPath("CE/soundtrack"), entries);
    for (const KSystem::FolderEntry& entry : entries) {
        if (entry.isFolder)
            continue;
        KSystem::copyFile(cutPath(KSystem::makeDataPath("CE/soundtrack/" + entry.name)),
                          cutPath(folder + "/" + entry.name), true);
    }
    callWithText(context, "on_soundtrack_saved", folder);
}

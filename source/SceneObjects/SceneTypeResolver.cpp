/*
 * Turns a scene's name into a new scene object by asking a chain of handlers in order. The
 * templates handler looks through a list copied from the configuration, the default handler
 * applies fixed name rules, and createScene falls back to a plain HoScene. A null result passes
 * the question on, so an entry in the list takes precedence over the rules. The process-wide
 * instance is made and deleted under one lock.
 */
#include "SceneObjects/SceneTypeResolver.h"

#include "Core/HoConfiguration.h"
#include "Core/HoResourceManager.h"
#include "Gameplay/HoSceneHo.h"
#include "Gameplay/HoSceneIho.h"
#include "Gameplay/HoSceneUntangle.h"
#include "MiniGames/ESceneCredits.h"
#include "MiniGames/HoSceneBubbleShooter.h"
#include "MiniGames/HoSceneMahjong.h"
#include "MiniGames/HoSceneStrategyGuide.h"
#include "MiniGames/HoSceneZuma.h"
#include "MiniGames/HoScenesMatch3.h"
#include "MiniGames/Match3/EMatch3.h"
#include "SceneObjects/HoScene.h"

#include <cstring>
#include <mutex>

namespace {

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool equals(const char* text, const char* other) { return std::strcmp(text, other) == 0; }

std::mutex g_sharedLock;
SceneTypeResolver* g_shared = nullptr;

} // namespace

HoScene* ETemplateSceneTypeResolverHandler::resolve(const char* name, HoContent* content, bool&)
{
    if (name == nullptr)
        return nullptr;
    for (const auto& [key, className] : entries_) {
        if (key != name)
            continue;
        // The first entry of the name decides, whatever it names.
        if (className == "HoSceneStrategyGuide")
            return new HoSceneStrategyGuide(content);
        if (className == "ESceneCredits")
            return new ESceneCredits(content);
        if (className == "NSMatch3::EMatch3")
            return new NSMatch3::EMatch3(content);
        if (className == "HoSceneMahjong")
            return new HoSceneMahjong(content);
        // An unknown class name ends the search of this list but leaves stop unset. An entry
        // "zuma=Other" therefore still ends as a HoSceneZuma through the name rules.
        return nullptr;
    }
    return nullptr;
}

HoScene* EDefaultSceneTypeResolverHandler::resolve(const char* name, HoContent* content, bool&)
{
    if (name == nullptr)
        return nullptr;
    if (equals(name, "alt_ho_match3") || startsWith(name, "match3_"))
        return new HoScenesMatch3(content);
    if (equals(name, "zuma"))
        return new HoSceneZuma(content);
    if (equals(name, "bubbleshooter"))
        return new HoSceneBubbleShooter(content);
    if (equals(name, "mg_untangle") || equals(name, "zz_untangle"))
        return new HoSceneUntangle(content);
    // The underscore belongs to the prefix: "ho_attic" is taken here, while "hotel" matches no
    // rule and becomes a plain HoScene.
    if (equals(name, "mho") || startsWith(name, "mho_") || equals(name, "ho") || startsWith(name, "ho_"))
        return new HoSceneHo(content);
    if (equals(name, "iho") || startsWith(name, "iho_"))
        return new HoSceneIho(content);
    return nullptr;
}

SceneTypeResolver::SceneTypeResolver(HoResourceManager* cache)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (cache != nullptr) {
        HoConfiguration* templates = cache->getConfiguration(kTemplatesPath, true);
        if (templates != nullptr) {
            {
                // Held while keys and texts are copied into strings, so the entries stay valid
                // after the configuration is given back. The inner block ends the lock before
                // release.
                std::lock_guard guard(HoConfiguration::lock());
                for (const HoConfigurationValue* value : templates->values()) {
                    if (value != nullptr && value->key != nullptr)
                        entries.emplace_back(value->key, value->text());
                }
            }
            cache->release(templates);
        }
    }
    // The order of these two lines is the precedence: the list is asked first, the rules second.
    handlers_.push_back(std::make_unique<ETemplateSceneTypeResolverHandler>(std::move(entries)));
    handlers_.push_back(std::make_unique<EDefaultSceneTypeResolverHandler>());
}

SceneTypeResolver::~SceneTypeResolver() = default;

HoScene* SceneTypeResolver::createScene(const char* name, HoContent* content)
{
    for (const std::unique_ptr<ESceneTypeResolverHandler>& handler : handlers_) {
        bool stop = false;
        HoScene* scene = handler->resolve(name, content, stop);
        // With stop set and no scene made, the later handlers are skipped and a plain HoScene is
        // returned.
        if (scene != nullptr || stop)
            return scene != nullptr ? scene : new HoScene(content);
    }
    return new HoScene(content);
}

SceneTypeResolver& SceneTypeResolver::shared(HoResourceManager* cache)
{
    std::lock_guard guard(g_sharedLock);
    // Only the first call uses cache; later calls get the existing resolver whatever they pass.
    if (g_shared == nullptr)
        g_shared = new SceneTypeResolver(cache);
    return *g_shared;
}

void SceneTypeResolver::resetShared()
{
    std::lock_guard guard(g_sharedLock);
    // References obtained from shared are invalid after this; the next shared call builds a new
    // resolver and reads the list again.
    delete g_shared;
    g_shared = nullptr;
}

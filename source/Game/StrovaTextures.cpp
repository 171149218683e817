// The engine's texture settings, picture lists and atlas index, and the rule
// that decides, name by name, whether a picture comes from an atlas.
#include "Game/Strova.h"

#include "Core/HoAtlas.h"
#include "Core/HoAtlasTexture.h"
#include "Core/HoConfiguration.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTexture.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {
constexpr const char* kGameSettingsPath = "data/game.cfg";
constexpr const char* kTexturesListPath = "data/textures.cfg";
constexpr const char* kHoverListPath = "data/hover.cfg";
constexpr const char* kAtlasConfigurationPath = "data/atlas/atlas.cfg";
} // namespace

// Matches exactly, so callers must pass lower case. Null and unknown words give 0, the code used
// for "dds".
int textureFormatCode(const char* text)
{
    if (text == nullptr)
        return 0;
    if (std::strcmp(text, "png") == 0)
        return 2;
    if (std::strcmp(text, "pvrt") == 0)
        return 1;
    if (std::strcmp(text, "pkm") == 0)
        return 3;
    if (std::strcmp(text, "tga") == 0)
        return 4;
    return 0;
}

void Strova::readTextureSettings()
{
    HoResourceManager& cache = resources();
    HoConfiguration* settings = cache.getConfiguration(kGameSettingsPath, true);
    const HoConfigurationValue* atlas = settings->find("textures.atlas");
    // Atlases are on when the key is absent; when present, its switch value must be 1.
    atlasEnabled_ = atlas == nullptr || atlas->switchValue(1) == 1;

    std::string format = settings->getText("textures.atlas_format", "dds");
    for (char& c : format)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    textureFormat_ = format == "dds" ? 0 : textureFormatCode(format.c_str());
    // The settings are held only for this read; the values needed later are kept in members.
    cache.release(settings);
}

void Strova::acquireTextureLists()
{
    // The null checks keep a repeated call from taking a second hold on either list.
    if (texturesList_ == nullptr)
        texturesList_ = resources().getConfiguration(kTexturesListPath, true);
    if (hoverList_ == nullptr)
        hoverList_ = resources().getConfiguration(kHoverListPath, true);
}

// Creates the index on first use, still empty until loadAtlases fills it.
HoAtlasIndex& Strova::atlases()
{
    if (!atlases_)
        atlases_ = std::make_unique<HoAtlasIndex>();
    return *atlases_;
}

void Strova::loadAtlases()
{
    if (atlasConfiguration_ == nullptr)
        atlasConfiguration_ = resources().getConfiguration(kAtlasConfigurationPath, true);
    atlases().load(resources());
}

// Before the index exists no name is found, so getTexture falls back to single files.
const HoAtlasTextureInfo* Strova::findAtlasTextureInfo(const char* name) const
{
    return atlases_ ? atlases_->find(name) : nullptr;
}

HoTexture* Strova::getTexture(const char* name, bool allowAtlas)
{
    if (name == nullptr)
        return nullptr;
    // A name in the textures list comes from its own file even if an atlas also has it. The atlas
    // is used only when the caller allows it, atlases are enabled and the index knows the name.
    if (allowAtlas && atlasEnabled_ && (texturesList_ == nullptr || texturesList_->find(name) == nullptr) &&
        findAtlasTextureInfo(name) != nullptr)
        return resources().getAtlasTexture(name);
    return resources().getTexture(name, true);
}

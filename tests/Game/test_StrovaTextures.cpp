// The engine's texture settings and the rule that decides, name by name,
// whether a picture is an atlas texture or a plain texture.
#include "Core/HoAtlas.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTexture.h"
#include "Game/Strova.h"
#include "Support/PictureFiles.h"

#include <gtest/gtest.h>

namespace {

// Checks how the engine turns settings into an atlas switch and a format code, and which kind of
// texture it then returns for a name. The first test needs no engine. The others write files into
// a scratch folder and let an engine read them: settings, then texture lists, then atlases, before
// any picture is requested.
class StrovaTextures : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the folder and the name table
    // are in place for the engine's whole life.
    pictures::ScratchDataFolder folder;
    HoNameTable names;
    HoNameTableScope nameScope{&names};
    Strova engine{nullptr};
};

TEST(StrovaTextureFormat, CodesOfFormatNames)
{
    // Code 0 stands for any name not recognised, and matching is case-sensitive: "png" gives 2 but
    // "PNG" gives 0.
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"png", 2}, {"pvrt", 1}, {"pkm", 3}, {"tga", 4}, {"dds", 0},
                 {"pvr", 0}, {"jpg", 0}, {"PNG", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(textureFormatCode(c.name), c.code) << c.name;
    EXPECT_EQ(textureFormatCode(nullptr), 0);
}

TEST_F(StrovaTextures, SettingsOfTheGameDescription)
{
    // The format setting ignores case, unlike textureFormatCode: "PNG" gives 2 here. The atlas
    // switch is on when absent and is no plain nonzero test: "2" turns it off, "yes" leaves it on.
    struct Case {
        const char* settings;
        bool atlas;
        int format;
    } cases[] = {
        {"", true, 0},
        {"textures.atlas=0\ntextures.atlas_format=PNG\n", false, 2},
        {"textures.atlas=1\ntextures.atlas_format=pvrt\n", true, 1},
        {"textures.atlas=2\ntextures.atlas_format=Tga\n", false, 4},
        {"textures.atlas_format=pvr\n", true, 0},
        {"textures.atlas=false\n", false, 0},
        {"textures.atlas=Off\n", false, 0},
        {"textures.atlas=yes\n", true, 0},
        {"textures.atlas=0.0\n", false, 0},
    };
    // Each case gets an engine of its own: an engine holds "data/game.cfg"
    // from its construction on, so it reads the file once.
    for (const Case& c : cases) {
        pictures::writeBytes("data/game.cfg", c.settings);
        Strova fresh{nullptr};
        fresh.readTextureSettings();
        EXPECT_EQ(fresh.atlasEnabled(), c.atlas) << c.settings;
        EXPECT_EQ(fresh.textureFormat(), c.format) << c.settings;
    }
}

TEST_F(StrovaTextures, AtlasTexturesOnlyWhereTheRuleAllows)
{
    pictures::writeBytes("data/atlas/atlas_map.cfg", "sheet\n");
    // Both pictures are in the sheet, so only the entry in data/textures.cfg can make listed.png a
    // plain texture.
    pictures::writeBytes("data/atlas/sheet.map", "pages=1\nformat=png\nin_atlas.png=0,0,8,8,1\nlisted.png=8,0,8,8,1\n");
    pictures::writeBytes("data/textures.cfg", "listed.png=1\n");
    engine.readTextureSettings();
    engine.acquireTextureLists();
    engine.loadAtlases();
    // Stops the test on null, since the next check dereferences the result.
    ASSERT_NE(engine.findAtlasTextureInfo("in_atlas.png"), nullptr);
    EXPECT_EQ(engine.findAtlasTextureInfo("in_atlas.png")->x, 0);

    EXPECT_EQ(engine.getTexture("in_atlas.png")->kind(), kResourceAtlasTexture);
    EXPECT_EQ(engine.getTexture("listed.png")->kind(), kResourceTexture) << "data/textures.cfg keeps its own file";
    EXPECT_EQ(engine.getTexture("elsewhere.png")->kind(), kResourceTexture);
    // Passing false yields a plain texture even for a name that has just been served from the
    // atlas.
    EXPECT_EQ(engine.getTexture("in_atlas.png", false)->kind(), kResourceTexture);
    EXPECT_EQ(engine.getTexture(nullptr), nullptr);

    // The atlases stay loaded, so the switch has to be consulted on each request, not just while
    // loading.
    engine.setAtlasEnabled(false);
    EXPECT_EQ(engine.getTexture("in_atlas.png")->kind(), kResourceTexture) << "the atlas switch is off";
}

} // namespace

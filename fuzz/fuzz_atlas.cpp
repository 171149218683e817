// Atlases. The first byte picks the file: even, the rest is an atlas map
// ("data/atlas/ui.map"); odd, the rest is the atlas list
// "data/atlas/atlas_map.cfg", whose atlases are read from a scratch folder
// that holds one map, "data/atlas/ui.map".
#include "Core/HoAtlas.h"
#include "Core/HoResourceManager.h"

#include "FuzzInput.h"
#include "FuzzScope.h"
#include "ScratchFolder.h"

#include <memory>
#include <string>

namespace {

// Every region is found by its name (the first region of that name), and
// every atlas kept has pages whose formats and textures match its count.
void checkIndex(const HoAtlasIndex& index)
{
    for (const HoAtlas* atlas : index.atlases()) {
        FUZZ_CHECK(atlas->pageCount >= 1 && atlas->pageCount <= HoAtlas::kMaxPages);
        FUZZ_CHECK(atlas->pageFormats.count == atlas->pageCount);
        FUZZ_CHECK(atlas->pages.count == atlas->pageCount);
        for (const HoAtlasTextureInfo* region : atlas->regions) {
            const HoAtlasTextureInfo* found = index.find(region->name);
            FUZZ_CHECK(found != nullptr);
            atlas->pageTexture(region->page);
        }
        atlas->pageTexture(0);
        atlas->pageTexture(atlas->pageCount + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScratchFolder inScratch;
    FuzzScope scope;
    FuzzInput input(data, size);
    bool list = input.takeByte() & 1;
    std::string text = input.takeRest();

    HoResourceManager cache;
    HoAtlasIndex index;
    if (list) {
        static bool written = false;
        if (!written) {
            ScratchFolder::write("data/atlas/ui.map", "pages=2\nformat=png,dds\nscale=0.5\nbutton=0,0,64,32,1\n"
                                                      "lamp=10,20,30,40,2:1,2,3,4\n");
            written = true;
        }
        index.loadList(text.c_str(), cache);
    } else {
        auto atlas = std::make_unique<HoAtlas>("ui");
        atlas->readText(text.c_str(), "data/atlas/ui.map", cache);
        FUZZ_CHECK(atlas->scale > 0.0f);
        FUZZ_CHECK(atlas->pageCount <= HoAtlas::kMaxPages);
        index.add(atlas.release());
    }
    checkIndex(index);
    return 0;
}

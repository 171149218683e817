// Particle definitions. The input is up to three definition files separated
// by zero bytes, written as "data/particles/a.particles", "b.particles" and
// "c.particles" of a scratch folder; "a" is then fetched through a resource
// cache, so its `P` lines fetch the others (or a, or files that are not
// there) as the engine does. The first file is also parsed on its own,
// without a cache.
#include "Core/HoParticleSystem.h"
#include "Core/HoResourceManager.h"

#include "FuzzInput.h"
#include "FuzzScope.h"
#include "ScratchFolder.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

const char* const kFiles[] = {"data/particles/a.particles", "data/particles/b.particles", "data/particles/c.particles"};

// Every sub-system link keeps the graph free of cycles, at any depth.
void checkAcyclic(const HoParticleSystem* definition, int depth)
{
    FUZZ_CHECK(depth < 10000);
    for (const HoParticleSystem* sub : definition->subSystems) {
        FUZZ_CHECK(sub != nullptr);
        FUZZ_CHECK(!sub->reaches(definition));
        checkAcyclic(sub, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScratchFolder inScratch;
    FuzzScope scope;

    std::vector<std::string> files;
    std::string all(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; files.size() < 3;) {
        size_t end = all.find('\0', start);
        files.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (i < files.size())
            ScratchFolder::write(kFiles[i], files[i]);
        else
            ScratchFolder::remove(kFiles[i]);
    }

    HoParticleSystem alone;
    alone.reset();
    alone.parse(files[0].c_str(), nullptr, "a.particles");
    FUZZ_CHECK(alone.subSystems.count == 0);

    HoResourceManager cache;
    HoParticleSystem* definition = cache.getParticleSystem(kFiles[0]);
    FUZZ_CHECK(definition != nullptr);
    checkAcyclic(definition, 0);
    if (definition->image)
        FUZZ_CHECK(definition->image->path.rfind(HoParticleSystem::folder(), 0) == 0);
    cache.release(definition);
    return 0;
}

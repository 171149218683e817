// Freeing N objects while K kept references live elsewhere.
//
// Each freed object lets go of the references into it from its destructor
// (keptrefs::released). Freed one by one, each of those walks the whole kept
// list: the cost per object grows with K. Handed to a content's limbo, the
// batch is swept once before the free and the destructors find their range
// retired, so the cost per object stays flat. Both are timed at N and at 8N
// (with K = N, as when every clone of a scene shows a borrowed picture),
// beside a plain delete of the same objects with no kept reference alive.
// Printed: the time per freed object of each path at both sizes, and the
// growth from N to 8N (aim: about 1.0 for the limbo).
//
// Then the whole engine's case: a location of clones of an element with a
// particle system (each clone runs an emitter of its own, which keeps
// references to its clone, and the clone one to it), freed by one
// `goto_clean`, at 2,500 and 20,000 clones. Printed: the time per clone of
// the frame that rebuilds the location and frees the old one, the walks
// over the kept list in that frame, and the growth from one size to the
// other (aim: about 1.0, and walks that do not grow).
//
// Run from the build folder: bench/strova_bench_kept_free
#include "Core/HoKept.h"
#include "Core/HoParticleSystem.h"
#include "SceneObjects/ContentWorld.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaseObjects = 4000;
constexpr int kRepetitions = 5;  // the best of each is kept

struct Stays {
    int value = 0;
};

// An object made on its own, as a clone or an emitter is.
struct Freed {
    explicit Freed(bool tracked) : tracked_(tracked) {}
    ~Freed()
    {
        if (tracked_)
            keptrefs::released(this, sizeof(*this));
    }
    bool tracked_;
    char payload[120] = {};
};

enum class Path { plain, oneByOne, limbo };

// Seconds per freed object for one free of n objects with n references
// alive elsewhere (none for the plain path).
double freeOnce(Path path, int n)
{
    std::vector<Stays> stays(static_cast<std::size_t>(n));
    std::vector<HoKept<Stays>> refs;
    if (path != Path::plain) {
        refs.reserve(stays.size());
        for (Stays& target : stays)
            refs.emplace_back(&target);
    }
    std::vector<Freed*> objects;
    objects.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        objects.push_back(new Freed(path != Path::plain));

    const auto start = Clock::now();
    if (path == Path::limbo) {
        // The calls a content's sweep and its limbo (HoRetiredObjects) make:
        // the sweep at the retirement and its record of the ranges, the last
        // sweep of the batch, then the record forgotten and the free, which
        // the batch's own ranges spare the walk.
        std::vector<std::uintptr_t> going;
        going.reserve(objects.size());
        for (Freed* object : objects)
            going.push_back(reinterpret_cast<std::uintptr_t>(object));
        std::sort(going.begin(), going.end());
        auto isGoing = [&going](const void* target) {
            auto at = reinterpret_cast<std::uintptr_t>(target);
            auto next = std::upper_bound(going.begin(), going.end(), at);
            return next != going.begin() && at - *std::prev(next) < sizeof(Freed);
        };
        const int batch = 0;
        keptrefs::dropInto(isGoing);
        for (Freed* object : objects)
            keptrefs::addRetired(&batch, object, sizeof(Freed));
        keptrefs::dropInto(isGoing);
        keptrefs::InSweptFree swept;
        keptrefs::forgetRetired(&batch);
        for (Freed* object : objects)
            swept.add(object, sizeof(Freed));
        swept.start();
        for (Freed* object : objects)
            delete object;
    } else {
        for (Freed* object : objects)
            delete object;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds / n;
}

constexpr int kBaseClones = 2500;

struct Rebuild {
    double secondsPerClone;
    std::size_t walks;
};

// One frame that rebuilds a room of clones clones by `goto_clean` and frees
// the old room at its end.
Rebuild gotoCleanOnce(int clones)
{
    ContentWorld world;
    world.addGlobal();
    HoScene* hall = world.add("hall");
    world.files(hall, "O door\n", "on clean_room { goto_clean room }\n");
    HoScene* room = world.add("room");
    world.files(room, "O lamp\n", "");
    for (HoScene* scene : {world.content.globalScene(), hall, room})
        scene->load();
    HoParticleSystem definition;
    definition.parse("Q 0 0 1\nE 100\nL 1\n", nullptr, "bench");
    ESceneElement* lamp = room->findElement("lamp");
    lamp->particleSystem = &definition;
    lamp->particles = world.content.particlePools().obtainInstance(nullptr);
    for (int i = 0; i < clones; ++i) {
        // Each clone takes an emitter of its own, started by its tick.
        if (ESceneElement* clone = room->cloneElement(lamp, "copy"))
            clone->tickParticles();
    }
    if (room->clones.count != clones)
        std::fprintf(stderr, "made %d clones of %d\n", room->clones.count, clones);
    hall->script->getSignal("clean_room")->fireNext = true;
    const std::size_t walks = keptrefs::walks();
    const auto start = Clock::now();
    world.tick();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {seconds / clones, keptrefs::walks() - walks};
}

} // namespace

int main()
{
    const int small = kBaseObjects;
    const int large = 8 * kBaseObjects;
    const struct {
        const char* name;
        Path path;
    } paths[] = {{"plain delete, no reference alive", Path::plain},
                 {"one by one, K = N references alive", Path::oneByOne},
                 {"the limbo's batch, K = N references alive", Path::limbo}};
    std::printf("%-44s %14s %14s %8s\n", "path", "ns/object N", "ns/object 8N", "8N / N");
    double limboLarge = 0.0;
    double plainLarge = 0.0;
    for (const auto& path : paths) {
        // Interleaved: each size's run follows the other's.
        double atSmall = 1e9;
        double atLarge = 1e9;
        for (int i = 0; i < kRepetitions; ++i) {
            atSmall = std::min(atSmall, freeOnce(path.path, small));
            atLarge = std::min(atLarge, freeOnce(path.path, large));
        }
        std::printf("%-44s %14.1f %14.1f %8.2f\n", path.name, atSmall * 1e9, atLarge * 1e9, atLarge / atSmall);
        if (path.path == Path::limbo)
            limboLarge = atLarge;
        if (path.path == Path::plain)
            plainLarge = atLarge;
    }
    std::printf("N = %d. The limbo at 8N against a plain delete: %.2f\n", small, limboLarge / plainLarge);

    std::printf("\n%-44s %14s %14s %8s\n", "goto_clean of a room of clones with emitters", "ns/clone N",
                "ns/clone 8N", "8N / N");
    Rebuild atSmall{1e9, 0};
    Rebuild atLarge{1e9, 0};
    for (int i = 0; i < kRepetitions; ++i) {
        const Rebuild s = gotoCleanOnce(kBaseClones);
        const Rebuild l = gotoCleanOnce(8 * kBaseClones);
        atSmall = s.secondsPerClone < atSmall.secondsPerClone ? s : atSmall;
        atLarge = l.secondsPerClone < atLarge.secondsPerClone ? l : atLarge;
    }
    std::printf("%-44s %14.1f %14.1f %8.2f\n", "the frame of the rebuild", atSmall.secondsPerClone * 1e9,
                atLarge.secondsPerClone * 1e9, atLarge.secondsPerClone / atSmall.secondsPerClone);
    std::printf("N = %d clones. Walks over the kept list in the frame: %zu at N, %zu at 8N\n", kBaseClones,
                atSmall.walks, atLarge.walks);
    return 0;
}

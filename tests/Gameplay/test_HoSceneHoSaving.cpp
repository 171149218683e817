// Tests of the saved state of a hidden-object search, in the binary and the
// XML form: a search played half-way is read into a fresh scene, which goes
// on from there (found objects and their companions hidden, items in their
// slots, a strike-out continuing from its width); elements the scene no
// longer has are skipped; damaged names are cut.
#include "HoSceneWorld.h"

#include "Core/HoKept.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using hotest::HoWorld;
using hotest::element;

namespace {

bool roundTripBinary(HoScene& from, HoScene& to)
{
    HoSaveStream out;
    out.beginWrite();
    if (!from.serializeBinary(out))
        return false;
    HoSaveStream in;
    if (!in.beginRead(out.bytes()))
        return false;
    char tag = 0;
    const char* sceneName = nullptr;
    if (!in.serializeBytes(&tag, 1) || tag != 'S' || !in.serializeText(sceneName))
        return false;
    return to.serializeBinary(in);
}

bool roundTripXml(HoScene& from, HoScene& to)
{
    HoXmlArchive out(from.content);
    out.beginSave("");
    out.cursor = out.cursor.append_child("Scene");
    from.serializeXml(out);
    HoXmlArchive in(to.content);
    if (!in.loadText(HoXmlArchive::documentText(out.globalDocument).c_str()))
        return false;
    in.cursor = in.globalDocument.child("Scene");
    return to.serializeXml(in);
}

const std::string kScene = element("ho_a", 100) + element("picked_ho_a", 100) + element("ho_b", 300) +
                           element("ho_AB", 500) + element("ho_c|1", 700) + element("ho_c|2", 800);
const char* kScript = "init {\n  set #e_override_ho_pick 3\n}\n";
// Each test runs in both save forms.
const struct {
    const char* form;
    std::function<bool(HoScene&, HoScene&)> roundTrip;
} kForms[] = {{"binary", roundTripBinary}, {"xml", roundTripXml}};

} // namespace

TEST(HoSceneHoSaving, HalfPlayedSearchGoesOnAfterLoading)
{
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.form);
        HoWorld played(kScene + element("lamp", 50), kScript);
        HoWorld::run(played.desk, "call ho_do_init");
        played.ticks(3);
        played.find("ho_a")->pick();
        played.ticks(100);
        played.find("ho_c|1")->pick();
        played.ticks(100);
        played.find("ho_AB")->pick();
        played.ticks(75);  // half-way through its strike-out
        HoSceneElementHoInfo* striking = played.find("ho_AB")->hoInfo;
        ASSERT_TRUE(striking->strikingOut);
        const float savedWidth = striking->strikeoutWidth;
        ASSERT_GT(savedWidth, 0.0f);

        // The fresh scene lacks "lamp", which has no record.
        HoWorld fresh(kScene, kScript);
        fresh.ticks(3);
        ASSERT_TRUE(form.roundTrip(*played.desk, *fresh.desk));
        HoSceneHo& desk = *fresh.desk;
        EXPECT_TRUE(desk.started);
        EXPECT_FALSE(desk.finished);
        ASSERT_EQ(desk.items.count, played.desk->items.count);
        for (int i = 0; i < desk.items.count; ++i) {
            const HoSceneHOItem* saved = played.desk->items[i];
            const HoSceneHOItem* loaded = desk.items[i];
            EXPECT_STREQ(loaded->name, saved->name);
            EXPECT_EQ(loaded->index, saved->index);
            EXPECT_FLOAT_EQ(loaded->x, saved->x) << "the slot of its saved index";
            EXPECT_FLOAT_EQ(loaded->y, saved->y);
            EXPECT_EQ(loaded->elements.count, saved->elements.count);
            EXPECT_EQ(loaded->lastFoundIndex, saved->lastFoundIndex);
            EXPECT_EQ(loaded->foundCount, saved->foundCount);
        }
        EXPECT_FALSE(fresh.find("ho_a")->visible) << "found: hidden again";
        EXPECT_FALSE(fresh.find("picked_ho_a")->visible) << "its companion too";
        EXPECT_FALSE(fresh.find("ho_c|1")->visible);
        EXPECT_TRUE(fresh.find("ho_c|2")->visible);
        EXPECT_TRUE(fresh.find("ho_b")->visible);
        EXPECT_EQ(fresh.find("ho_c|2")->hoInfo->item, desk.findItem("ho_c"));
        EXPECT_EQ(desk.entryText(fresh.find("ho_c|2")), "c (1)");

        // The strike-out goes on from its saved width.
        HoSceneElementHoInfo* loaded = fresh.find("ho_AB")->hoInfo;
        EXPECT_TRUE(loaded->strikingOut);
        EXPECT_FLOAT_EQ(loaded->strikeoutWidth, savedWidth);
        fresh.ticks(1);
        EXPECT_FLOAT_EQ(loaded->strikeoutWidth, savedWidth + 2);

        // And the search can be finished.
        fresh.ticks(100);
        fresh.findAndSettle("ho_b");
        fresh.findAndSettle("ho_c|2");
        EXPECT_TRUE(desk.finished);
    }
}

TEST(HoSceneHoSaving, DamagedNamesAreCutAndUnknownRecordsSkipped)
{
    HoWorld world(element("ho_a") + element("ho_b", 300), kScript);
    HoSaveStream out;
    out.beginWrite();
    ASSERT_TRUE(world.desk->HoScene::serializeBinary(out));
    auto tag = [&](char t) { out.serializeBytes(&t, 1); };
    auto flag = [&](uint8_t b) { out.serializeBytes(&b, 1); };
    int32_t zero = 0, one = 1, two = 2;
    EValue total;
    total.setNumber(4);
    tag('H');
    flag(1);
    flag(0);
    out.serializeInt(zero);
    out.serializeInt(zero);
    out.serializeInt(two);
    out.serializeInt(two);
    out.serializeValue(total);
    tag('Q');  // an unknown record without contents
    const std::string longName = "ho_" + std::string(100, 'z');
    const char* name = longName.c_str();
    tag('O');
    out.serializeText(name);
    out.serializeInt(one);
    out.serializeInt(zero);
    out.serializeInt(zero);
    flag(0);
    flag(1);
    float alpha = 1;
    out.serializeFloat(alpha);
    // An element of the scene with has-info 0, then one the scene lacks
    // with a record.
    tag('L');
    const char* b = "ho_b";
    out.serializeText(b);
    flag(0);
    tag('L');
    const char* gone = "ho_gone";
    out.serializeText(gone);
    flag(1);
    HoSceneElementHoInfo info;
    info.strikeoutWidth = 5;
    info.serializeBinary(out);
    out.serializeText(name);
    tag('X');

    HoSaveStream in;
    ASSERT_TRUE(in.beginRead(out.bytes()));
    char header = 0;
    const char* sceneName = nullptr;
    ASSERT_TRUE(in.serializeBytes(&header, 1) && in.serializeText(sceneName));
    ASSERT_TRUE(world.desk->serializeBinary(in));
    ASSERT_EQ(world.desk->items.count, 1);
    EXPECT_EQ(std::string(world.desk->items[0]->name), longName.substr(0, 63));
    EXPECT_EQ(world.desk->items[0]->index, 1);
    EXPECT_TRUE(world.desk->started);
    EXPECT_EQ(world.desk->getProperty(internName("total_items"))->number, 4.0f);

    // A stream cut short fails the load.
    std::vector<uint8_t> bytes = out.bytes();
    bytes.resize(bytes.size() - 6);
    HoSaveStream cut;
    ASSERT_TRUE(cut.beginRead(bytes));
    ASSERT_TRUE(cut.serializeBytes(&header, 1) && cut.serializeText(sceneName));
    EXPECT_FALSE(world.desk->serializeBinary(cut));
}

// Reading a saved search takes each element's item by its name without
// making an item to cut the name: the walks over the kept references do not
// grow with the objects.
TEST(HoSceneHoSaving, ReadingASearchMakesNoItemToCutAName)
{
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.form);
        auto walks = [&form](int count) {
            HoWorld played(hotest::objects(count), kScript);
            HoWorld::run(played.desk, "call ho_do_init 0 99");
            played.ticks(3);
            HoWorld fresh(hotest::objects(count), kScript);
            fresh.ticks(3);
            const std::size_t before = keptrefs::walks();
            EXPECT_TRUE(form.roundTrip(*played.desk, *fresh.desk));
            const std::size_t walked = keptrefs::walks() - before;
            EXPECT_EQ(fresh.desk->items.count, count);
            return walked;
        };
        EXPECT_EQ(walks(4), walks(30));
    }
}

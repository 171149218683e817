// Parameter readers shared by command families: groups and sounds.
#include "Script/HoScriptContext.h"

#include "Kit/Base/KRandom.h"
#include "Script/HoScriptContextSeam.h"

ESceneGroup* HoScriptCommand::getGroupParameter(HoScriptContext* context)
{
    EValue* value = context->read(parameter(0));
    ESceneGroup* group = value != nullptr ? value->getGroup() : nullptr;
    if (group != nullptr)
        HoScriptContextSeam::current().markGroupReferenced(group);
    return group;
}

HoSound* HoScriptCommand::getSoundParameter(HoScriptContext* context, int slot)
{
    EValue* value = context->read(parameter(slot));
    HoSound* sound = value != nullptr ? value->getSound() : nullptr;
    if (sound == nullptr)
        return nullptr;
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    int variants = seam.soundVariantCount(sound);
    if (variants <= 0)
        return sound;
    if (variants == 1) {
        seam.setLastSoundVariant(sound, 0);
        return seam.soundVariant(sound, 0);
    }

    // A variant is drawn with weight 1 each, the last one with 0.95, and
    // never the one chosen last time. Drawing from the others directly gives
    // the same odds as drawing again until it differs, with one draw.
    int last = seam.lastSoundVariant(sound);
    auto weight = [variants](int index) { return index == variants - 1 ? 0.95 : 1.0; };
    double total = 0.0;
    for (int i = 0; i < variants; ++i) {
        if (i != last)
            total += weight(i);
    }
    double point = KRandom::mersenneNext() * (1.0 / 4294967296.0) * total;
    int chosen = -1;
    for (int i = 0; i < variants; ++i) {
        if (i == last)
            continue;
        chosen = i;  // the last allowed index takes any rounding left over
        point -= weight(i);
        if (point < 0.0)
            break;
    }
    seam.setLastSoundVariant(sound, chosen);
    return seam.soundVariant(sound, chosen);
}

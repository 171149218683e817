// Text dumps for comparing what two loads produced: the records of a
// compiled stream, and everything a scene file puts into a scene.
#pragma once

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneElementProperty.h"
#include "SceneObjects/ESceneLoader.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneParts.h"

#include <sstream>
#include <string>
#include <vector>

// One line per record: tag, alternative and fields ("C 0 s:doors i:1 i:2").
inline std::vector<std::string> decodeRecords(ESceneLoader& loader)
{
    std::vector<std::string> records;
    // The loader's own read position is used, so rewinding first makes the dump cover the whole
    // stream whatever was read from it before.
    loader.position = 0;
    while (!loader.atEnd()) {
        int32_t tag = 0;
        int32_t alternative = 0;
        // A stream that ends inside a record's two header words stops the dump here, and the
        // records decoded so far are still returned.
        if (!loader.readInt(tag) || !loader.readInt(alternative))
            break;
        std::ostringstream line;
        // Only the low byte of each word counts. A tag word of 0x5A5A0043 masks to 0x43 and prints
        // as C, so noise in the upper bytes can't make two dumps differ.
        line << static_cast<char>(tag & 0xFF) << ' ' << (alternative & 0xFF);
        std::string letters;
        // The stream doesn't describe its own fields. The grammar row for the tag, together with
        // the alternative, gives one letter per field, and those letters decide which read comes
        // next. A wrong letter would put later reads out of step.
        ESceneLoader::fieldList(ESceneLoader::grammarRow(static_cast<char>(tag & 0xFF)), alternative & 0xFF, letters);
        for (char letter : letters) {
            if (letter == 'f') {
                float value = 0;
                loader.readFloat(value);
                line << " f:" << value;
            } else if (letter == 'i') {
                int32_t value = 0;
                loader.readInt(value);
                line << " i:" << value;
            } else {
                // A null result prints as <cut>, which keeps a string that couldn't be read apart
                // from an empty one, printed as a bare "s:".
                const char* text = loader.readString();
                line << " s:" << (text ? text : "<cut>");
            }
        }
        records.push_back(line.str());
    }
    // Leaves the loader at the start, so the caller can go on to read the same stream from its
    // first record.
    loader.position = 0;
    return records;
}

// Number 1 prints as 1 and text 1 prints in quotes, so a change of type shows up even when the
// characters agree. Other kinds print just their type, so two values of such a type look alike
// here whatever they hold.
inline void dumpValue(std::ostream& out, const char* label, const EValue& value)
{
    out << ' ' << label << '=';
    if (value.isNumber())
        out << value.number;
    else if (value.isText())
        out << '"' << value.text << '"';
    else
        out << "<" << value.type << ">";
}

// Everything the scene file reader fills in, element by element, then the
// tracks and the groups.
inline std::string dumpScene(const HoScene& scene)
{
    // Floats go through the stream's default precision of six significant digits, so 0.1234567 and
    // 0.1234568 both print as 0.123457 and compare equal.
    std::ostringstream out;
    for (const ESceneElement* e : scene.elements()) {
        out << "element " << e->name << " resource=" << (e->resourceName ? e->resourceName : "-")
            << " parent=" << (e->parentName ? e->parentName : "-") << " size=" << e->width << 'x' << e->height
            << " visible=" << e->visible << " trackEnd=" << e->trackEndTime;
        // The first entry spells out std::pair because the element type of the list is deduced
        // from it, and the plain braces after it convert to that type. Pointers avoid copying the
        // values.
        for (auto [label, value] : {std::pair{"x", &e->x}, {"y", &e->y}, {"z", &e->z}, {"sx", &e->sx},
                                    {"sy", &e->sy}, {"angle", &e->angle}, {"a", &e->a}, {"r", &e->r},
                                    {"g", &e->g}, {"b", &e->b}, {"speed", &e->speed}, {"index", &e->index},
                                    {"active", &e->active}, {"text_key", &e->textKey},
                                    {"pivot_x", &e->transform.pivotX}, {"pivot_y", &e->transform.pivotY},
                                    {"color_r", &e->textColorR}, {"color_g", &e->textColorG},
                                    {"color_b", &e->textColorB}})
            dumpValue(out, label, *value);
        out << " inherit=";
        for (bool flag : e->inherit)
            out << flag;
        // From here on many fields are printed without labels, so a difference is located by its
        // position in the line.
        out << "\n  style " << e->fontId << ' ' << e->textCentred << ' ' << e->textFollowsRotation << ' '
            << e->textHiddenBox << ' ' << e->textSpacing << ' ' << e->textQuadOption << ' '
            << e->textOutlineThickness << ' ' << e->textOutline << ' ' << e->textScaled;
        out << "\n  parallax " << e->parallaxFactor << ' ' << e->parallaxXOn << ' ' << e->parallaxYOn << ' '
            << e->parallaxSmoothing;
        out << "\n  wave " << e->waveColumns << ' ' << e->waveColumnFrequency << ' ' << e->waveColumnAmplitude << ' '
            << e->waveRows << ' ' << e->waveRowFrequency << ' ' << e->waveRowAmplitude << ' '
            << static_cast<int>(e->waveMode) << ' ' << e->waveTint;
        // Optional parts get a line only when present, so an element with an all-zero swing still
        // differs from one with none.
        if (const ESceneElementSwing* s = e->swing) {
            out << "\n  swing " << s->on << ' ' << s->rotationPeriod << ' ' << s->rotationAmplitude << ' '
                << s->rotationRandom << ' ' << s->scalePeriod << ' ' << s->scaleXAmplitude << ' ' << s->scaleYAmplitude
                << ' ' << s->scaleRandom << ' ' << s->driftEasing << ' ' << s->driftPeriod << ' ' << s->driftXRange
                << ' ' << s->driftYRange << ' ' << s->driftXRandom << ' ' << s->driftYRandom << ' ' << s->alphaPeriod
                << ' ' << s->alphaAmplitude << ' ' << s->alphaRandom;
        }
        if (const HoRenderable* renderable = e->renderable) {
            out << "\n  image kind=" << renderable->kind << " name=" << (renderable->name ? renderable->name : "-")
                << " blend=" << static_cast<int>(renderable->blendMode);
            // The kind is tested before each downcast, since the fields read next exist only in
            // that derived type.
            if (renderable->kind == HoRenderable::kSceneImage) {
                auto* image = static_cast<const HoSceneImage*>(renderable);
                // The casts to int make small integer types print as digits, not as characters.
                out << " grid=" << static_cast<int>(image->columns) << 'x' << static_cast<int>(image->rows)
                    << " start=" << static_cast<int>(image->startFrame) << " fps=" << image->framesPerSecond
                    << " delay=" << image->delay;
            } else if (renderable->kind == HoRenderable::kAnimatedImage) {
                auto* animation = static_cast<const HoAnimatedImage*>(renderable);
                out << " definition=" << animation->folder << '/' << animation->fileName;
            }
        }
        for (int p = 0; p < e->hotspotCount; ++p) {
            const ESceneElementHotspot& polygon = e->hotspots[p];
            out << "\n  polygon " << polygon.pointCount << ':';
            for (int k = 0; k < polygon.pointCount; ++k)
                out << " (" << polygon.points[k].x << ',' << polygon.points[k].y << ')';
        }
        if (e->spine != nullptr)
            out << "\n  spine " << e->spine->atlasPath << ' ' << e->spine->jsonPath;
        out << '\n';
    }
    // A track holds a pointer to the value it drives, not a name. The slot is found by comparing
    // that address with the element's own values, and stays "?" for a target outside this list,
    // such as index or active.
    for (const ESceneElementProperty* track : scene.tracks) {
        const ESceneElement* e = track->element;
        const char* slot = "?";
        for (auto [label, value] : {std::pair{"x", &e->x}, {"y", &e->y}, {"z", &e->z}, {"sx", &e->sx},
                                    {"sy", &e->sy}, {"angle", &e->angle}, {"a", &e->a}, {"r", &e->r},
                                    {"g", &e->g}, {"b", &e->b}, {"speed", &e->speed}}) {
            if (track->target == value)
                slot = label;
        }
        out << "track " << e->name << ' ' << slot << " keys";
        // Keys print as time:value in stored order, so a key at time 0 with value 40 reads 0:40.
        for (int k = 0; k < track->keyCount; ++k)
            out << ' ' << track->keyTimes[k] << ':' << track->keyValues[k];
        out << '\n';
    }
    // Members are written by name, since addresses would differ between two loads, and in list
    // order, so a reordered group counts as a difference.
    for (const ESceneGroup* group : scene.groups) {
        out << "group " << group->name << ' ' << group->frameStart << ".." << group->frameEnd << ':';
        for (const ESceneElement* member : group->memberList())
            out << ' ' << member->name;
        out << '\n';
    }
    return out.str();
}

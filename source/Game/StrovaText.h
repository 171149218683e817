// What the engine object keeps for text: the character-set lists, the
// localization table, the font table, the batch and the transform records.
// Internal to the engine object's text files (StrovaText.cpp,
// StrovaLocalization.cpp).
#pragma once

#include "Core/EArray.h"
#include "Core/ENamedArray.h"
#include "Core/EProducer.h"
#include "Game/Strova.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class HoConfiguration;
class HoFont;
class KBatch;
class KGraphic;

struct StrovaTextState {
    StrovaTextState();
    ~StrovaTextState();

    // "data/game.cfg", held while the engine lives.
    HoConfiguration* gameSettings = nullptr;

    // The character lists handed to the kit (UTF-8).
    std::vector<std::string> characterSets;

    ENamedArray<Strova::HoLocalizationEntry*> localization;
    std::unique_ptr<EProducer<Strova::HoLocalizationEntry>> localizationPool;

    // Indexed by font number; slot 0 and numbers without a font are null.
    EArray<HoFont*, 0> fonts;

    std::unique_ptr<KBatch> batch;
    KGraphic* boundPicture = nullptr;
    int boundBlendMode = 0;

    // Window transforms made by each push of the engine's transform stack.
    EArray<int, 0> transformRecords;

    bool clipActive = false;
    float clip[4] = {};
};

// Reads a localization table held in memory, in either form (the spreadsheet
// XML or the simple LOCALIZATION form), handing each entry to append in file
// order. False, with a message naming path and the line, when the XML does not
// parse; nothing is appended then.
bool readLocalizationTable(const char* path, const char* data, size_t size,
                           const std::function<void(const char* key, const char* text)>& append);

// Text forms of parsed blocks and compiled values, so tests compare what the
// parser and the compiler made against one expected line.
//
//   parsed block   commands joined by "; ", each "name(slot,slot,...)": an
//                  uncompiled word as written, literal text in quotes, a
//                  nested block in braces, an empty slot as "_"
//   compiled value n:1.5  t:abc  var:$x  el:scene/door  scene:forest
//                  fn:scene/name (also task:, sig:)  snd:path  obj:name
//                  prop(<object>).name  idx(<base>)[<index>] or [<i>,<j>]
//                  so(<scene>).<target type>:<name value>  none
#pragma once

#include "ScriptWorld.h"

#include "Script/HoScriptBlock.h"

#include <cstdio>
#include <string>

// Renders parsed blocks and compiled values as single strings that tests can compare. Block and
// slot rendering call each other, since a slot may hold a nested block, which is why this
// declaration comes first. Compiled values recurse in the same way through properties, indexing
// and scene objects. Names of entities come from the current EValueEntities, so one must be in
// place before a compiled value is rendered.
inline std::string blockText(const HoScriptBlock* block);

inline std::string slotText(const EValue& slot)
{
    switch (slot.type) {
    case vtNone:
        return "_";
    case vtIdentifier:
        return slot.text;
    case vtText:
        return std::string("'") + slot.text + "'";
    case vtBlock:
        return "{" + blockText(slot.getBlock()) + "}";
    default:
        return "?" + std::to_string(slot.type);
    }
}

inline std::string blockText(const HoScriptBlock* block)
{
    std::string text;
    for (const HoScriptCommand* command : *block) {
        // The text is empty only before the first command, as each command adds at least its
        // parentheses.
        if (!text.empty())
            text += "; ";
        text += command->description->name;
        text += "(";
        // Runs over the whole signature, not just the words written, so an empty slot still shows:
        // three slots with only the first filled give name(x,_,_).
        for (int i = 0; i < command->description->signatureLength; ++i) {
            if (i > 0)
                text += ",";
            text += slotText(command->parameters[i]);
        }
        text += ")";
    }
    return text;
}

inline std::string numberText(float x)
{
    char buffer[32];
    // %g keeps six significant digits and drops trailing zeros: 0.1f prints as 0.1 and 2.0f as 2,
    // but 1234567 becomes 1.23457e+06, so numbers differing only beyond the sixth digit look
    // equal.
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(x));
    return buffer;
}

inline std::string compiledText(const EValue& value)
{
    EValueEntities& entities = EValueEntities::current();
    auto named = [&](const char* prefix) {
        // Asked before the null check below, so namesOf must accept a reference whose pointer is
        // null.
        EValueNames names = entities.namesOf(value, false);
        std::string text = prefix;
        if (value.pointer == nullptr)
            return text + "null";
        if (names.scene != nullptr)
            text += std::string(names.scene) + "/";
        return text + (names.name ? names.name : "?");
    };
    switch (value.type) {
    case vtNone:
        return "none";
    case vtNumber:
        return "n:" + numberText(value.number);
    case vtText:
        return std::string("t:") + value.text;
    case vtVariable:
        return std::string("var:") + value.getVariable()->name;
    case vtElement:
        return named("el:");
    case vtScene:
        return value.pointer ? std::string("scene:") + ScriptWorld::fake(value.getScene())->name : "scene:null";
    case vtFunction:
        return named("fn:");
    case vtTask:
        return named("task:");
    case vtSignal:
        return named("sig:");
    case vtSound:
        return "snd:" + ScriptWorld::fake(value.getSound())->path;
    case vtObject:
        return named("obj:");
    case vtInventoryItem:
        // Only presence is shown, so two different items give the same text.
        return value.pointer ? "item" : "item:null";
    case vtGroup:
        return value.pointer ? "group" : "group:null";
    case vtProperty:
        return "prop(" + compiledText(value.getProperty()->object) + ")." + value.getProperty()->name;
    case vtIndexing: {
        const EValueIndexing& indexing = *value.getIndexing();
        std::string text = "idx(" + compiledText(indexing.base) + ")[" + compiledText(indexing.index);
        // A null second index means one dimension. With both present, the indexes 1 and 2 print as
        // [n:1,n:2].
        if (indexing.secondIndex != nullptr)
            text += "," + compiledText(*indexing.secondIndex);
        return text + "]";
    }
    case vtSceneObject: {
        const EValueSceneObject& object = *value.getSceneObject();
        // The target type appears as its enum number, so expected strings depend on the order of
        // EValueType. The name is rendered as a value of its own because it may be a variable
        // rather than fixed text.
        return "so(" + compiledText(object.scene) + ")." + std::to_string(object.targetType) + ":" +
               compiledText(object.name);
    }
    default:
        return "?" + std::to_string(value.type);
    }
}

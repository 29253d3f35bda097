/*
 * Builds the table of action names by code and the verb captions, and maps each action code to the
 * kind of parameter it reads. ActionNames is filled once during static initialisation from a short
 * list of code and name pairs. VerbNames starts from the default captions, and ResetVerbNames
 * restores them after the player overwrites one. ActionCarriedOut builds on ActionParameterOf.
 */
#include "logic/constevents.h"

#include <utility>

namespace {

// Codes missing from the list keep an empty name. For example, 43 has no name, so the editor has
// to caption it itself.
std::array<std::string, ActionCount> MakeActionNames() {
    std::array<std::string, ActionCount> names;
    const std::pair<int, const char*> named[] = {
        {0, "the end"},
        {10, "place item in world"},
        {11, "place item in inventory"},
        {20, "remove item from world"},
        {21, "remove item from inventory"},
        {30, "display description"},
        {31, "display text"},
        {40, "is object available"},
        {41, "is object in inventory"},
        {42, "is object in world"},
        {44, "check script:"},
        {50, "goto scene:"},
        {60, "play animation:"},
        {61, "stop animation:"},
        {65, "play sound:"},
        {66, "stop sound:"},
        {67, "play sound once:"},
        {68, "play music:"},
        {69, "stop music"},
        {70, "goto event:"},
        {80, "execute script:"},
        {90, "set subject"},
        {91, "set subjectitem on"},
        {92, "set subjectitem off"},
        {99, "start subject: "},
    };
    // Each listed code is below ActionCount (256), so the index stays inside the array.
    for (const auto& [code, name] : named) names[static_cast<size_t>(code)] = name;
    return names;
}

// The order follows TVerb, so index VerbInventory (5) is "Use Inventory Item".
constexpr std::array<const char*, VerbCount> DefaultVerbNames = {
    "Cancel", "Look", "Use", "Get", "Talk", "Use Inventory Item", "Collide"};

} // namespace

const std::array<std::string, ActionCount> ActionNames = MakeActionNames();
std::array<std::string, VerbCount> VerbNames = {
    DefaultVerbNames[0], DefaultVerbNames[1], DefaultVerbNames[2], DefaultVerbNames[3],
    DefaultVerbNames[4], DefaultVerbNames[5], DefaultVerbNames[6]};

// Restores all seven captions, including the inventory caption that the player replaces with an
// entry's name.
void ResetVerbNames() {
    for (size_t i = 0; i < VerbNames.size(); ++i) VerbNames[i] = DefaultVerbNames[i];
}

TActionParameter ActionParameterOf(int code) {
    using namespace ActionCode;
    // Any code not listed here gets None, for example 0, 30 and 69.
    switch (code) {
    case PlaceInWorld:
    case PlaceInInventory:
    case RemoveFromWorld:
    case RemoveFromInventory:
    case IsAvailable:
    case IsInInventory:
    case IsInWorld:
    case IsUsedWith:
    case PlayAnimation:
    case StopAnimation:
    case PlaySound:
    case StopSound:
    case PlaySoundOnce:
        return TActionParameter::Item;
    case DisplayText:
        return TActionParameter::Text;
    case GotoScene:
        return TActionParameter::Scene;
    case GotoEvent:
        return TActionParameter::Event;
    case SetSubject:
    case StartSubject:
        return TActionParameter::Dialog;
    case SubjectItemOn:
    case SubjectItemOff:
        return TActionParameter::Topic;
    case ExecuteScript:
    case CheckScript:
        return TActionParameter::Script;
    case PlayMusic:
        return TActionParameter::Music;
    default:
        return TActionParameter::None;
    }
}

bool ActionCarriedOut(int code) {
    // 30 and 69 read no parameter but still count as carried out. 0 gets None and does not count.
    // 43 counts through its Item parameter.
    return code == ActionCode::DisplayDescription || code == ActionCode::StopMusic ||
           ActionParameterOf(code) != TActionParameter::None;
}

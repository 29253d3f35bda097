#pragma once
// A game as plain data (the game document, its scenes and their worlds, the item-events and
// events documents) and its form as the package's XML entries, written the way the editor
// writes them.
#include "logic/Dialogs.h"
#include "logic/constevents.h"
#include "tools/gen/Assets.h"

#include <optional>
#include <string>
#include <vector>

struct TXyz {
    double X = 0, Y = 0, Z = 0;
};

struct TTextureRef {
    std::string Bitmap; // entry of folder "textures"
    double ScaleS = 1, ScaleT = 1;
};

struct TRgba {
    int R = 255, G = 255, B = 255, A = 255;
};

struct TMaterial {
    TRgba Ambient{255, 255, 255, 255};
    TRgba Diffuse{255, 255, 255, 255}; // an alpha below 255 draws the item in the transparent pass
    TRgba Specular{0, 0, 0, 255};
    TRgba Emission{0, 0, 0, 255};
    int Shininess = 0;
};

// Item types as the world document spells them.
namespace ItemType {
constexpr const char* Plane = "Plane";
constexpr const char* Cube = "Cube";
constexpr const char* Pyramid = "Pyramid";
constexpr const char* Cylinder = "Cylinder";
constexpr const char* Trigger = "Trigger";
constexpr const char* Mesh = "Mesh3ds";
constexpr const char* Light = "light";
} // namespace ItemType

struct TWorldItem {
    int Id = 0;
    std::string Name;
    std::string Type;
    std::string MeshName; // Mesh3ds only: entry of folder "3ds"
    TXyz Position;
    std::optional<TXyz> Rotate; // degrees
    std::optional<TXyz> Scale;  // 0 counts as 1
    std::optional<TTextureRef> Texture;
    std::optional<TMaterial> Color;
    std::string Sound; // entry of folder "soundfx"; empty: no sound element
    bool SoundPlaying = false;
    bool Visible = true;
    bool Collideable = false;
    bool Walkable = false;
    // Mesh3ds: the editor's animation range (the player runs every mesh's frames anyway).
    std::optional<std::pair<int, int>> Animation;
};

struct TScene {
    int Id = 0;
    std::string Name, Description;
    int World = 0; // the world entry is "world" + World + ".xml"
    TXyz Start;    // the player's eye
    int OnStartEvent = 0;
    std::string Music; // entry of folder "music"; empty: no music element
    // The first item is never listed by the editor, which takes it for the scene's own: the
    // light goes there.
    std::vector<TWorldItem> Items;
};

// Verbs of an item-events document: event numbers, 0 for none.
struct TVerbs {
    int Look = 0, Use = 0, Get = 0, Talk = 0, Inventory = 0, Collide = 0;
};

struct TItemEvents {
    int Number = 0;  // the entry is Number + ".xml"
    int World = 0;   // the scene's world number
    int WorldId = 0; // the world item it belongs to
    std::string Name, Description;
    TVerbs Verbs;
};

// Action codes the player carries out, as the player and the editor number them.
namespace Action = ActionCode;

struct TAction {
    int Code = 0;
    std::optional<std::string> Parameter;
};

struct TEvent {
    int Number = 0; // the entry is Number + ".xml"
    std::string Name, Description;
    std::vector<TAction> Actions;
};

// A Lua script of folder "scripts".
struct TScript {
    std::string Name, Text;
};

struct TGame {
    // The game's stable id, which names its players' saves folder; "" writes none.
    std::string GameId;
    std::string Description;
    std::string Author;
    std::string Skin = SkinEntry;
    int StartScene = 1;
    std::vector<TScene> Scenes;
    std::vector<TItemEvents> Items;
    std::vector<TEvent> Events;
    std::vector<TDialog> Dialogs; // the entry is Number + ".xml" in folder "dialogs"
    std::vector<TScript> Scripts;
};

std::string WorldEntryName(int world);

// xml/game.xml, xml/scenes.xml, worlds/worldN.xml, items/N.xml, events/N.xml and
// dialogs/N.xml.
std::vector<TEntry> GameEntries(const TGame& game);

// The editor's templates, as files item.xml, color.xml and event.xml (folder "templates").
std::vector<TEntry> TemplateEntries();

#pragma once
// The scene objects of the world document the scene's Edit tab works on, without widgets:
// inserting objects at the camera, finding them, completing a picked object with the
// elements the tabs edit, writing each tab's values into the object, turning an object into
// an item document, removing it, and writing the world document back into the package.
//
// An object is a child of the world element; the world's first child is never listed,
// selected or removed here. Values are text, as the documents hold them.
#include "editor/EntryBytes.h"
#include "engine/Camera.h"
#include "xml/xml.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The primitives the Insert menu makes: their type word and the prefix of their name.
struct TPrimitiveKind {
    const char* Type;
    const char* Prefix;
};
inline constexpr TPrimitiveKind PlaneKind{"Plane", "planenr"};
inline constexpr TPrimitiveKind CubeKind{"Cube", "cubenr"};
inline constexpr TPrimitiveKind PyramidKind{"Pyramid", "pyramidnr"};
inline constexpr TPrimitiveKind CylinderKind{"Cylinder", "Cylindernr"};
inline constexpr TPrimitiveKind TriggerKind{"Trigger", "Triggernr"};

// A camera coordinate as insertion writes it: the float widened exactly, up to 15
// significant digits (1.7f gives "1.70000004768372").
std::string CoordinateText(float value);

// The id after the highest id of the world's children, logging each child's id and the
// running maximum. A child without an integer id raises the conversion error.
int32_t NextObjectId(const TXMLNode& world);

// Makes a new object of unit scale at the given place and appends it to the world; returns its
// index. The object is not yet written to the package.
int InsertPrimitive(TXMLNode& world, const TPrimitiveKind& kind, const TCameraPosition& at);
int InsertMesh(TXMLNode& world, const std::string& entry, const TCameraPosition& at);
// Whether a mesh entry can be inserted: a ".3ds" or ".txt" entry, in any letter case.
bool IsMeshEntry(const std::string& entry);

// The first child (from child 0) whose id reads as id, or -1.
int FindObjectById(const TXMLNode& world, int32_t id);
// The first object (from child 1) whose name is exactly name, or -1.
int FindObjectByName(const TXMLNode& world, const std::string& name);
// The names of the objects, child 1 on, in order.
std::vector<std::string> ObjectNames(const TXMLNode& world);

// What the property tabs show of an object. Loading it appends the elements the tabs need
// when they are missing (collideable, walkable, animation, sound, with their defaults).
struct TObjectFields {
    std::string Name;
    std::array<std::string, 3> Position{"0", "0", "0"};
    std::array<std::string, 3> Rotation{"0", "0", "0"};
    std::array<std::string, 3> Scale{"0", "0", "0"};
    bool HasRotation = false, HasScale = false;
    bool Collideable = true, Walkable = true;
    bool AnimationPlaying = false;
    std::string AnimationFrom = "0", AnimationTo = "0";
    bool SoundPlaying = false;
    std::string SoundName;
    bool HasTexture = false;
    std::string TextureBitmap;
    bool TextureRepeat = false;
    bool HasTextureScale = false;
    std::array<std::string, 3> TextureScale;
};
TObjectFields LoadObjectFields(TXMLNode& object);

// The colour tab: four colours (ambient, diffuse, specular, emission) as red, green, blue,
// the diffuse alpha and the shininess. An object without colour shows white ambient and
// diffuse, black specular and emission, and 255 on both bars.
struct TRGB {
    int R = 0, G = 0, B = 0;
    bool operator==(const TRGB&) const = default;
};
struct TObjectColours {
    std::array<TRGB, 4> Colours{TRGB{255, 255, 255}, TRGB{255, 255, 255}, TRGB{}, TRGB{}};
    int Alpha = 255;
    int Power = 255;
};
TObjectColours LoadObjectColours(const TXMLNode& object);

// Placement texts as typed; ApplyPlacement stores them and gives back the texts the edits
// show afterwards (replacements made, cleared rotation and scale).
struct TPlacementTexts {
    std::array<std::string, 3> Position, Rotation, Scale;
};
TPlacementTexts ApplyPlacement(TXMLNode& object, TPlacementTexts texts, int objectIndex);
void ApplyNameAndFlags(TXMLNode& object, const std::string& name, bool walkable, bool collideable);
// Puts the texture on the object, creating texture with scale 1, 1, 1 and repeat when the
// object has none.
void AttachTexture(TXMLNode& object, const std::string& bitmap);
// Stores the texture scale (empty or unparsable texts become "1") and repeat flag; returns
// the texts stored.
std::array<std::string, 3> ApplyTextureSettings(TXMLNode& object, std::array<std::string, 3> scale,
                                                bool repeat);
// colourTemplate is the color element of the colour template, copied when the object has no
// colour.
void ApplyColours(TXMLNode& object, const TObjectColours& colours, const TXMLNode& colourTemplate);
void ApplyAnimation(TXMLNode& object, bool playing, const std::string& from, const std::string& to);
void ApplySound(TXMLNode& object, bool playing, const std::string& name);

// Item documents: the number after the highest one in folder "items" (logging each), and
// the item element made from the item template for the picked object. worldEntry is the
// world's entry name ("world12.xml").
int32_t NextItemNumber(const std::vector<std::string>& itemEntries);
std::unique_ptr<TXMLNode> MakeItemElement(const TXMLNode& itemTemplate, int32_t number,
                                          int32_t subjectId, const std::string& subjectName,
                                          const std::string& worldEntry);

// The item documents that belong to objects of the current world, by object id (the first
// document of an id, as the player takes it), each with its entry name.
std::map<int32_t, std::string> ItemDocumentsOfWorld();

// Writes the world element into "worlds"/its entry. The text of each object is kept and
// written again only when the object changed.
void SaveWorldDocument();
// Before the scene sceneId is shown again: when its world is the one in memory and the package
// still holds exactly that world's text, the world is kept for the scene's loading instead of
// being read and parsed again (true; stored then holds the entry's bytes, remembered as read).
bool KeepWorldIfUnchanged(const std::string& sceneId, TEntryBytes& stored);
// The world just read from text: when that is the text last written, the objects' texts are
// known at once (true); otherwise PrepareWorldText writes them, a few at a time, in idle time.
bool AdoptWorldText(const std::string& text);
// Writes the texts of up to count objects that have none yet; true when all have theirs.
bool PrepareWorldText(int count);
// Inserts node as child index of parent (index may be the child count).
void InsertChildAt(TXMLNode& parent, int index, std::unique_ptr<TXMLNode> node);
// Reads a template file (an XML document) and returns its root; raises when it cannot be
// opened or parsed.
std::unique_ptr<TXMLNode> ReadTemplate(const std::string& path);
// The file-name part of a picked entry name ("folder/wall.bmp" gives "wall.bmp").
std::string FileNamePart(const std::string& name);

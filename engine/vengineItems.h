#pragma once
// The world's items as drawing, collision and picking use them every frame. The world
// document stays the live store: its items are read into records once, and an item is read
// again as soon as anything in its element changes (every node carries a stamp that changes
// with anything below it), so a change made through the node API, by an event or by the
// editor, shows in the next frame, while a frame of an unchanged world does no lookup by
// name, no text conversion and no allocation.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TXMLNode;

enum class TItemType : uint8_t { Other, Plane, Cube, Pyramid, Cylinder, Trigger, Mesh, Light };

// Colour channels already divided by 255.
struct TItemMaterial {
    std::array<float, 4> Ambient{}, Diffuse{}, Specular{}, Emission{};
    float Shininess = 0.0f;
    bool operator==(const TItemMaterial&) const = default;
};

enum class TSoundState : uint8_t { Missing, Playing, Stopped, Other };

// One item as read from its element. Each group of numbers keeps whether its texts
// converted: a value that did not is raised, with the message the document reader gives,
// only where it is used, as reading the element there would.
struct TItemRecord {
    const TXMLNode* Node = nullptr;
    uint64_t Stamp = 0;

    bool HasType = false;
    TItemType Type = TItemType::Other;
    bool Hidden = false; // visible is "false"
    bool IdOk = false;
    int32_t Id = 0;
    bool PositionOk = false;
    std::array<float, 3> Position{};
    bool HasRotate = false, RotateOk = false;
    std::array<float, 3> Rotate{};
    bool HasScale = false, ScaleOk = false;
    std::array<float, 3> Scale{};

    bool HasTexture = false;
    bool HasBitmapId = false, BitmapIdOk = false;
    int32_t BitmapId = 0;
    bool TextureScaleOk = true;
    std::array<float, 3> TextureScale{1.0f, 1.0f, 1.0f};

    bool HasColor = false, ColorOk = false;
    TItemMaterial Material;

    // sound/name is present and not "none.wav".
    bool HasSound = false;
    std::string SoundName;
    TSoundState Sound = TSoundState::Missing;

    bool Collideable = false;
    bool Walkable = false;
    std::string MeshName; // "" when the element is missing
    bool HasMeshName = false;
    // animation/playing is "false": the model stands still (an event stopped it).
    bool AnimationStopped = false;
};

// What the records were read from; lives in the world state.
struct TItemRecords {
    const TXMLNode* World = nullptr;
    uint64_t Stamp = 0;
    std::vector<TItemRecord> Items;
};

// The record of the current world's item number index, brought up to date with the document
// first. An index outside the world raises the list's index error, as the element lookup does.
const TItemRecord& ItemRecord(int index);

// The required values, raising EGameDataError as the document reader does when the text is
// missing or does not convert.
TItemType RequireType(const TItemRecord& item, int index);
const std::array<float, 3>& RequirePosition(const TItemRecord& item, int index);
int32_t RequireId(const TItemRecord& item, int index);
const std::array<float, 3>& RequireRotate(const TItemRecord& item, int index);
const std::array<float, 3>& RequireScale(const TItemRecord& item, int index);
const TItemMaterial& RequireMaterial(const TItemRecord& item, int index);
// The texture's id (0 without bitmapid) and scale.
int32_t RequireBitmapId(const TItemRecord& item, int index);
const std::array<float, 3>& RequireTextureScale(const TItemRecord& item, int index);
TSoundState RequireSoundState(const TItemRecord& item, int index);
const std::string& RequireMeshName(const TItemRecord& item, int index);

// Whether every value is one the document reader takes: it refuses numbers beyond the float
// range, which a record keeps as infinity.
bool InFloatRange(const std::array<float, 3>& values);

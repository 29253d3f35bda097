/*
 * Edits a world document's objects as XML: inserting primitives and meshes under the next free id,
 * finding objects by id or name, loading an object's fields for the panels and writing edited
 * texts back with fallbacks. Loading also adds missing flag, animation and sound elements, so
 * reading an object can change the document. Item documents are tied to world objects by world
 * number and object id. Saving, comparing with the stored world, adopting and preparing texts all
 * go through one shared text cache.
 */
#include "editor/SceneObjects.h"

#include "common/Errors.h"
#include "editor/EditorDocs.h"
#include "editor/PackageWrites.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"
#include "xml/XMLTextCache.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

std::string CoordinateText(float value) {
    return FloatToStr(static_cast<double>(value));
}

namespace {

// The number after the highest of count numbers (from 0 on). One log line says how many were
// read, the highest and the result: a world of thousands of objects is read on every insertion.
int32_t NextAfterHighest(int count, const std::function<int32_t(int)>& numberAt,
                         const std::string& highestWord, const std::string& nextWord) {
    // Starting at 0 means an empty list gives 1 and negative numbers never win: numbers 3, 7 and 5
    // give 8.
    int32_t highest = 0;
    for (int i = 0; i < count; ++i) highest = std::max(highest, numberAt(i));
    const int32_t next = highest + 1;
    Log(IntToStr(count) + " read, " + highestWord + IntToStr(highest) + ", " + nextWord +
            IntToStr(next),
        "unit1");
    return next;
}

} // namespace

int32_t NextObjectId(const TXMLNode& world) {
    return NextAfterHighest(
        world.ChildCount(), [&](int i) { return StrToInt(world.ChildAt(i)->ChildValue("id")); },
        "oldnummer:=", "nummer:=");
}

namespace {

void AddPosition(TXMLNode& object, const TCameraPosition& at) {
    TXMLNode& position = object.AddNewChild("position");
    position.AddNewChild("x", CoordinateText(at.X));
    position.AddNewChild("y", CoordinateText(at.Y));
    position.AddNewChild("z", CoordinateText(at.Z));
}

// A new object is drawn at its unit size; the scale is there for the tabs to show.
void AddUnitScale(TXMLNode& object) {
    TXMLNode& scale = object.AddNewChild("scale");
    for (const char* axis : {"x", "y", "z"}) scale.AddNewChild(axis, "1");
    scale.AddNewChild("a", "0.0");
}

// Texts that are empty or no number become fallback.
void Replace(std::array<std::string, 3>& texts, const char* fallback) {
    for (std::string& text : texts) {
        double ignored = 0.0;
        // Text that TryStrToFloat rejects, such as "abc", becomes fallback; a valid text such as
        // "2.5" stays as typed.
        if (text.empty() || !TryStrToFloat(text, ignored)) text = fallback;
    }
}

bool AllZero(const std::array<std::string, 3>& texts) {
    for (const std::string& text : texts) {
        // Only the exact texts "0" and "0.0" count as zero: a triple holding "0.00" is kept and
        // written as typed.
        if (text != "0" && text != "0.0") return false;
    }
    return true;
}

void SetXyz(TXMLNode& parent, const char* element, const std::array<std::string, 3>& texts) {
    // parent must already hold element; ApplyPlacement adds position, rotate and scale before each
    // call.
    TXMLNode& node = *parent.FindChild(element);
    node.SetChildValue("x", texts[0]);
    node.SetChildValue("y", texts[1]);
    node.SetChildValue("z", texts[2]);
}

std::array<std::string, 3> ReadXyz(const TXMLNode& node) {
    return {node.ChildValue("x"), node.ChildValue("y"), node.ChildValue("z")};
}

// The flag element as the check box shows it; a missing one is added as "1".
bool LoadFlag(TXMLNode& object, const char* element) {
    // Any value other than "1" shows as unchecked; a missing flag is written as "1" and shows as
    // checked.
    if (const TXMLNode* flag = object.FindChild(element)) return flag->Value == "1";
    object.AddNewChild(element, "1");
    return true;
}

// The element with its playing flag, as the check box shows it; a missing element or flag is
// added (flag "false") and logged.
TXMLNode& LoadPlaying(TXMLNode& object, const char* element, const char* made,
                      const char* madePlaying, bool& playing) {
    TXMLNode* node = object.FindChild(element);
    if (!node) {
        node = &object.AddNewChild(element);
        Log(made, "");
    }
    playing = false;
    if (const TXMLNode* flag = node->FindChild("playing")) {
        // Only "true" counts as playing; "1" or "TRUE" show as stopped.
        playing = flag->Value == "true";
    } else {
        node->AddNewChild("playing", "false");
        Log(madePlaying, "");
    }
    return *node;
}

// The value of a child as its field shows it; a missing child is added with the value added
// and the field shows shown.
std::string LoadValue(TXMLNode& parent, const char* element, const char* added, std::string shown) {
    // A present child is shown as stored; for a missing one the document and the field can differ,
    // as with a sound name written "none.wav" but shown empty.
    if (const TXMLNode* child = parent.FindChild(element)) return child->Value;
    parent.AddNewChild(element, added);
    return shown;
}

// The four colour groups in the order of TObjectColours::Colours; loading and applying colours
// both walk them by this index.
constexpr const char* ColourNames[4] = {"ambient", "diffuse", "specular", "emission"};

int ColourComponent(const TXMLNode& colour, const std::string& path) {
    // path is "group/part", such as "diffuse/red"; a blank or non-numeric value reads as 0 after
    // trimming.
    return StrToIntDef(Trim(colour.ChildValue(path)), 0);
}

} // namespace

int InsertPrimitive(TXMLNode& world, const TPrimitiveKind& kind, const TCameraPosition& at) {
    auto object = std::make_unique<TXMLNode>("object");
    // The id is known before the position is written; both come before the object is added,
    // so that a world with a bad id is left as it was.
    const int32_t id = NextObjectId(world);
    object->AddNewChild("id", IntToStr(id));
    // For id 8 the name is kind.Prefix followed by "8".
    object->AddNewChild("name", kind.Prefix + IntToStr(id));
    object->AddNewChild("type", kind.Type);
    AddPosition(*object, at);
    AddUnitScale(*object);
    // AddChild appends, so the new object becomes the world's last child.
    return world.AddChild(std::move(object));
}

int InsertMesh(TXMLNode& world, const std::string& entry, const TCameraPosition& at) {
    auto object = std::make_unique<TXMLNode>("object");
    const int32_t id = NextObjectId(world);
    object->AddNewChild("id", IntToStr(id));
    // The entry "tree.3ds" with id 8 gives the name "tree.3dsnr8"; meshname keeps the entry
    // itself.
    object->AddNewChild("name", entry + "nr" + IntToStr(id));
    object->AddNewChild("meshname", entry);
    object->AddNewChild("type", "Mesh3ds");
    AddPosition(*object, at);
    AddUnitScale(*object);
    return world.AddChild(std::move(object));
}

bool IsMeshEntry(const std::string& entry) {
    return EndsText(".3ds", entry) || EndsText(".txt", entry);
}

int FindObjectById(const TXMLNode& world, int32_t id) {
    // The panels look the selected object up several times for one command: the last answer
    // stands while the world is unchanged (its stamp moves with any change below it).
    struct TLastFound {
        const TXMLNode* World = nullptr;
        uint64_t Stamp = 0;
        int32_t Id = 0;
        int Index = -1;
    };
    // thread_local gives each thread its own single answer, so lookups on one thread never replace
    // another's.
    thread_local TLastFound last;
    // A hit needs the same world object, the same stamp and the same id; asking for another id
    // replaces the remembered answer, and a miss (-1) is remembered as well.
    if (last.World == &world && last.Stamp == world.Stamp() && last.Id == id) return last.Index;
    int index = -1;
    // The first child whose id parses and equals id wins; children with a missing or non-numeric
    // id are passed over.
    for (int i = 0; i < world.ChildCount() && index < 0; ++i) {
        const TXMLNode* text = world.ChildAt(i)->FindChild("id");
        int32_t value = 0;
        if (text && TryStrToInt(text->Value, value) && value == id) index = i;
    }
    last = {&world, world.Stamp(), id, index};
    return index;
}

int FindObjectByName(const TXMLNode& world, const std::string& name) {
    // The search starts at the second child, so the first child is never matched by name.
    for (int i = 1; i < world.ChildCount(); ++i) {
        const TXMLNode* found = world.ChildAt(i)->FindChild("name");
        if (found && found->Value == name) return i;
    }
    return -1;
}

std::vector<std::string> ObjectNames(const TXMLNode& world) {
    std::vector<std::string> names;
    // Same range as FindObjectByName: names[k] is the name of child k + 1.
    for (int i = 1; i < world.ChildCount(); ++i)
        names.push_back(world.ChildAt(i)->ChildValue("name"));
    return names;
}

TObjectFields LoadObjectFields(TXMLNode& object) {
    TObjectFields fields;
    // Without a position element the position texts keep their defaults; rotation and scale
    // instead report their absence through HasRotation and HasScale.
    if (const TXMLNode* position = object.FindChild("position"))
        fields.Position = ReadXyz(*position);
    if (const TXMLNode* rotate = object.FindChild("rotate")) {
        fields.HasRotation = true;
        fields.Rotation = ReadXyz(*rotate);
    }
    if (const TXMLNode* scale = object.FindChild("scale")) {
        fields.HasScale = true;
        fields.Scale = ReadXyz(*scale);
    }
    // From here on loading writes: missing collideable, walkable, animation and sound elements are
    // added with their children.
    fields.Collideable = LoadFlag(object, "collideable");
    fields.Walkable = LoadFlag(object, "walkable");

    TXMLNode& animation = LoadPlaying(object, "animation", "made animnode", "made animplayingnode",
                                      fields.AnimationPlaying);
    fields.AnimationFrom = LoadValue(animation, "from", "0", "0");
    fields.AnimationTo = LoadValue(animation, "to", "0", "0");
    TXMLNode& sound = LoadPlaying(object, "sound", "made soundnode", "made soundplayingnode",
                                  fields.SoundPlaying);
    fields.SoundName = LoadValue(sound, "name", "none.wav", "");

    fields.Name = object.ChildValue("name");
    // The texture's scale is read only inside an existing texture element, and HasTextureScale
    // tells whether it was there.
    if (const TXMLNode* texture = object.FindChild("texture")) {
        fields.HasTexture = true;
        fields.TextureBitmap = texture->ChildValue("bitmap");
        fields.TextureRepeat = texture->ChildValue("repeat") == "true";
        if (const TXMLNode* scale = texture->FindChild("scale")) {
            fields.HasTextureScale = true;
            fields.TextureScale = ReadXyz(*scale);
        }
    }
    return fields;
}

TObjectColours LoadObjectColours(const TXMLNode& object) {
    TObjectColours colours;
    const TXMLNode* colour = object.FindChild("color");
    // With no color element every component, alpha and power keep the defaults of TObjectColours.
    if (!colour) return colours;
    for (int i = 0; i < 4; ++i) {
        const std::string name = ColourNames[i];
        colours.Colours[static_cast<size_t>(i)] = {ColourComponent(*colour, name + "/red"),
                                                   ColourComponent(*colour, name + "/green"),
                                                   ColourComponent(*colour, name + "/blue")};
    }
    // Alpha comes from the diffuse group alone; the other groups' alpha is never read.
    colours.Alpha = ColourComponent(*colour, "diffuse/alpha");
    colours.Power = ColourComponent(*colour, "shininess");
    return colours;
}

TPlacementTexts ApplyPlacement(TXMLNode& object, TPlacementTexts texts, int objectIndex) {
    // Position texts never stay blank or invalid: each becomes "0.0", and the element is made
    // first when missing.
    Replace(texts.Position, "0.0");
    if (!object.FindChild("position")) object.AddNewChild("position");
    SetXyz(object, "position", texts.Position);

    Replace(texts.Rotation, "0.0");
    // An all-zero rotation is not stored: its texts are blanked, written as blanks, then the
    // rotate element is deleted. "0", "x", "0.0" become "0", "0.0", "0.0", count as zero and
    // remove it; "0", "90", "" are stored as "0", "90", "0.0".
    if (AllZero(texts.Rotation)) texts.Rotation = {"", "", ""};
    if (!object.FindChild("rotate")) {
        Log("about to create a new rotation node for " + IntToStr(objectIndex), "editor");
        TXMLNode& rotate = object.AddNewChild("rotate");
        for (const char* axis : {"x", "y", "z"}) rotate.AddNewChild(axis, "0.0");
        Log("created a new rotation node", "editor");
    }
    Log("going to set the new values", "editor");
    SetXyz(object, "rotate", texts.Rotation);
    Log("set the new values", "editor");
    if (texts.Rotation[0].empty() && texts.Rotation[1].empty() && texts.Rotation[2].empty()) {
        Log("cleaning up", "editor");
        object.DeleteChild(object.FindChild("rotate"));
    }
    Log("setting the rotation went OK", "editor");

    Replace(texts.Scale, "0.0");
    // A zero scale is blanked too, but its element is left as it stands, neither written nor
    // removed; testing x alone suffices, as the three texts are blank together or not at all.
    if (AllZero(texts.Scale)) texts.Scale = {"", "", ""};
    if (!texts.Scale[0].empty()) {
        if (!object.FindChild("scale")) {
            Log("about to create a new scale node for " + IntToStr(objectIndex), "editor");
            TXMLNode& scale = object.AddNewChild("scale");
            // A new scale element gets all four parts, a included, as "0.0" until x, y and z are
            // set.
            for (const char* axis : {"x", "y", "z", "a"}) scale.AddNewChild(axis, "0.0");
            Log("created a new scale node", "editor");
        }
        SetXyz(object, "scale", texts.Scale);
    }
    // The returned texts are what was stored, with blanks where rotation or scale were dropped,
    // for the fields to show.
    return texts;
}

void ApplyNameAndFlags(TXMLNode& object, const std::string& name, bool walkable, bool collideable) {
    object.SetChildValue("name", name);
    object.SetChildValue("walkable", walkable ? "1" : "0");
    object.SetChildValue("collideable", collideable ? "1" : "0");
}

void AttachTexture(TXMLNode& object, const std::string& bitmap) {
    if (TXMLNode* texture = object.FindChild("texture")) {
        // An existing texture keeps its scale and repeat; only the bitmap changes.
        texture->SetChildValue("bitmap", bitmap);
        return;
    }
    // A new texture starts at scale 1 on each axis and repeating.
    TXMLNode& texture = object.AddNewChild("texture");
    texture.AddNewChild("bitmap", bitmap);
    TXMLNode& scale = texture.AddNewChild("scale");
    for (const char* axis : {"x", "y", "z"}) scale.AddNewChild(axis, "1");
    texture.AddNewChild("repeat", "true");
}

std::array<std::string, 3> ApplyTextureSettings(TXMLNode& object, std::array<std::string, 3> scale,
                                                bool repeat) {
    // Blank or invalid scale texts become "1"; the returned texts are the ones stored.
    Replace(scale, "1");
    object.SetChildValue("texture/scale/x", scale[0]);
    object.SetChildValue("texture/scale/y", scale[1]);
    object.SetChildValue("texture/scale/z", scale[2]);
    object.SetChildValue("texture/repeat", repeat ? "true" : "false");
    return scale;
}

void ApplyColours(TXMLNode& object, const TObjectColours& colours, const TXMLNode& colourTemplate) {
    // A missing color element starts as a clone of colourTemplate and is then overwritten part by
    // part.
    if (!object.FindChild("color")) object.AddChild(CloneNode(colourTemplate));
    TXMLNode& colour = *object.FindChild("color");
    for (int i = 0; i < 4; ++i) {
        const std::string name = ColourNames[i];
        const TRGB& rgb = colours.Colours[static_cast<size_t>(i)];
        colour.SetChildValue(name + "/red", IntToStr(rgb.R));
        colour.SetChildValue(name + "/green", IntToStr(rgb.G));
        colour.SetChildValue(name + "/blue", IntToStr(rgb.B));
        // Only the diffuse group takes colours.Alpha; the ambient, specular and emission alphas
        // are always written as 255.
        colour.SetChildValue(name + "/alpha", name == "diffuse" ? IntToStr(colours.Alpha) : "255");
    }
    colour.SetChildValue("shininess", IntToStr(colours.Power));
}

void ApplyAnimation(TXMLNode& object, bool playing, const std::string& from,
                    const std::string& to) {
    // Stored as "true" or "false", the text LoadPlaying reads back; from and to go in as given.
    object.SetChildValue("animation/playing", playing ? "true" : "false");
    object.SetChildValue("animation/from", from);
    object.SetChildValue("animation/to", to);
}

void ApplySound(TXMLNode& object, bool playing, const std::string& name) {
    object.SetChildValue("sound/playing", playing ? "true" : "false");
    object.SetChildValue("sound/name", name);
}

int32_t NextItemNumber(const std::vector<std::string>& itemEntries) {
    // The conversion error of a name that is not a number and four characters ends the
    // command before anything is written.
    return NextAfterHighest(
        static_cast<int>(itemEntries.size()),
        [&](int i) {
            const std::string& entry = itemEntries[static_cast<size_t>(i)];
            // The last four characters, the ".xml" of "12.xml", are cut before StrToInt: entries
            // "3.xml" and "12.xml" give 13.
            return StrToInt(entry.size() >= 4 ? entry.substr(0, entry.size() - 4) : std::string());
        },
        "oldnummer=", "highest number=");
}

std::unique_ptr<TXMLNode> MakeItemElement(const TXMLNode& itemTemplate, int32_t number,
                                          int32_t subjectId, const std::string& subjectName,
                                          const std::string& worldEntry) {
    // The clone is renamed "item" whatever its root was called.
    std::unique_ptr<TXMLNode> item = CloneNode(itemTemplate);
    item->Name = "item";
    // world12.xml is world 12.
    const std::string world =
        worldEntry.size() > 9 ? worldEntry.substr(5, worldEntry.size() - 9) : std::string();
    item->SetChildValue("id", IntToStr(number));
    item->SetChildValue("world_id", IntToStr(subjectId));
    item->SetChildValue("world", world);
    item->SetChildValue("name", subjectName);
    item->SetChildValue("description", "Add an description for " + subjectName);
    return item;
}

std::map<int32_t, std::string> ItemDocumentsOfWorld() {
    std::map<int32_t, std::string> documents;
    if (!WorldState.Package || WorldState.CurrentWorldEntry.empty()) return documents;
    std::vector<std::string> entries;
    WorldState.Package->ListEntries("items", entries);
    for (const std::string& entry : entries) {
        // A document that cannot be read names no object; the tree reports it.
        try {
            TXMLNode* item = nullptr;
            const std::unique_ptr<TXMLNode> root = ReadDocument("items", entry, "item", item);
            int32_t id = 0;
            // The player's rule: the world's number and the object's id, as text.
            if ("world" + item->ChildValue("world") + ".xml" != WorldState.CurrentWorldEntry ||
                !TryStrToInt(item->ChildValue("world_id"), id) ||
                IntToStr(id) != item->ChildValue("world_id"))
                continue;
            // emplace keeps the first entry listed for an id; a later item with the same id is
            // left out.
            documents.emplace(id, entry);
        } catch (const EVrwError&) {
        }
    }
    return documents;
}

namespace {

// The world's text, made again with each change from the texts of the objects that did not
// change: at thousands of objects, writing them all again was most of an edit's time.
TXMLTextCache& WorldTexts() {
    // A function-local static: one cache shared by SaveWorldDocument, KeepWorldIfUnchanged,
    // AdoptWorldText and PrepareWorldText.
    static TXMLTextCache cache;
    return cache;
}

} // namespace

void SaveWorldDocument() {
    if (!WorldState.World || WorldState.CurrentWorldEntry.empty()) return;
    // The root is named "world" before its text is made, so the stored document always has that
    // root name.
    WorldState.World->Name = "world";
    // The text is the snapshot: the writer thread compresses and stores it while the author
    // goes on editing the tree.
    QueuePackageEntry("worlds", WorldState.CurrentWorldEntry,
                      WorldTexts().DocumentText(*WorldState.World));
}

bool KeepWorldIfUnchanged(const std::string& sceneId, TEntryBytes& stored) {
    // Returns false and leaves everything as it was when the world, its document or the scene list
    // is missing.
    if (!WorldState.World || !WorldState.WorldDocument || !WorldState.Scenes) return false;
    std::string entry;
    for (const auto& scene : WorldState.Scenes->Children())
        if (scene->ChildValue("id") == sceneId) {
            entry = scene->ChildValue("world");
            break;
        }
    // Only a world whose objects' texts are all kept is compared: writing it whole first
    // would cost what reading it costs.
    if (entry.empty() || !SameEntryName(entry, WorldState.CurrentWorldEntry) ||
        !PrepareWorldText(0))
        return false;
    // From here on stored holds the bytes read, whether or not they match.
    stored = ReadEntryBytes("worlds", entry);
    if (!stored || WorldTexts().DocumentText(*WorldState.World) != *stored) return false;
    // The scene's loading takes a world left this way back as it is.
    WorldState.SceneChange.LeftWorlds[LowerCase(entry)] = std::move(WorldState.WorldDocument);
    WorldState.World = nullptr;
    return true;
}

bool AdoptWorldText(const std::string& text) {
    return WorldState.World && WorldTexts().Adopt(*WorldState.World, text);
}

bool PrepareWorldText(int count) {
    // True when no world is open, so there is nothing to prepare.
    return !WorldState.World || WorldTexts().Prepare(*WorldState.World, count);
}

void InsertChildAt(TXMLNode& parent, int index, std::unique_ptr<TXMLNode> node) {
    std::vector<std::unique_ptr<TXMLNode>> after;
    while (parent.ChildCount() > index) after.push_back(parent.ExtractChildAt(index));
    parent.AddChild(std::move(node));
    for (auto& child : after) parent.AddChild(std::move(child));
}

std::unique_ptr<TXMLNode> ReadTemplate(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened throws EInvalidOperation; otherwise the whole file is read as
    // bytes and handed to the parser.
    if (!in) throw EInvalidOperation("Cannot open file \"" + path + "\".");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return TXMLStringReader(text).Parse();
}

std::string FileNamePart(const std::string& name) {
    // Both slash kinds separate: "a\\b/c.png" and "a/b\\c.png" both give "c.png"; a name with
    // neither comes back whole.
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

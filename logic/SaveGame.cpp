/*
 * Turns a saved game into an XML document and back, and records how a live world differs from the
 * package's copy so those differences can be saved and replayed. SaveDocumentText writes every
 * section under one "save" element, and ParseSave reads them back in the same shape. ParseSave
 * refuses through Damaged, with a path-like description, whenever something required is missing,
 * out of range or over its count limit. WorldDifferences produces the per-object leaf changes that
 * WriteWorlds stores and ReadWorlds checks with ValidPath, and ApplyWorldChanges later writes them
 * into a loaded world, reporting in dropped what no longer fits. Base64Encode and Base64Decode
 * carry the save picture's raw RGB bytes as text.
 */
#include "logic/SaveGame.h"

#include "common/Stream.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <memory>
#include <utility>

namespace {

// Indexed by a 6-bit value in Base64Encode; Base64Decode maps characters back by ranges rather
// than searching this table.
constexpr char Base64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The texture object the player made for an item: a number of this run only.
constexpr std::string_view TextureHandlePath = "texture/bitmapid";

// ---- Writing -------------------------------------------------------------------------------

void AddFloat(TXMLNode& parent, const char* name, float value) {
    // RequireFloat reads this text back and accepts only values from -1e9 to 1e9.
    parent.AddNewChild(name, FloatToStr(value));
}

// Each world becomes one "world" element holding its entry and, for each changed object, its id
// and one path/text pair per changed leaf; ReadWorlds expects exactly this nesting.
void WriteWorlds(TXMLNode& save, const std::vector<TWorldChanges>& worlds) {
    TXMLNode& list = save.AddNewChild("worlds");
    for (const TWorldChanges& world : worlds) {
        TXMLNode& w = list.AddNewChild("world");
        w.AddNewChild("entry", world.Entry);
        for (const TObjectChanges& object : world.Objects) {
            TXMLNode& o = w.AddNewChild("object");
            o.AddNewChild("id", object.Id);
            for (const TValueChange& change : object.Values) {
                TXMLNode& v = o.AddNewChild("value");
                v.AddNewChild("path", change.Path);
                v.AddNewChild("text", change.Value);
            }
        }
    }
}

void WriteDialogs(TXMLNode& save, const TSaveGame& game) {
    TXMLNode& dialogs = save.AddNewChild("dialogs");
    for (const auto& [item, dialog] : game.Dialogs.Subjects) {
        TXMLNode& s = dialogs.AddNewChild("subject");
        s.AddNewChild("item", IntToStr(item));
        s.AddNewChild("dialog", IntToStr(dialog));
    }
    for (const auto& [ref, on] : game.Dialogs.Topics) {
        TXMLNode& t = dialogs.AddNewChild("topic");
        t.AddNewChild("ref", TopicRefText(ref));
        t.AddNewChild("on", on ? "true" : "false");
    }
    // Number 0 means no dialog is open, so "open" is left out; ReadDialogs accepts only numbers
    // from 1 when the element is present, so the two agree.
    if (game.OpenDialog.Number == 0) return;
    TXMLNode& open = dialogs.AddNewChild("open");
    open.AddNewChild("number", IntToStr(game.OpenDialog.Number));
    open.AddNewChild("item", IntToStr(game.OpenDialog.Item));
    open.AddNewChild("answer", game.OpenDialog.Answer);
    open.AddNewChild("answerpage", IntToStr(game.OpenDialog.AnswerPage));
    open.AddNewChild("topicpage", IntToStr(game.OpenDialog.TopicPage));
}

// ---- Reading -------------------------------------------------------------------------------

[[noreturn]] void Damaged(const std::string& what) {
    // Every read failure ends here, so a caller sees one exception type whose message names where
    // the fault lies, for example "save/camera/x is missing".
    throw ESaveRefused("This save is damaged (" + what + ").");
}

const TXMLNode& Require(const TXMLNode& parent, std::string_view name, const std::string& where) {
    const TXMLNode* node = parent.FindChild(name);
    if (!node) Damaged(where + "/" + std::string(name) + " is missing");
    return *node;
}

// Bounds are inclusive: with low 0 and high 100000, "100000" passes while "-1" or "abc" is
// refused. The text is read into a 32-bit value, and callers cast the result back to int32_t.
int64_t RequireInt(const TXMLNode& parent, std::string_view name, const std::string& where,
                   int64_t low, int64_t high) {
    const TXMLNode& node = Require(parent, name, where);
    int32_t value = 0;
    if (!TryStrToInt(node.Value, value) || value < low || value > high)
        Damaged(where + "/" + std::string(name) + " \"" + node.Value + "\" is not a number from " +
                IntToStr(low) + " to " + IntToStr(high));
    return value;
}

float RequireFloat(const TXMLNode& parent, std::string_view name, const std::string& where) {
    const TXMLNode& node = Require(parent, name, where);
    double value = 0;
    // Beyond any scene: a position this large is no position.
    if (!TryStrToFloat(node.Value, value) || value < -1e9 || value > 1e9)
        Damaged(where + "/" + std::string(name) + " \"" + node.Value + "\" is not a number");
    return static_cast<float>(value);
}

// The children of parent named name, at most limit of them.
std::vector<const TXMLNode*> Listed(const TXMLNode& parent, std::string_view name, size_t limit,
                                    const std::string& where) {
    std::vector<const TXMLNode*> found;
    for (const auto& child : parent.Children()) {
        if (child->Name != name) continue;
        // The check comes before the push, so exactly limit children pass and the next one is
        // refused: a limit of 3 allows three and refuses a fourth.
        if (found.size() == limit)
            Damaged(where + " holds more than " + IntToStr(static_cast<int64_t>(limit)) + " " +
                    std::string(name) + " elements");
        found.push_back(child.get());
    }
    return found;
}

// A path as WorldDifferences writes it: element names (a letter or "_", then letters, digits,
// "_", "-" and "."), each with an optional place "[n]", n from 2 up.
bool ValidPath(std::string_view path) {
    // An empty path, or one longer than 512 characters, is refused before any step is looked at.
    if (path.empty() || path.size() > 512) return false;
    for (const std::string& step : SplitString(path, '/')) {
        std::string_view name = step;
        if (const size_t open = step.find('['); open != std::string::npos) {
            int32_t place = 0;
            // The place must close the step and lie from 2 to 100000. Leaves never writes "[1]",
            // because a first occurrence carries no place, so "frame[1]" is refused while
            // "frame[2]" passes.
            if (step.back() != ']' ||
                !TryStrToInt(std::string_view(step).substr(open + 1, step.size() - open - 2),
                             place) ||
                place < 2 || place > 100000)
                return false;
            name = std::string_view(step).substr(0, open);
        }
        // A name may not start with a digit, "-" or ".", and a step that is only a place, such as
        // "[2]", leaves an empty name and is refused.
        if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.')
            return false;
        for (char c : name) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
            if (!ok) return false;
        }
    }
    return true;
}

std::vector<TWorldChanges> ReadWorlds(const TXMLNode& save) {
    std::vector<TWorldChanges> worlds;
    const TXMLNode& list = Require(save, "worlds", "save");
    for (const TXMLNode* w : Listed(list, "world", MaxSavedWorlds, "save/worlds")) {
        TWorldChanges& world = worlds.emplace_back();
        world.Entry = Require(*w, "entry", "save/worlds/world").Value;
        const std::string where = "save/worlds/world \"" + world.Entry + "\"";
        // The entry must be 1 to 36 characters and contain no slash, so it names a single entry
        // rather than a path.
        if (world.Entry.empty() || world.Entry.size() > 36 ||
            world.Entry.find('/') != std::string::npos)
            Damaged(where + " names no world entry");
        for (const TXMLNode* o : Listed(*w, "object", MaxSavedObjects, where)) {
            TObjectChanges& object = world.Objects.emplace_back();
            object.Id = Require(*o, "id", where + "/object").Value;
            const std::string at = where + "/object " + object.Id;
            for (const TXMLNode* v : Listed(*o, "value", MaxSavedValues, at)) {
                // Both path and text must be present, but the text may be empty.
                TValueChange change{Require(*v, "path", at + "/value").Value,
                                    Require(*v, "text", at + "/value").Value};
                if (!ValidPath(change.Path))
                    Damaged(at + "/value/path \"" + change.Path + "\" is no element path");
                object.Values.push_back(std::move(change));
            }
        }
    }
    return worlds;
}

void ReadDialogs(const TXMLNode& save, TSaveGame& game) {
    const TXMLNode& dialogs = Require(save, "dialogs", "save");
    const std::string where = "save/dialogs";
    // A later subject for the same item overwrites the earlier one in the map.
    for (const TXMLNode* s : Listed(dialogs, "subject", MaxSavedObjects, where)) {
        const auto item =
            static_cast<int32_t>(RequireInt(*s, "item", where + "/subject", 1, INT32_MAX));
        game.Dialogs.Subjects[item] =
            static_cast<int32_t>(RequireInt(*s, "dialog", where + "/subject", 0, INT32_MAX));
    }
    for (const TXMLNode* t : Listed(dialogs, "topic", MaxSavedObjects, where)) {
        TTopicRef ref;
        const std::string& text = Require(*t, "ref", where + "/topic").Value;
        if (!ParseTopicRef(text, ref))
            Damaged(where + "/topic/ref \"" + text + "\" names no topic");
        // Only the exact text "true" turns a topic on; any other value reads as off rather than as
        // damage.
        game.Dialogs.Topics[ref] = Require(*t, "on", where + "/topic").Value == "true";
    }
    if (const TXMLNode* open = dialogs.FindChild("open")) {
        const std::string at = where + "/open";
        TSavedDialog& d = game.OpenDialog;
        d.Number = static_cast<int32_t>(RequireInt(*open, "number", at, 1, INT32_MAX));
        d.Item = static_cast<int32_t>(RequireInt(*open, "item", at, 0, INT32_MAX));
        // The answer is optional text, while every number of an open dialog is required and
        // bounded.
        d.Answer = open->ChildValue("answer");
        d.AnswerPage = static_cast<int32_t>(RequireInt(*open, "answerpage", at, 0, 100000));
        d.TopicPage = static_cast<int32_t>(RequireInt(*open, "topicpage", at, 0, 100000));
    }
}

void ReadPicture(const TXMLNode& save, TSavePicture& picture) {
    const TXMLNode* node = save.FindChild("picture");
    if (!node) return;
    const std::string where = "save/picture";
    // Width and height must each be at least 1 and no more than the picture's fixed size.
    const auto width = static_cast<int32_t>(RequireInt(*node, "width", where, 1, SavePictureWidth));
    const auto height =
        static_cast<int32_t>(RequireInt(*node, "height", where, 1, SavePictureHeight));
    std::vector<uint8_t> rgb;
    if (!Base64Decode(Require(*node, "rgb", where).Value, rgb))
        Damaged(where + "/rgb is not base64 text");
    // The sizes are multiplied as size_t. A 4 by 2 picture needs exactly 24 bytes, three per
    // pixel, and any other length counts as damage.
    if (rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        Damaged(where + "/rgb does not hold " + IntToStr(width) + " x " + IntToStr(height) +
                " pixels");
    picture = {width, height, std::move(rgb)};
}

// Where a path ends below object: each step the first child of its name, or with "[n]" the
// n-th; nullptr when a step is missing.
TXMLNode* FindPlaced(TXMLNode& object, std::string_view path) {
    TXMLNode* node = &object;
    for (const std::string& step : SplitString(path, '/')) {
        int32_t place = 1;
        std::string name = step;
        if (const size_t open = step.find('['); open != std::string::npos) {
            // A place that does not read as a number becomes 0, which the next line turns into a
            // missing step rather than a wrong child.
            place = StrToIntDef(std::string_view(step).substr(open + 1, step.size() - open - 2), 0);
            name = step.substr(0, open);
        }
        // Place n is the zero-based child n-1 of that name: "frame[3]" looks for the third
        // "frame", and a step without brackets takes the first.
        node = place >= 1 ? node->FindNthChild(name, place - 1) : nullptr;
        if (!node) return nullptr;
    }
    return node;
}

// The leaves below node, by path, in document order.
void Leaves(const TXMLNode& node, const std::string& prefix,
            std::vector<std::pair<std::string, const TXMLNode*>>& out) {
    // Counts are kept per parent: for children a, b, a the paths are "a", "b" and "a[2]", the form
    // ValidPath and FindPlaced expect. Only elements with no children are leaves, so a parent's
    // own Value is never listed.
    std::map<std::string, int> seen;
    for (const auto& child : node.Children()) {
        const int place = ++seen[child->Name];
        std::string path = prefix + child->Name;
        if (place > 1) path += "[" + IntToStr(place) + "]";
        if (child->ChildCount() == 0)
            out.emplace_back(path, child.get());
        else
            Leaves(*child, path + "/", out);
    }
}

// The first child whose "id" child matches wins; children without an "id" are passed over.
const TXMLNode* ObjectById(const TXMLNode& world, const std::string& id) {
    for (const auto& object : world.Children()) {
        const TXMLNode* objectId = object->FindChild("id");
        if (objectId && objectId->Value == id) return object.get();
    }
    return nullptr;
}

} // namespace

std::string SaveDocumentText(const TSaveGame& game) {
    TXMLNode root;
    // The save element is built on its own and moved under the unnamed root at the end, and
    // ParseSave likewise looks for "save" as a child of the parsed root.
    auto saveElement = std::make_unique<TXMLNode>("save");
    TXMLNode& save = *saveElement;
    save.AddNewChild("format", IntToStr(game.Format));
    save.AddNewChild("game", game.GameId);
    save.AddNewChild("date", game.Date);
    save.AddNewChild("playtime", IntToStr(game.PlaySeconds));
    TXMLNode& scene = save.AddNewChild("scene");
    scene.AddNewChild("id", game.SceneId);
    scene.AddNewChild("name", game.SceneName);
    TXMLNode& camera = save.AddNewChild("camera");
    AddFloat(camera, "x", game.Position[0]);
    AddFloat(camera, "y", game.Position[1]);
    AddFloat(camera, "z", game.Position[2]);
    AddFloat(camera, "pitch", game.Rotation[0]);
    AddFloat(camera, "yaw", game.Rotation[1]);
    AddFloat(camera, "roll", game.Rotation[2]);
    TXMLNode& inventory = save.AddNewChild("inventory");
    inventory.AddNewChild("page", IntToStr(game.InventoryPage));
    inventory.AddNewChild("selected", game.SelectedInventoryId);
    for (const TSavedInventoryEntry& entry : game.Inventory) {
        TXMLNode& e = inventory.AddNewChild("entry");
        e.AddNewChild("id", entry.Id);
        e.AddNewChild("name", entry.Name);
    }
    TXMLNode& texts = save.AddNewChild("texts");
    texts.AddNewChild("message", game.MessageText);
    texts.AddNewChild("status", game.StatusText);
    WriteWorlds(save, game.Worlds);
    WriteDialogs(save, game);
    TXMLNode& variables = save.AddNewChild("variables");
    for (const auto& [name, value] : game.Variables) {
        TXMLNode& v = variables.AddNewChild("variable");
        v.AddNewChild("name", name);
        v.AddNewChild("value", value);
    }
    save.AddNewChild("music", game.Music);
    // The picture is written only when it has pixels; ReadPicture leaves the picture untouched
    // when the element is absent.
    if (!game.Picture.Rgb.empty()) {
        TXMLNode& picture = save.AddNewChild("picture");
        picture.AddNewChild("width", IntToStr(game.Picture.Width));
        picture.AddNewChild("height", IntToStr(game.Picture.Height));
        picture.AddNewChild("rgb", Base64Encode(game.Picture.Rgb));
    }
    root.AddChild(std::move(saveElement));
    TMemoryStream text;
    root.SaveToStream(text);
    return text.AsString();
}

TSaveGame ParseSave(std::string_view bytes) {
    // The size limit is checked before the bytes are copied and parsed.
    if (bytes.size() > MaxSaveBytes) Damaged("it is larger than any save");
    std::unique_ptr<TXMLNode> root;
    try {
        root = TXMLStringReader(std::string(bytes)).Parse();
    } catch (const EVrwError& e) {
        // A parser error becomes damage that carries the parser's own message.
        Damaged(e.what());
    }
    const TXMLNode* saveNode = root->FindChild("save");
    if (!saveNode) Damaged("it has no element \"save\"");
    const TXMLNode& save = *saveNode;
    TSaveGame game;
    game.Format = static_cast<int32_t>(RequireInt(save, "format", "save", 1, INT32_MAX));
    // Checked before anything else: a later format may lay out the rest differently.
    if (game.Format > SaveFormatVersion)
        throw ESaveRefused("This save was made by a later version of Mossgate (save format " +
                           IntToStr(game.Format) + ") and cannot be loaded here.");
    // Fields read with ChildValue (date, scene name, selected entry, texts, music) are optional;
    // the rest go through Require and refuse the save when absent.
    game.GameId = Require(save, "game", "save").Value;
    game.Date = save.ChildValue("date");
    game.PlaySeconds = RequireInt(save, "playtime", "save", 0, INT32_MAX);
    const TXMLNode& scene = Require(save, "scene", "save");
    game.SceneId = Require(scene, "id", "save/scene").Value;
    if (game.SceneId.empty()) Damaged("save/scene/id is empty");
    game.SceneName = scene.ChildValue("name");
    const TXMLNode& camera = Require(save, "camera", "save");
    game.Position = {RequireFloat(camera, "x", "save/camera"),
                     RequireFloat(camera, "y", "save/camera"),
                     RequireFloat(camera, "z", "save/camera")};
    game.Rotation = {RequireFloat(camera, "pitch", "save/camera"),
                     RequireFloat(camera, "yaw", "save/camera"),
                     RequireFloat(camera, "roll", "save/camera")};
    const TXMLNode& inventory = Require(save, "inventory", "save");
    game.InventoryPage =
        static_cast<int32_t>(RequireInt(inventory, "page", "save/inventory", 0, 100000));
    game.SelectedInventoryId = inventory.ChildValue("selected");
    for (const TXMLNode* e : Listed(inventory, "entry", MaxSavedInventory, "save/inventory"))
        game.Inventory.push_back({e->ChildValue("id"), e->ChildValue("name")});
    // "texts", "variables" and "picture" may be missing, while "worlds" and "dialogs" are required
    // by ReadWorlds and ReadDialogs.
    if (const TXMLNode* texts = save.FindChild("texts")) {
        game.MessageText = texts->ChildValue("message");
        game.StatusText = texts->ChildValue("status");
    }
    game.Worlds = ReadWorlds(save);
    ReadDialogs(save, game);
    if (const TXMLNode* variables = save.FindChild("variables")) {
        for (const TXMLNode* v :
             Listed(*variables, "variable", MaxSavedVariables, "save/variables"))
            game.Variables[Require(*v, "name", "save/variables/variable").Value] =
                v->ChildValue("value");
    }
    game.Music = save.ChildValue("music");
    ReadPicture(save, game.Picture);
    return game;
}

std::vector<TObjectChanges> WorldDifferences(const TXMLNode& packageWorld, const TXMLNode& live) {
    std::vector<TObjectChanges> changes;
    for (const auto& object : live.Children()) {
        // Live objects without an id cannot be matched to the package, so they are skipped.
        const TXMLNode* id = object->FindChild("id");
        if (!id) continue;
        const TXMLNode* original = ObjectById(packageWorld, id->Value);
        std::vector<std::pair<std::string, const TXMLNode*>> now, before;
        Leaves(*object, "", now);
        if (original) Leaves(*original, "", before);
        // The map holds views into the path strings in before, which stays alive and unchanged for
        // the whole loop.
        std::map<std::string_view, const TXMLNode*> was;
        for (const auto& [path, node] : before) was.emplace(path, node);
        TObjectChanges objectChanges{id->Value, {}};
        for (const auto& [path, node] : now) {
            // The id is the object's key, and the texture handle only means something in this run,
            // so neither is recorded.
            if (path == "id" || path == TextureHandlePath) continue;
            const auto found = was.find(path);
            // A leaf is listed when the package copy has no leaf at that path or its text differs,
            // so an object new to the live world lists every leaf but its id. Leaves found only in
            // the package copy produce nothing.
            if (found != was.end() && found->second->Value == node->Value) continue;
            objectChanges.Values.push_back({path, node->Value});
        }
        if (!objectChanges.Values.empty()) changes.push_back(std::move(objectChanges));
    }
    return changes;
}

void ApplyWorldChanges(TXMLNode& world, const std::vector<TObjectChanges>& changes,
                       const std::string& entry, std::vector<std::string>& dropped) {
    for (const TObjectChanges& object : changes) {
        // ObjectById reads through a const reference. Here the world itself is writable, so the
        // cast gives back a node that may be changed.
        TXMLNode* target = const_cast<TXMLNode*>(ObjectById(world, object.Id));
        if (!target) {
            dropped.push_back("worlds/" + entry + ": object " + object.Id +
                              " is no longer in the game; its changes are dropped");
            continue;
        }
        for (const TValueChange& change : object.Values) {
            // Paths without a place go to SetChildValue. A placed path must lead to an existing
            // node; otherwise the change is reported in dropped and the remaining changes still
            // apply.
            if (change.Path.find('[') == std::string::npos) {
                target->SetChildValue(change.Path, change.Value);
            } else if (TXMLNode* node = FindPlaced(*target, change.Path)) {
                node->Value = change.Value;
            } else {
                dropped.push_back("worlds/" + entry + ": object " + object.Id + " has no \"" +
                                  change.Path + "\" any more; its change is dropped");
            }
        }
    }
}

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Four characters are reserved per started group of three bytes, so 4 bytes reserve (4 + 2) /
    // 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // For the last group, one byte left gives two characters and "==", and two bytes give
        // three characters and "=".
        const size_t left = bytes.size() - i;
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (left > 2) group |= bytes[i + 2];
        text += Base64Alphabet[(group >> 18) & 63];
        text += Base64Alphabet[(group >> 12) & 63];
        text += left > 1 ? Base64Alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? Base64Alphabet[group & 63] : '=';
    }
    return text;
}

bool Base64Decode(std::string_view text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // Only whole groups of four are accepted, so any length not divisible by 4 fails before
    // decoding starts.
    if (text.size() % 4 != 0) return false;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t group = 0;
        int pads = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int value = 0;
            if (c >= 'A' && c <= 'Z')
                value = c - 'A';
            else if (c >= 'a' && c <= 'z')
                value = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                value = c - '0' + 52;
            else if (c == '+')
                value = 62;
            else if (c == '/')
                value = 63;
            else if (c == '=' && i + 4 == text.size() && k >= 2)
                ++pads;
            else
                return false;
            // Nothing but padding may follow padding.
            if (pads > 0 && c != '=') return false;
            group = (group << 6) | static_cast<uint32_t>(value);
        }
        // Each group yields three bytes, less one per pad: 8 characters ending in a single "="
        // give 3 + 2 = 5 bytes.
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (pads < 2) bytes.push_back(static_cast<uint8_t>(group >> 8));
        if (pads < 1) bytes.push_back(static_cast<uint8_t>(group));
    }
    return true;
}

/*
 * Turns the plain game data into the package's XML entries. Each builder makes one element tree
 * from one struct; Document puts that tree under a nameless root and serialises it, and
 * GameEntries collects the results as folder, name and bytes. The output order of GameEntries is
 * fixed: game.xml and scenes.xml, then one world per scene, the items, events and dialogs, and
 * finally the scripts, copied as raw text.
 */
#include "tools/gen/GameDocuments.h"

#include "common/Stream.h"
#include "xml/Strlib.h"
#include "xml/xml.h"

#include <memory>

namespace {

// Numbers and integers go through the XML library's own converters, so the documents use its
// spelling of values.
std::string Number(double v) {
    return FloatToStr(v);
}
std::string Integer(int v) {
    return IntToStr(v);
}
// The world document spells its flags two ways.
const char* TrueFalse(bool v) {
    return v ? "true" : "false";
}
const char* OneZero(bool v) {
    return v ? "1" : "0";
}

// Adds x, y and z children under a named element, the layout the world and scene documents share
// for positions, rotations and scales.
void AddXyz(TXMLNode& parent, const char* name, const TXyz& v) {
    TXMLNode& n = parent.AddNewChild(name);
    n.AddNewChild("x", Number(v.X));
    n.AddNewChild("y", Number(v.Y));
    n.AddNewChild("z", Number(v.Z));
}

void AddColor(TXMLNode& parent, const char* name, const TRgba& c) {
    TXMLNode& n = parent.AddNewChild(name);
    n.AddNewChild("red", Integer(c.R));
    n.AddNewChild("green", Integer(c.G));
    n.AddNewChild("blue", Integer(c.B));
    n.AddNewChild("alpha", Integer(c.A));
}

// Writes one color element with four RGBA children and a shininess. TemplateEntries relies on this
// adding exactly one child to the parent.
void AddMaterial(TXMLNode& parent, const TMaterial& m) {
    TXMLNode& color = parent.AddNewChild("color");
    AddColor(color, "ambient", m.Ambient);
    AddColor(color, "diffuse", m.Diffuse);
    AddColor(color, "specular", m.Specular);
    AddColor(color, "emission", m.Emission);
    color.AddNewChild("shininess", Integer(m.Shininess));
}

// A world item as the editor writes an object: id, name, the mesh name before the type for
// meshes, then placement, look, flags, sound and animation.
std::unique_ptr<TXMLNode> ObjectElement(const TWorldItem& item) {
    auto o = std::make_unique<TXMLNode>("object");
    o->AddNewChild("id", Integer(item.Id));
    o->AddNewChild("name", item.Name);
    if (!item.MeshName.empty()) o->AddNewChild("meshname", item.MeshName);
    o->AddNewChild("type", item.Type);
    AddXyz(*o, "position", item.Position);
    // A light writes only id, name, type and position; its rotation, look, flags, sound and
    // animation are left out.
    if (item.Type == ItemType::Light) return o;
    if (item.Rotate) AddXyz(*o, "rotate", *item.Rotate);
    if (item.Scale) {
        AddXyz(*o, "scale", *item.Scale);
        // The editor creates scale's fourth component so and never changes it.
        o->FindChild("scale")->AddNewChild("a", "0.0");
    }
    if (item.Texture) {
        TXMLNode& t = o->AddNewChild("texture");
        t.AddNewChild("bitmap", item.Texture->Bitmap);
        // The texture's scale reuses the xyz layout with z fixed at 1, and repeat is always
        // written as true.
        AddXyz(t, "scale", {item.Texture->ScaleS, item.Texture->ScaleT, 1});
        t.AddNewChild("repeat", "true");
    }
    if (item.Color) AddMaterial(*o, *item.Color);
    // Collideable and walkable are written as 1 or 0, but visible as true or false.
    o->AddNewChild("collideable", OneZero(item.Collideable));
    o->AddNewChild("walkable", OneZero(item.Walkable));
    o->AddNewChild("visible", TrueFalse(item.Visible));
    if (!item.Sound.empty()) {
        TXMLNode& s = o->AddNewChild("sound");
        s.AddNewChild("playing", TrueFalse(item.SoundPlaying));
        s.AddNewChild("name", item.Sound);
    }
    if (item.Animation) {
        TXMLNode& a = o->AddNewChild("animation");
        // Playing is always written as true; only the frame range comes from the item.
        a.AddNewChild("playing", "true");
        a.AddNewChild("from", Integer(item.Animation->first));
        a.AddNewChild("to", Integer(item.Animation->second));
    }
    return o;
}

std::unique_ptr<TXMLNode> SceneElement(const TScene& scene) {
    auto s = std::make_unique<TXMLNode>("scene");
    s->AddNewChild("id", Integer(scene.Id));
    s->AddNewChild("name", scene.Name);
    s->AddNewChild("description", scene.Description);
    // The scene names its world by entry name, built by the same WorldEntryName that GameEntries
    // uses for the world file, so the two names agree.
    s->AddNewChild("world", WorldEntryName(scene.World));
    AddXyz(s->AddNewChild("player"), "position", scene.Start);
    // Written even when it is 0, the value for no event.
    s->AddNewChild("onstartevent", Integer(scene.OnStartEvent));
    if (!scene.Music.empty()) s->AddNewChild("music", scene.Music);
    return s;
}

std::unique_ptr<TXMLNode> ItemElement(const TItemEvents& item) {
    auto i = std::make_unique<TXMLNode>("item");
    i->AddNewChild("id", Integer(item.Number));
    // world_id holds the world item's id, and world holds the scene's world number.
    i->AddNewChild("world_id", Integer(item.WorldId));
    i->AddNewChild("world", Integer(item.World));
    i->AddNewChild("name", item.Name);
    i->AddNewChild("description", item.Description);
    TXMLNode& e = i->AddNewChild("events");
    e.AddNewChild("look", Integer(item.Verbs.Look));
    e.AddNewChild("use", Integer(item.Verbs.Use));
    e.AddNewChild("get", Integer(item.Verbs.Get));
    e.AddNewChild("talk", Integer(item.Verbs.Talk));
    e.AddNewChild("inventory", Integer(item.Verbs.Inventory));
    e.AddNewChild("collide", Integer(item.Verbs.Collide));
    return i;
}

std::unique_ptr<TXMLNode> EventElement(const TEvent& event) {
    auto e = std::make_unique<TXMLNode>("event");
    e->AddNewChild("id", Integer(event.Number));
    e->AddNewChild("name", event.Name);
    e->AddNewChild("description", event.Description);
    TXMLNode& actions = e->AddNewChild("actions");
    // Steps are numbered from 1 in list order, so an action's place in Actions is its step number.
    int step = 0;
    for (const TAction& a : event.Actions) {
        TXMLNode& action = actions.AddNewChild("action");
        action.AddNewChild("do", Integer(a.Code));
        action.AddNewChild("step", Integer(++step));
        // An action without a parameter gets no parameter element at all.
        if (a.Parameter) action.AddNewChild("parameter", *a.Parameter);
    }
    return e;
}

// A document is its element under a nameless root, written by the XML writer.
std::vector<uint8_t> Document(std::unique_ptr<TXMLNode> element) {
    // The nameless root holds the element, and SaveToStream writes the whole tree into a memory
    // stream whose bytes become the entry.
    TXMLNode root;
    root.AddChild(std::move(element));
    TMemoryStream out;
    root.SaveToStream(out);
    return out.Data();
}

std::string EntryNumber(int number) {
    return Integer(number) + ".xml";
}

} // namespace

std::string WorldEntryName(int world) {
    return "world" + Integer(world) + ".xml";
}

std::vector<TEntry> GameEntries(const TGame& game) {
    std::vector<TEntry> entries;
    auto gameElement = std::make_unique<TXMLNode>("game");
    gameElement->AddNewChild("startscene", Integer(game.StartScene));
    // gameid is left out when it is empty, which is the starter package's default.
    if (!game.GameId.empty()) gameElement->AddNewChild("gameid", game.GameId);
    gameElement->AddNewChild("description", game.Description);
    gameElement->AddNewChild("ui").AddNewChild("skin", game.Skin);
    gameElement->AddNewChild("author").AddNewChild("name", game.Author);
    entries.push_back({"xml", "game.xml", Document(std::move(gameElement))});

    auto scenes = std::make_unique<TXMLNode>("scenes");
    for (const TScene& scene : game.Scenes) scenes->AddChild(SceneElement(scene));
    entries.push_back({"xml", "scenes.xml", Document(std::move(scenes))});

    // One world document per scene, with its objects in the order of Items.
    for (const TScene& scene : game.Scenes) {
        auto world = std::make_unique<TXMLNode>("world");
        for (const TWorldItem& item : scene.Items) world->AddChild(ObjectElement(item));
        entries.push_back({"worlds", WorldEntryName(scene.World), Document(std::move(world))});
    }
    for (const TItemEvents& item : game.Items)
        entries.push_back({"items", EntryNumber(item.Number), Document(ItemElement(item))});
    for (const TEvent& event : game.Events)
        entries.push_back({"events", EntryNumber(event.Number), Document(EventElement(event))});
    for (const TDialog& dialog : game.Dialogs)
        entries.push_back({"dialogs", EntryNumber(dialog.Number), Document(DialogElement(dialog))});
    // Scripts are stored as the bytes of their text under their own names, not as XML.
    for (const TScript& script : game.Scripts)
        entries.push_back(
            {"scripts", script.Name, std::vector<uint8_t>(script.Text.begin(), script.Text.end())});
    return entries;
}

std::vector<TEntry> TemplateEntries() {
    // What the editor copies into new items, colours and events: every element the documents
    // need, with "no event", white and empty values.
    TItemEvents item;
    // The item template names world 1; its other fields keep their defaults, which is 0 for every
    // verb's event.
    item.World = 1;
    TMaterial color;
    TXMLNode holder;
    AddMaterial(holder, color);
    TEvent event;
    // ExtractChildAt(0) moves out of the holder the one color element that AddMaterial made, so
    // that element becomes the document's element.
    return {
        {"templates", "item.xml", Document(ItemElement(item))},
        {"templates", "color.xml", Document(holder.ExtractChildAt(0))},
        {"templates", "event.xml", Document(EventElement(event))},
    };
}

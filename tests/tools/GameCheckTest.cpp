// vrw check on whole games: a small adventure that checks clean, and one fault of each kind
// made in it, each of which the report must name with its entry, element and target.
#include "tests/assets/MeshBytes.h"
#include "tests/sound/WavBytes.h"
#include "tests/support/GamePackage.h"
#include "tests/support/ImageBytes.h"
#include "tests/support/TempDir.h"
#include "tools/vrw/AssetCheck.h"
#include "tools/vrw/Vrw.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

using testing::HasSubstr;

namespace {

// The name is always "thing" followed by the id, and the position is the origin. extra is placed
// inside the object after the position, which is where tests add textures, sounds, meshes or
// visibility.
std::string Object(int id, const std::string& type, const std::string& extra = {}) {
    return "<object><id>" + std::to_string(id) + "</id><name>thing" + std::to_string(id) +
           "</name><type>" + type + "</type><position><x>0</x><y>0</y><z>0</z></position>" + extra +
           "</object>";
}

// The item's own id is always 0. world_id points at an object id inside the world named by world;
// the fault cases show that a world of "6" is looked up as worlds/world6.xml.
std::string ItemDoc(int worldId, const std::string& events, const std::string& world = "1") {
    return "<item><id>0</id><world_id>" + std::to_string(worldId) + "</world_id><world>" + world +
           "</world><name>thing</name><description>d</description><events>" + events +
           "</events></item>";
}

// Each argument becomes the event number of one verb element, with 0 in most slots. For example,
// Verbs(2, 0, 3, 0, 4) gives look 2, get 3 and inventory 4.
std::string Verbs(int look, int use, int get, int talk, int inventory, int collide = 0) {
    auto v = [](const char* name, int n) {
        return "<" + std::string(name) + ">" + std::to_string(n) + "</" + name + ">";
    };
    return v("look", look) + v("use", use) + v("get", get) + v("talk", talk) +
           v("inventory", inventory) + v("collide", collide);
}

// The "-" default means no parameter element at all, so an empty string still produces an empty
// parameter element.
std::string Action(const std::string& code, const std::string& parameter = "-") {
    return "<action><do>" + code + "</do>" +
           (parameter == "-" ? "" : "<parameter>" + parameter + "</parameter>") + "</action>";
}

// Every event document gets id 0 and name "e"; the checker is expected to find events by entry
// name such as events/3.xml.
std::string Event(const std::string& actions) {
    return "<event><id>0</id><name>e</name><actions>" + actions + "</actions></event>";
}

std::string DialogDoc(const std::string& topics) {
    return "<dialog><id>1</id><name>Guard</name><opening>Halt!</opening><topics>" + topics +
           "</topics></dialog>";
}

// The answer is always "a" and once is always false. sound and event go in as text, which lets a
// test pass a missing file or a non-number.
std::string TopicDoc(int id, const std::string& line, bool on, const std::string& sound = {},
                     const std::string& event = "0") {
    return "<topic><id>" + std::to_string(id) + "</id><line>" + line + "</line><answer>a" +
           "</answer><sound>" + sound + "</sound><event>" + event + "</event><on>" +
           (on ? "true" : "false") + "</on><once>false</once></topic>";
}

// Assets the player reads: a picture, a model and a sound.
std::string Picture() {
    // A 2 by 2, 32-bit Targa image in one colour; its header is 18 bytes and its pixels 16.
    return TargaBytes(2, 2, [](int, int) { return TRGB{10, 20, 30}; });
}

// Object is qualified here because unqualified lookup would stop at this file's own Object helper
// before reaching the using-directive's names. The material chunk, if any, comes before the mesh
// object in the file.
std::string Crate(const std::string& material = {}) {
    using namespace meshbytes;
    return File(material + meshbytes::Object("crate", Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                                          Faces({{0, 1, 2}})));
}

std::string Hum() {
    // A minimal RIFF WAV whose data chunk holds four bytes.
    const TBytes wav = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", {0, 0, 0, 0})});
    return std::string(wav.begin(), wav.end());
}

// A bitmap header claiming the given size, with no pixels behind it.
std::string BitmapHeader(int32_t width, int32_t height, uint16_t bits) {
    // The first 54 bytes of a real 1 by 1 bitmap are reused as the header. Width goes at byte 18
    // and height at byte 22 (both little-endian), and the bit count at byte 28. The size field
    // still describes the 1 by 1 file.
    std::string b = BitmapBytes(1, 1, [](int, int) { return TRGB{}; }).substr(0, 54);
    for (int i = 0; i < 4; ++i) {
        b[18 + i] = static_cast<char>(width >> (8 * i));
        b[22 + i] = static_cast<char>(height >> (8 * i));
    }
    // Only the low byte of the bit count is written; the high byte keeps the 0 from the 24-bit
    // source.
    b[28] = static_cast<char>(bits);
    return b;
}

// A key that opens a door: the key is taken (event 3), used on the door (event 4), which
// vanishes and lets a hidden glow appear. Looking at the key starts a guard's dialog, whose
// first topic (event 11) turns the second on and goes on to event 12. Every kind of reference
// appears once.
TGamePackage Adventure() {
    TGamePackage game;
    // The scene's start event is 1, which is supplied below, so the scene start reaches an event.
    game.Set("xml", "scenes.xml", TGamePackage::ScenesXml("1", "world1.xml", "0", "2", "5", "1"));
    game.Set("gui", "skin.tga", Picture()).Set("gui", "font.tga", Picture());
    // 256 bytes is the full width table, as the short-font fault case confirms by rejecting 255.
    game.Set("gui", "font.fnt", std::string(256, '\x08'));
    game.World(Object(1, "Cube",
                      "<texture><bitmap>wall.bmp</bitmap></texture>"
                      "<sound><name>hum.wav</name><playing>false</playing></sound>") +
               Object(2, "Cube", "<sound><name>none.wav</name><playing>false</playing></sound>") +
               Object(3, "Mesh3ds", "<meshname>crate.3ds</meshname>") +
               Object(4, "Pyramid", "<visible>false</visible>"));
    game.Set("textures", "wall.bmp", BitmapBytes(2, 2, [](int, int) { return TRGB{9, 9, 9}; }));
    game.Set("3ds", "crate.3ds", Crate());
    game.Set("soundfx", "hum.wav", Hum());
    // The look verb of every item is event 2. Item 1's get verb is event 3 and its inventory verb
    // is event 4; item 2's collide verb is event 5.
    game.Set("items", "1.xml", ItemDoc(1, Verbs(2, 0, 3, 0, 4)));
    game.Set("items", "2.xml", ItemDoc(2, Verbs(2, 0, 0, 0, 0, 5)));
    game.Set("items", "3.xml", ItemDoc(4, Verbs(2, 0, 0, 0, 0)));
    game.Set("events", "1.xml", Event(Action("31", "Welcome")));
    // The start-of-a-missing-dialog case changes this action's parameter to 9 and is reported
    // against dialogs/9.xml, so here the parameter 1 names dialogs/1.xml.
    game.Set("events", "2.xml", Event(Action("30") + Action("99", "1")));
    game.Set("soundfx", "hello.wav", Hum());
    game.Set("dialogs", "1.xml",
             DialogDoc(TopicDoc(1, "Who?", true, "hello.wav", "11") + TopicDoc(2, "Later", false)));
    // The goto-event cases show that this event is the only route to event 12: once the second
    // action is removed, event 12 draws the "no verb, collision or scene start" warning.
    game.Set("events", "11.xml", Event(Action("91", "1.2") + Action("70", "12")));
    game.Set("events", "12.xml",
             Event(Action("42", "3") + Action("61", "3") + Action("50", "1") + Action("90", "1")));
    game.Set("events", "3.xml", Event(Action("11") + Action("20") + Action("65", "1")));
    game.Set("events", "4.xml",
             Event(Action("43", "2") + Action("20", "2") + Action("10", "3") + Action("21") +
                   Action("67", "2") + Action("66", "1")));
    game.Set("events", "5.xml", Event(Action("31", "Ouch")));
    return game;
}

// Code stays at -1 unless RunVrw returned.
struct TCheckRun {
    int Code = -1;
    std::string Out, Err;
};

// Runs vrw's own entry point in-process with empty input and captured output, so no separate
// program is started. The temporary folder, with the package inside it, is removed when this
// function returns, which is after RunVrw has finished.
TCheckRun Check(const TGamePackage& game, bool json = false) {
    TTempDir dir;
    // One pass: writing entry by entry would rewrite and sync the file once per entry.
    std::vector<TPackageEntry> entries;
    // Each document's text is copied byte for byte into the package entry.
    for (const auto& [key, text] : game.Entries)
        entries.push_back({key.first, key.second, std::vector<uint8_t>(text.begin(), text.end())});
    WritePackageFile(dir / "game.vrw", entries);
    std::istringstream in;
    std::ostringstream out, err;
    std::vector<std::string> args = {"check"};
    if (json) args.push_back("--json");
    // The path comes last, after any option.
    args.push_back(dir / "game.vrw");
    TCheckRun run;
    // The tests expect 0 when there are no errors, warnings included, and 2 when there is at least
    // one error.
    run.Code = RunVrw(args, in, out, err);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

struct TFaultCase {
    const char* Name;
    std::function<void(TGamePackage&)> Make;
    // One whole line of the report, or for an asset its start up to the reader's own reason
    // (ending in ": ").
    std::string Expected;
};

// Each case edits a fresh Adventure. Only the expected line has to appear, so other findings that
// the edit causes are tolerated, provided the exit code matches. Cases whose text ends in ": "
// check only the start of the line, because the rest is the reader's own reason. For example,
// cutting Picture to 20 bytes keeps the 18-byte Targa header and 2 of its 16 pixel bytes.
const TFaultCase Faults[] = {
    {"start scene names no scene",
     [](TGamePackage& g) {
         // The replacement game document keeps a skin but names start scene 9, which scenes.xml
         // does not define.
         g.Set("xml", "game.xml",
               "<game><startscene>9</startscene><ui><skin>skin.tga</skin>"
               "</ui></game>");
     },
     "error: xml/game.xml: game/startscene \"9\": no scene in \"xml/scenes.xml\" has this id"},
    {"scene names no world",
     [](TGamePackage& g) {
         // The scene now names world2.xml, which the package does not contain.
         g.Set("xml", "scenes.xml", TGamePackage::ScenesXml("1", "world2.xml", "0", "2", "5", "1"));
     },
     "error: xml/scenes.xml: scenes/scene[1]/world \"world2.xml\": no entry "
     "\"worlds/world2.xml\""},
    {"start event names no events entry",
     [](TGamePackage& g) {
         // Only the last argument, the start event, changes, to 7, an event the package does not
         // contain.
         g.Set("xml", "scenes.xml", TGamePackage::ScenesXml("1", "world1.xml", "0", "2", "5", "7"));
     },
     "error: xml/scenes.xml: scenes/scene[1]/onstartevent \"7\": no entry \"events/7.xml\": "
     "the game ends with a beep when it runs"},
    {"verb names no events entry",
     [](TGamePackage& g) { g.Set("items", "1.xml", ItemDoc(1, Verbs(9, 0, 3, 0, 4))); },
     "error: items/1.xml: item/events/look \"9\": no entry \"events/9.xml\": the game ends "
     "with a beep when it runs"},
    {"collide names no events entry",
     [](TGamePackage& g) { g.Set("items", "2.xml", ItemDoc(2, Verbs(2, 0, 0, 0, 0, 8))); },
     "error: items/2.xml: item/events/collide \"8\": no entry \"events/8.xml\": the game "
     "ends with a beep when it runs"},
    {"verb event is not a number",
     [](TGamePackage& g) {
         // This is written out by hand because Verbs only takes numbers and so cannot produce
         // "two".
         g.Set("items", "2.xml",
               ItemDoc(2, "<look>two</look><use>0</use><get>0</get><talk>0</talk>"
                          "<inventory>0</inventory><collide>5</collide>"));
     },
     "error: items/2.xml: item/events/look \"two\": is not an event number"},
    {"code with a leading zero",
     [](TGamePackage& g) { g.Set("events", "5.xml", Event(Action("031", "Ouch"))); },
     "error: events/5.xml: event/actions/action[1]/do \"031\": is not a decimal action code "
     "(0 to 255, no sign, blanks or leading zeros); the player passes over it"},
    {"code with a sign",
     [](TGamePackage& g) { g.Set("events", "5.xml", Event(Action("+31", "Ouch"))); },
     "error: events/5.xml: event/actions/action[1]/do \"+31\": is not a decimal action code "
     "(0 to 255, no sign, blanks or leading zeros); the player passes over it"},
    {"action without a code",
     [](TGamePackage& g) {
         // The action carries a parameter but has no do element.
         g.Set("events", "5.xml", Event("<action><parameter>x</parameter></action>"));
     },
     "error: events/5.xml: event/actions/action[1]/do: is missing: the action has no code"},
    {"parameter names no item document",
     [](TGamePackage& g) { g.Set("events", "3.xml", Event(Action("11") + Action("20", "12"))); },
     "error: events/3.xml: event/actions/action[2]/parameter \"12\": no item document "
     "\"items/12.xml\""},
    {"item document names no world",
     [](TGamePackage& g) { g.Set("items", "3.xml", ItemDoc(4, Verbs(2, 0, 0, 0, 0), "6")); },
     "error: items/3.xml: item/world \"6\": no entry \"worlds/world6.xml\""},
    {"world_id names no world item",
     [](TGamePackage& g) { g.Set("items", "3.xml", ItemDoc(44, Verbs(2, 0, 0, 0, 0))); },
     "error: items/3.xml: item/world_id \"44\": no item of \"worlds/world1.xml\" has this id"},
    {"missing texture", [](TGamePackage& g) { g.Leave("textures", "wall.bmp"); },
     "error: worlds/world1.xml: world/object[1]/texture/bitmap \"wall.bmp\": no entry "
     "\"textures/wall.bmp\""},
    {"missing mesh", [](TGamePackage& g) { g.Leave("3ds", "crate.3ds"); },
     "error: worlds/world1.xml: world/object[3]/meshname \"crate.3ds\": no entry "
     "\"3ds/crate.3ds\""},
    {"missing sound", [](TGamePackage& g) { g.Leave("soundfx", "hum.wav"); },
     "error: worlds/world1.xml: world/object[1]/sound/name \"hum.wav\": no entry "
     "\"soundfx/hum.wav\""},
    {"missing skin", [](TGamePackage& g) { g.Leave("gui", "skin.tga"); },
     "error: xml/game.xml: game/ui/skin \"skin.tga\": no entry \"gui/skin.tga\""},
    {"missing font image", [](TGamePackage& g) { g.Leave("gui", "font.tga"); },
     "error: gui/font.tga: the interface font is missing"},
    {"missing font widths", [](TGamePackage& g) { g.Leave("gui", "font.fnt"); },
     "error: gui/font.fnt: the interface font is missing"},
    {"short font widths",
     [](TGamePackage& g) { g.Set("gui", "font.fnt", std::string(255, '\x08')); },
     "error: gui/font.fnt: holds 255 bytes; a font's width table holds 256"},
    {"two world items share an id",
     [](TGamePackage& g) {
         // Object 2's id is used again by a fifth object. The report counts objects from 1, naming
         // the repeat as object[5] and the first holder as object[2].
         g.World(Object(1, "Cube", "<texture><bitmap>wall.bmp</bitmap></texture>") +
                 Object(2, "Cube") + Object(3, "Mesh3ds", "<meshname>crate.3ds</meshname>") +
                 Object(4, "Pyramid", "<visible>false</visible>") + Object(2, "Plane"));
     },
     "error: worlds/world1.xml: world/object[5]/id \"2\": world/object[2] has the same id; "
     "picks and events find only the first"},
    {"two item documents share a world_id",
     [](TGamePackage& g) { g.Set("items", "4.xml", ItemDoc(2, Verbs(2, 0, 0, 0, 0))); },
     "error: items/4.xml: item/world_id \"2\": \"items/2.xml\" has the same world and "
     "world_id and comes first; this document is never used"},
    {"event that nothing runs",
     [](TGamePackage& g) { g.Set("events", "6.xml", Event(Action("31", "Lost"))); },
     "warning: events/6.xml: event: no verb, collision or scene start runs this event"},
    {"hidden item that nothing places",
     [](TGamePackage& g) {
         // Event 4 keeps only its first two actions; the expected warning shows that neither of
         // them places hidden object 4.
         g.Set("events", "4.xml", Event(Action("43", "2") + Action("20", "2")));
     },
     "warning: worlds/world1.xml: world/object[4] \"4\": starts hidden and no reachable event "
     "places it in the world"},
    {"inventory verb of an item nobody can take",
     [](TGamePackage& g) { g.Set("events", "3.xml", Event(Action("20"))); },
     "warning: items/1.xml: item/events/inventory \"4\": no reachable event puts this item "
     "into the inventory, so this verb never runs"},
    {"action the player skips",
     [](TGamePackage& g) {
         // An action with code 0 is put ahead of event 2's actions, and the expected text reports
         // it as "the end".
         g.Set("events", "2.xml", Event(Action("0") + Action("30") + Action("99", "1")));
     },
     "warning: events/2.xml: event/actions/action[1]/do \"0\": the player passes over this "
     "action (\"the end\") without effect"},
    // Scripts and music.
    {"script that does not compile",
     [](TGamePackage& g) {
         // The source has two equals signs in a row, so it does not compile; event 2 is rewritten
         // to name the script.
         g.Set("scripts", "bad.lua", "x = = 1");
         g.Set("events", "2.xml", Event(Action("80", "bad.lua")));
     },
     "error: scripts/bad.lua: does not compile: bad.lua:1: unexpected symbol near '='"},
    {"script that no action runs",
     [](TGamePackage& g) { g.Set("scripts", "idle.lua", "return true"); },
     "warning: scripts/idle.lua: no action runs this script"},
    {"action names no script",
     [](TGamePackage& g) { g.Set("events", "2.xml", Event(Action("44", "none.lua"))); },
     "error: events/2.xml: event/actions/action[1]/parameter \"none.lua\": no entry "
     "\"scripts/none.lua\""},
    {"action names no track",
     [](TGamePackage& g) { g.Set("events", "2.xml", Event(Action("68", "gone.ogg"))); },
     "error: events/2.xml: event/actions/action[1]/parameter \"gone.ogg\": no entry "
     "\"music/gone.ogg\""},
    {"scene names no track",
     [](TGamePackage& g) {
         // This scenes.xml has no XML declaration and no player position, but adds a music element
         // naming a track that is absent.
         g.Set("xml", "scenes.xml",
               "<scenes><scene><id>1</id><name>Hall</name><world>world1.xml</world>"
               "<onstartevent>0</onstartevent><music>gone.ogg</music></scene></scenes>");
     },
     "error: xml/scenes.xml: scenes/scene[1]/music \"gone.ogg\": no entry \"music/gone.ogg\": "
     "the scene is silent"},
    {"track that does not decode",
     [](TGamePackage& g) { g.Set("music", "bad.ogg", "OggS and nothing of a stream"); },
     "error: music/bad.ogg: cannot be played: Music: not an OGG Vorbis stream that can be "
     "opened."},
    // Scenes, event chains and dialogs.
    {"goto scene names no scene",
     [](TGamePackage& g) { g.Set("events", "12.xml", Event(Action("50", "4"))); },
     "error: events/12.xml: event/actions/action[1]/parameter \"4\": no scene in "
     "\"xml/scenes.xml\" has this id"},
    {"goto event names no events entry",
     [](TGamePackage& g) {
         // Only the goto's target changes, to event 8, which is absent; the topic action stays so
         // that the first action is unchanged.
         g.Set("events", "11.xml", Event(Action("91", "1.2") + Action("70", "8")));
     },
     "error: events/11.xml: event/actions/action[2]/parameter \"8\": no entry \"events/8.xml\": "
     "the game ends with a beep when it runs"},
    {"goto event without a parameter",
     [](TGamePackage& g) { g.Set("events", "11.xml", Event(Action("91", "1.2") + Action("70"))); },
     "error: events/11.xml: event/actions/action[2]/parameter: is missing: the player passes "
     "over the action"},
    {"an event only a goto ran is unreached when the goto goes",
     [](TGamePackage& g) { g.Set("events", "11.xml", Event(Action("91", "1.2"))); },
     "warning: events/12.xml: event: no verb, collision or scene start runs this event"},
    {"start of a missing dialog",
     [](TGamePackage& g) { g.Set("events", "2.xml", Event(Action("30") + Action("99", "9"))); },
     "error: events/2.xml: event/actions/action[2]/parameter \"9\": no entry "
     "\"dialogs/9.xml\": no dialog opens"},
    {"topic reference naming no topic",
     [](TGamePackage& g) { g.Set("events", "11.xml", Event(Action("91", "1.7"))); },
     "error: events/11.xml: event/actions/action[1]/parameter \"1.7\": \"dialogs/1.xml\" has no "
     "topic 7"},
    {"topic reference that is no topic",
     [](TGamePackage& g) { g.Set("events", "11.xml", Event(Action("92", "one"))); },
     "error: events/11.xml: event/actions/action[1]/parameter \"one\": names no topic: the form "
     "is dialog.topic (\"2.3\")"},
    {"missing answer sound",
     [](TGamePackage& g) {
         // Topic 1 keeps its event 11 but names an answer sound that is absent.
         g.Set(
             "dialogs", "1.xml",
             DialogDoc(TopicDoc(1, "Who?", true, "gone.wav", "11") + TopicDoc(2, "Later", false)));
     },
     "error: dialogs/1.xml: dialog/topics/topic[1]/sound \"gone.wav\": no entry "
     "\"soundfx/gone.wav\": the answer is silent"},
    {"topic event names no events entry",
     [](TGamePackage& g) {
         // An empty sound string, together with event 8, isolates the event reference as the only
         // fault in the topic.
         g.Set("dialogs", "1.xml",
               DialogDoc(TopicDoc(1, "Who?", true, "", "8") + TopicDoc(2, "Later", false)));
     },
     "error: dialogs/1.xml: dialog/topics/topic[1]/event \"8\": no entry \"events/8.xml\": the "
     "game ends with a beep when it runs"},
    {"topic value that does not convert",
     [](TGamePackage& g) {
         // "x" cannot be read as an event number, so the report says that no event runs, rather
         // than naming a missing entry.
         g.Set("dialogs", "1.xml",
               DialogDoc(TopicDoc(1, "Who?", true, "", "x") + TopicDoc(2, "Later", false)));
     },
     "error: dialogs/1.xml: dialog/topics/topic[1]/event \"x\" is not an event number: no "
     "event runs"},
    {"topic that no action turns on",
     [](TGamePackage& g) {
         // Replacing action 91 with 92 while keeping parameter "1.2" leads to the warning that
         // nothing turns topic 2 on, so the checker does not count 92 as turning a topic on.
         g.Set("events", "11.xml", Event(Action("92", "1.2") + Action("70", "12")));
     },
     "warning: dialogs/1.xml: dialog/topics/topic[2] \"Later\": starts off and no action turns "
     "it on"},
    // Assets the player would refuse, each decoded with its own reader and limits.
    {"a PNG stored as a texture",
     [](TGamePackage& g) { g.Set("textures", "photo.png", "\x89PNG\r\n\x1a\n"); },
     "error: textures/photo.png: the player cannot show this texture, items naming it are drawn "
     "untextured: the player reads only BMP and TGA images (\".bmp\", \".tga\"); import the "
     "picture through the editor, which converts it"},
    {"a bitmap wider than the player takes",
     [](TGamePackage& g) { g.Set("textures", "wall.bmp", BitmapHeader(16384, 1, 24)); },
     "error: textures/wall.bmp: the player cannot show this texture, items naming it are drawn "
     "untextured: "},
    {"a Targa image with its pixels cut short",
     [](TGamePackage& g) { g.Set("textures", "big.tga", Picture().substr(0, 20)); },
     "error: textures/big.tga: the player cannot show this texture, items naming it are drawn "
     "untextured: "},
    {"a damaged skin", [](TGamePackage& g) { g.Set("gui", "skin.tga", "skin"); },
     "error: gui/skin.tga: the player cannot show this interface image: "},
    {"a model the reader refuses",
     [](TGamePackage& g) { g.Set("3ds", "crate.3ds", meshbytes::Chunk(0x4D4D, "", 3)); },
     "error: 3ds/crate.3ds: the player cannot load this model, items showing it are left out: "},
    {"a model whose material names a missing texture",
     [](TGamePackage& g) {
         // The model's material names wood.tga, which the textures folder does not hold.
         g.Set("3ds", "crate.3ds",
               Crate(meshbytes::Material("wood", meshbytes::TextureMap("wood.tga"))));
     },
     "error: 3ds/crate.3ds: material \"wood\" names the texture \"wood.tga\": no entry "
     "\"textures/wood.tga\""},
    {"a sound that is not WAV", [](TGamePackage& g) { g.Set("soundfx", "hum.wav", "OggS"); },
     "error: soundfx/hum.wav: the player cannot play this sound, items naming it are silent: "},
    {"dialog that no action starts",
     [](TGamePackage& g) { g.Set("dialogs", "2.xml", DialogDoc(TopicDoc(1, "Hm?", true))); },
     "warning: dialogs/2.xml: dialog: no action starts this dialog"},
};

} // namespace

// A clean check prints nothing on standard output; the summary of counts goes to standard error.
TEST(GameCheckTest, AConsistentAdventureChecksClean) {
    const TCheckRun run = Check(Adventure());
    EXPECT_EQ(run.Code, 0) << run.Out;
    EXPECT_EQ(run.Out, "");
    EXPECT_THAT(run.Err, HasSubstr("0 errors and 0 warnings"));
}

TEST(GameCheckTest, EachKindOfFaultIsNamedWithItsEntryElementAndTarget) {
    for (const TFaultCase& fault : Faults) {
        SCOPED_TRACE(fault.Name);
        TGamePackage game = Adventure();
        fault.Make(game);
        const TCheckRun run = Check(game);
        // A trailing space marks a prefix case. A whole line must be followed by "\n", so that it
        // cannot match merely the start of a longer line.
        const bool whole = fault.Expected.back() != ' ';
        EXPECT_THAT(run.Out, HasSubstr(whole ? fault.Expected + "\n" : fault.Expected));
        // rfind with position 0 is a starts-with test.
        const bool error = fault.Expected.rfind("error", 0) == 0;
        // A warning case must still exit 0, which also shows that its edit caused no error
        // anywhere.
        EXPECT_EQ(run.Code, error ? 2 : 0) << "warnings alone do not fail";
    }
}

// The error's entry, worlds/world1.xml, sorts after the warning's entry, events/6.xml, yet it is
// printed first, so the order goes by severity and not by entry name.
TEST(GameCheckTest, ErrorsComeBeforeWarningsAndJsonSaysTheSame) {
    TGamePackage game = Adventure();
    game.Set("events", "6.xml", Event(Action("31", "Lost")));
    game.Leave("soundfx", "hum.wav");
    const TCheckRun text = Check(game);
    EXPECT_EQ(text.Code, 2);
    EXPECT_EQ(text.Out,
              "error: worlds/world1.xml: world/object[1]/sound/name \"hum.wav\": no entry "
              "\"soundfx/hum.wav\"\n"
              "warning: events/6.xml: event: no verb, collision or scene start runs this event\n");
    const TCheckRun json = Check(game, true);
    EXPECT_EQ(json.Code, 2);
    // JSON output is one object per line with the same fields as the text form. target is empty
    // for the event finding, and the quotes inside problem are escaped.
    EXPECT_EQ(json.Out,
              "{\"severity\":\"error\",\"entry\":\"worlds/world1.xml\",\"element\":"
              "\"world/object[1]/sound/name\",\"target\":\"hum.wav\",\"problem\":\"no entry "
              "\\\"soundfx/hum.wav\\\"\"}\n"
              "{\"severity\":\"warning\",\"entry\":\"events/6.xml\",\"element\":\"event\","
              "\"target\":\"\",\"problem\":\"no verb, collision or scene start runs this "
              "event\"}\n");
}

TEST(GameCheckTest, JsonEscapesControlAndEightBitCharacters) {
    TGamePackage game = Adventure();
    // The texture entry holds three bytes that are not a bitmap.
    game.Set("textures", "wall.bmp", "bmp");
    // The name holds the byte 0xE4 and a tab. The world keeps only object 1, so the items and
    // events that refer to other objects are changed or removed below.
    game.World(Object(1, "Cube", "<texture><bitmap>w\xE4ll\t.bmp</bitmap></texture>"));
    game.Set("items", "1.xml", ItemDoc(1, Verbs(2, 0, 0, 0, 0)));
    game.Leave("items", "3.xml");
    const TCheckRun json = Check(game, true);
    EXPECT_THAT(json.Out, HasSubstr("\"target\":\"w\\u00e4ll\\u0009.bmp\""));
}

// World ids are only unique within a world: the player looks a document up among those of the
// world it is in.
TEST(GameCheckTest, TheSameWorldIdInAnotherWorldIsNoClash) {
    TGamePackage game = Adventure();
    game.Set("worlds", "world2.xml", "<world>" + Object(2, "Cube") + "</world>");
    // Item 4 has world_id 2, like items/2.xml, but names world 2, so no duplicate world_id is
    // reported.
    game.Set("items", "4.xml", ItemDoc(2, Verbs(2, 0, 0, 0, 0), "2"));
    const TCheckRun run = Check(game);
    EXPECT_EQ(run.Code, 0) << run.Out;
    EXPECT_EQ(run.Out, "");
}

// A scene's textures share its texture memory in the order the player loads them: items in
// document order, an image named twice once, a model's material textures when the model
// first appears; each scene starts anew. Four 4 x 4 bitmaps take 48 bytes each.
TEST(GameCheckTest, TexturesBeyondASceneBudgetAreNamedWhereThePlayerLoadsThem) {
    // A 4 by 4, 24-bit bitmap has 12-byte rows, so it holds 48 bytes of pixels.
    const std::string bitmap = BitmapBytes(4, 4, [](int, int) { return TRGB{1, 2, 3}; });
    TGamePackage game;
    game.Set("textures", "a.bmp", bitmap).Set("textures", "b.bmp", bitmap);
    game.Set("textures", "c.bmp", bitmap).Set("textures", "d.bmp", bitmap);
    game.Set("3ds", "crate.3ds",
             Crate(meshbytes::Material("wood", meshbytes::TextureMap("d.bmp"))));
    auto textured = [](int id, const char* image) {
        return Object(id, "Cube", "<texture><bitmap>" + std::string(image) + "</bitmap></texture>");
    };
    // The trace with a budget of 144 goes as follows: a takes 48, then b brings the total to 96,
    // A.BMP counts as a.bmp and adds nothing, and c brings it to 144. The crate's material then
    // needs d's 48 with 0 left, which gives the one error at object[5]. Object 6's b.bmp is
    // already loaded.
    game.Set("worlds", "world1.xml",
             "<world>" + textured(1, "a.bmp") + textured(2, "b.bmp") + textured(3, "A.BMP") +
                 textured(4, "c.bmp") + Object(5, "Mesh3ds", "<meshname>crate.3ds</meshname>") +
                 textured(6, "b.bmp") + "</world>");
    // World 2 starts anew, so d.bmp's 48 bytes fit there and produce no finding.
    game.Set("worlds", "world2.xml", "<world>" + textured(1, "d.bmp") + "</world>");
    TTempDir dir;
    std::vector<TPackageEntry> entries;
    for (const auto& [key, text] : game.Entries)
        entries.push_back({key.first, key.second, std::vector<uint8_t>(text.begin(), text.end())});
    WritePackageFile(dir / "game.vrw", entries);
    TDataFile package(dir / "game.vrw");
    // The asset check is called directly with a budget of three textures, without running vrw.
    const std::vector<TFinding> findings = CheckAssetEntries(package, 3 * 48);
    // ASSERT stops the test here, so findings[0] below is never read from an empty vector.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(FindingText(findings[0]),
              "error: worlds/world1.xml: world/object[5]/meshname \"crate.3ds\": the texture "
              "\"d.bmp\" needs 48 bytes of texture memory and 0 of the scene's 144 are left: it is "
              "drawn untextured");
}

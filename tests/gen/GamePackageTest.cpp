// The demo and starter packages: read back through the package store, their documents
// parsed by the XML reader and checked against what the player needs from them.
#include "tools/gen/GamePackage.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "logic/Dialogs.h"
#include "logic/constevents.h"
#include "package/DataFile.h"
#include "tests/gen/ToolRun.h"
#include "tests/support/TempDir.h"
#include "tools/gen/GameDocuments.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <set>

using testing::HasSubstr;

namespace {

// Pairs a game's name with the function that builds its package entries from a set of fonts; the
// name serves both as the cache key in Generated and as the suffix of each parameterized test's
// name.
struct TGameCase {
    const char* Name;
    std::vector<TEntry> (*Entries)(const TFonts&);
};

// The order is relied on: DemoGameTest takes index 0 as the demo and StarterGameTest takes index 1
// as the starter. A lambda that captures nothing converts to the plain function pointer the
// Entries field holds.
const TGameCase GameCases[] = {
    {"demo", DemoPackageEntries},
    {"starter", [](const TFonts& fonts) { return StarterPackageEntries(fonts); }}};

// Lets gtest print a case as its name, not as raw bytes, when a parameterized assertion fails.
void PrintTo(const TGameCase& game, std::ostream* out) {
    *out << game.Name;
}

// A package's entries by "folder/name", generated once per game.
const std::map<std::string, std::vector<uint8_t>>& Generated(const TGameCase& game) {
    // Function-local static, so each game's entries are generated once per test run and shared by
    // every test and fixture instance. A game whose generator yields no entries would be generated
    // again on each call, because emptiness is the only "not yet built" signal.
    static std::map<std::string, std::map<std::string, std::vector<uint8_t>>> cache;
    // operator[] creates the empty inner map the first time a game's name is seen.
    auto& entries = cache[game.Name];
    if (entries.empty())
        for (const TEntry& e : game.Entries(DefaultFonts()))
            entries[e.Folder + "/" + e.Name] = e.Data;
    // The reference stays valid while other games are added, since std::map never moves existing
    // nodes on insertion.
    return entries;
}

// The bytes are copied into a string for the reader. The returned root sits above the document
// element, so callers still look up "game", "world" and so on beneath it.
std::unique_ptr<TXMLNode> Parse(const std::vector<uint8_t>& text) {
    return TXMLStringReader(std::string(text.begin(), text.end())).Parse();
}

// Each test gets a fresh fixture, and with it a fresh Trees, but the generated entries come from
// the shared cache.
class GamePackageTest : public testing::TestWithParam<TGameCase> {
protected:
    const std::map<std::string, std::vector<uint8_t>>& Entries() const {
        return Generated(GetParam());
    }
    // Keys are "folder/name" exactly as Generated builds them, so a lookup only matches that exact
    // spelling.
    bool Has(const std::string& folder, const std::string& name) const {
        return Entries().count(folder + "/" + name) > 0;
    }
    // The document element of an XML entry.
    const TXMLNode& Doc(const std::string& folder, const std::string& name, const char* element) {
        // Each entry is parsed at most once per test. at() throws std::out_of_range for an entry
        // that does not exist, which gtest reports as a failure of the running test.
        auto& tree = Trees[folder + "/" + name];
        if (!tree) tree = Parse(Entries().at(folder + "/" + name));
        const TXMLNode* e = tree->FindChild(element);
        // Thrown rather than asserted so that Doc can return a reference; an uncaught exception
        // still fails the test with this message.
        if (!e) throw EVrwError(folder + "/" + name + " has no " + element);
        return *e;
    }
    // Owns the parsed trees. The references Doc hands out point into them and stay valid until the
    // fixture is destroyed.
    std::map<std::string, std::unique_ptr<TXMLNode>> Trees;
};

bool IsNumber(const std::string& s) {
    double v;
    return TryStrToFloat(s, v);
}

// The character check rejects any text holding something other than digits and '-', such as "+5",
// " 5" or "5.0", whatever TryStrToInt makes of it.
bool IsInteger(const std::string& s) {
    int32_t v;
    return TryStrToInt(s, v) && s.find_first_not_of("-0123456789") == std::string::npos;
}

// An absent path yields the fallback; for example, a missing scale/x gives 1 when called with
// otherwise = 1.
double Num(const TXMLNode& n, const char* path, double otherwise = 0) {
    const TXMLNode* c = n.FindPath(path);
    return c ? StrToFloat(c->Value) : otherwise;
}

} // namespace

TEST_P(GamePackageTest, PackageStoreReadsBackEveryEntry) {
    TTempDir dir;
    const std::string path = dir / "game.vrw";
    // The same entries are both written and compared, so each one must come back unchanged.
    std::vector<TEntry> entries = GetParam().Entries(DefaultFonts());
    WritePackageFile(path, entries);
    TDataFile package(path);
    for (const TEntry& e : entries) {
        SCOPED_TRACE(e.Folder + "/" + e.Name);
        TMemoryStream content;
        // GT rather than GE, so an entry that reads back empty also fails here.
        ASSERT_GT(package.ReadEntry(e.Folder, e.Name, content), 0);
        EXPECT_TRUE(content.Data() == e.Data);
    }
    // The player finds the game document without scanning past the assets.
    EXPECT_EQ(package.Entries().front().Name, "game.xml");
}

TEST_P(GamePackageTest, DocumentsAreTheXmlWritersOwnOutput) {
    // Read and written again, every document comes out byte for byte: no hand-made text, and
    // nothing the reader would take differently from what the writer meant.
    int documents = 0;
    // std::map iterates in key order, so documents are visited sorted by "folder/name".
    for (const auto& [key, data] : Entries()) {
        // rfind(prefix, 0) is 0 only when the key starts with that prefix and is nonzero
        // otherwise, so the chain skips every key outside these four folders; dialogs, for
        // instance, are not round-tripped.
        if (key.rfind("xml/", 0) && key.rfind("worlds/", 0) && key.rfind("items/", 0) &&
            key.rfind("events/", 0))
            continue;
        SCOPED_TRACE(key);
        ++documents;
        std::unique_ptr<TXMLNode> tree = Parse(data);
        TMemoryStream again;
        tree->SaveToStream(again);
        EXPECT_TRUE(again.Data() == data);
    }
    // A floor on the count, so a filter that skipped every document cannot pass unnoticed.
    EXPECT_GE(documents, 4);
}

TEST_P(GamePackageTest, EveryReferenceNamesAnEntry) {
    const TXMLNode& game = Doc("xml", "game.xml", "game");
    EXPECT_FALSE(game.ChildValue("description").empty());
    EXPECT_TRUE(Has("gui", game.ChildValue("ui/skin")));
    EXPECT_TRUE(Has("gui", "font.tga"));
    EXPECT_TRUE(Has("gui", "font.fnt"));
    EXPECT_TRUE(game.FindPath("author/name"));

    const TXMLNode& scenes = Doc("xml", "scenes.xml", "scenes");
    std::set<std::string> sceneIds, worlds;
    for (const auto& scene : scenes.Children()) {
        SCOPED_TRACE("scene " + scene->ChildValue("id"));
        // insert().second is false for an id already seen, so duplicate scene ids fail.
        EXPECT_TRUE(sceneIds.insert(scene->ChildValue("id")).second);
        const std::string world = scene->ChildValue("world");
        // MatchesRegex must match the whole string, so "world1.xml" passes and "world1.xml.bak"
        // fails.
        EXPECT_THAT(world, testing::MatchesRegex("world[0-9]+\\.xml"));
        EXPECT_TRUE(Has("worlds", world));
        worlds.insert(world);
        for (const char* axis : {"x", "y", "z"})
            EXPECT_TRUE(IsNumber(scene->ChildValue(std::string("player/position/") + axis)));
        const std::string start = scene->ChildValue("onstartevent");
        EXPECT_TRUE(IsInteger(start));
        // An onstartevent of "0" means the scene starts no event; any other integer must name
        // events/<id>.xml.
        if (start != "0") {
            EXPECT_TRUE(Has("events", start + ".xml"));
        }
    }
    // Ids are compared as text, so a startscene of "01" would not match a scene id of "1".
    EXPECT_TRUE(sceneIds.count(game.ChildValue("startscene"))) << "the start scene must exist";

    // World items: every texture, sound and mesh they name is in the package.
    std::map<std::string, std::set<std::string>> idsByWorld;
    // Only worlds that some scene names are visited here.
    for (const std::string& world : worlds) {
        for (const auto& item : Doc("worlds", world, "world").Children()) {
            SCOPED_TRACE(world + " item " + item->ChildValue("name"));
            EXPECT_TRUE(idsByWorld[world].insert(item->ChildValue("id")).second)
                << "ids are unique";
            if (const TXMLNode* t = item->FindChild("texture")) {
                EXPECT_TRUE(Has("textures", t->ChildValue("bitmap")));
            }
            if (const TXMLNode* s = item->FindChild("sound")) {
                EXPECT_TRUE(Has("soundfx", s->ChildValue("name")));
            }
            if (item->ChildValue("type") == ItemType::Mesh) {
                EXPECT_TRUE(Has("3ds", item->ChildValue("meshname")));
            }
        }
    }

    // Item documents belong to a world item; their verbs and their events' parameters name
    // events and item documents that exist.
    for (const auto& [key, data] : Entries()) {
        // substr(6) strips "items/", for example "items/1.xml" becomes "1.xml", which must equal
        // the document's own id plus ".xml".
        if (key.rfind("items/", 0) != 0) continue;
        SCOPED_TRACE(key);
        const TXMLNode& item = Doc("items", key.substr(6), "item");
        EXPECT_EQ(item.ChildValue("id") + ".xml", key.substr(6));
        // If that world is named by no scene, operator[] yields an empty set and the world_id
        // check fails.
        const std::string world = WorldEntryName(StrToInt(item.ChildValue("world")));
        EXPECT_TRUE(idsByWorld[world].count(item.ChildValue("world_id")));
        // The verb menu's title and the inventory's entry.
        EXPECT_FALSE(item.ChildValue("name").empty());
        for (const char* verb : {"look", "use", "get", "talk", "inventory", "collide"}) {
            // An absent verb reads as "missing", which the character check in IsInteger rejects,
            // so every verb must be present.
            const std::string event = item.ChildValue(std::string("events/") + verb, "missing");
            EXPECT_TRUE(IsInteger(event)) << verb;
            if (event != "0") {
                EXPECT_TRUE(Has("events", event + ".xml")) << verb;
            }
        }
    }
    for (const auto& [key, data] : Entries()) {
        if (key.rfind("events/", 0) != 0) continue;
        SCOPED_TRACE(key);
        // substr(7) strips "events/".
        const TXMLNode& event = Doc("events", key.substr(7), "event");
        EXPECT_EQ(event.ChildValue("id") + ".xml", key.substr(7));
        const TXMLNode* actions = event.FindChild("actions");
        ASSERT_TRUE(actions);
        for (const auto& action : actions->Children()) {
            const std::string code = action->ChildValue("do");
            SCOPED_TRACE(code);
            const TXMLNode* parameter = action->FindChild("parameter");
            int32_t number = 0;
            // The code must survive a round trip through IntToStr, so "031" or "+31" fails even
            // where the number is valid.
            ASSERT_TRUE(TryStrToInt(code, number) && IntToStr(number) == code);
            EXPECT_TRUE(ActionCarriedOut(number)) << "a code the player runs";
            const TActionParameter kind = ActionParameterOf(number);
            // Codes 31 and 43 need a parameter even though their kind is not among the four
            // listed.
            if (code == "31" || code == "43" || kind == TActionParameter::Scene ||
                kind == TActionParameter::Event || kind == TActionParameter::Dialog ||
                kind == TActionParameter::Topic) {
                ASSERT_TRUE(parameter) << code << " needs its parameter";
            }
            if (!parameter) continue;
            const std::string& p = parameter->Value;
            // Declared before the switch so the Topic case can fill it; a declaration inside a
            // case label would be jumped over by the later labels.
            TTopicRef topic;
            switch (kind) {
            case TActionParameter::Item:
                EXPECT_TRUE(Has("items", p + ".xml"));
                break;
            case TActionParameter::Event:
                EXPECT_TRUE(Has("events", p + ".xml"));
                break;
            case TActionParameter::Dialog:
                EXPECT_TRUE(Has("dialogs", p + ".xml"));
                break;
            case TActionParameter::Scene:
                // Scene parameters are checked against the ids gathered from scenes.xml, not
                // against entry names.
                EXPECT_TRUE(sceneIds.count(p));
                break;
            case TActionParameter::Topic:
                ASSERT_TRUE(ParseTopicRef(p, topic));
                // Only the dialog part of the topic reference is checked for an entry.
                EXPECT_TRUE(Has("dialogs", IntToStr(topic.Dialog) + ".xml"));
                break;
            default:
                break;
            }
        }
    }
    for (const auto& [key, data] : Entries()) {
        if (key.rfind("dialogs/", 0) != 0) continue;
        SCOPED_TRACE(key);
        std::vector<std::string> problems;
        // Dialogs go through the dialog parser rather than the bare XML tree; anything it adds to
        // problems fails the test.
        const TDialog dialog = ParseDialog(std::string(data.begin(), data.end()), problems);
        EXPECT_TRUE(problems.empty());
        // substr(8) strips "dialogs/".
        EXPECT_EQ(IntToStr(dialog.Number) + ".xml", key.substr(8));
        for (const TDialogTopic& topic : dialog.Topics) {
            if (!topic.Sound.empty()) {
                EXPECT_TRUE(Has("soundfx", topic.Sound));
            }
            if (topic.Event > 0) {
                EXPECT_TRUE(Has("events", IntToStr(topic.Event) + ".xml"));
            }
        }
    }
}

TEST_P(GamePackageTest, WorldValuesAreSpelledAsThePlayerReadsThem) {
    // The spellings are exact and case-sensitive, including the lowercase "light".
    const std::set<std::string> types = {"Mesh3ds",  "Plane",   "Cube", "Pyramid",
                                         "Cylinder", "Trigger", "light"};
    for (const auto& [key, data] : Entries()) {
        if (key.rfind("worlds/", 0) != 0) continue;
        const TXMLNode& world = Doc("worlds", key.substr(7), "world");
        // The editor never lists a world's first item; the light stands there.
        ASSERT_GT(world.ChildCount(), 1);
        EXPECT_EQ(world.ChildAt(0)->ChildValue("type"), "light") << key;
        for (const auto& item : world.Children()) {
            SCOPED_TRACE(key + " item " + item->ChildValue("name"));
            EXPECT_TRUE(types.count(item->ChildValue("type")));
            EXPECT_TRUE(IsInteger(item->ChildValue("id")));
            // A group is optional, but when it is present all three axes must be numbers.
            for (const char* group : {"position", "rotate", "scale", "texture/scale"}) {
                if (!item->FindPath(group)) continue;
                for (const char* axis : {"x", "y", "z"})
                    EXPECT_TRUE(IsNumber(item->ChildValue(std::string(group) + "/" + axis)))
                        << group;
            }
            // "1"/"0" here, "true"/"false" there: the player takes any other spelling as off
            // (or as shown).
            for (const char* flag : {"collideable", "walkable"})
                if (const TXMLNode* f = item->FindChild(flag)) {
                    // The match is whole-string, so "1 " or "yes" fails.
                    EXPECT_THAT(f->Value, testing::MatchesRegex("[01]"));
                }
            for (const char* flag : {"visible", "sound/playing", "texture/repeat"})
                if (const TXMLNode* f = item->FindPath(flag)) {
                    EXPECT_THAT(f->Value, testing::MatchesRegex("true|false"));
                }
            if (const TXMLNode* color = item->FindChild("color")) {
                for (const char* part : {"ambient", "diffuse", "specular", "emission"})
                    for (const char* channel : {"red", "green", "blue", "alpha"}) {
                        // The "missing" fallback fails IsInteger, so every part and channel must
                        // exist and lie between 0 and 255.
                        const std::string v =
                            color->ChildValue(std::string(part) + "/" + channel, "missing");
                        EXPECT_TRUE(IsInteger(v) && StrToInt(v) >= 0 && StrToInt(v) <= 255)
                            << part << "/" << channel;
                    }
                EXPECT_TRUE(IsInteger(color->ChildValue("shininess", "missing")));
            }
        }
    }
}

TEST_P(GamePackageTest, PlayerStartsStandingOnAFloorAndFree) {
    // The player's collision: the point 2 below the eye touches an item when, on every axis
    // of the item's box, it is closer than half the box plus 1.7. A floor is a walkable,
    // collideable item that the falling player reaches within a few frames, and at the start
    // no other collideable item may hold the player.
    const TXMLNode& scenes = Doc("xml", "scenes.xml", "scenes");
    const std::string start = Doc("xml", "game.xml", "game").ChildValue("startscene");
    for (const auto& scene : scenes.Children()) {
        if (scene->ChildValue("id") != start) continue;
        // Missing coordinates count as 0, through Num's default.
        const double ex = Num(*scene, "player/position/x"), ey = Num(*scene, "player/position/y"),
                     ez = Num(*scene, "player/position/z");
        bool floor = false;
        for (const auto& item : Doc("worlds", scene->ChildValue("world"), "world").Children()) {
            // An item with no visible element still counts, since only an explicit "false" skips
            // it.
            if (item->ChildValue("collideable") != "1" || item->ChildValue("visible") == "false")
                continue;
            // A missing scale is 1, and a zero scale becomes 1, except a Plane's z, which becomes
            // 0.01 so the plane stays thin. For example, a Plane scaled 10, 10, 0 gives a box of
            // 10 by 10 by 0.01; negative scales count by their size.
            auto size = [&](const char* axis) {
                double s = Num(*item, (std::string("scale/") + axis).c_str(), 1);
                return s == 0 ? (item->ChildValue("type") == "Plane" && axis[0] == 'z' ? 0.01 : 1.0)
                              : std::fabs(s);
            };
            double sx = size("x"), sy = size("y"), sz = size("z");
            // Turned a quarter about x, the box's y and z swap (a floor plane lies flat).
            if (std::fabs(std::fabs(Num(*item, "rotate/x")) - 90) < 1e-9) std::swap(sy, sz);
            if (std::fabs(std::fabs(Num(*item, "rotate/y")) - 90) < 1e-9) std::swap(sx, sz);
            // Meshes neither count as a floor nor as a blocker in this check.
            if (item->ChildValue("type") == ItemType::Mesh)
                continue; // mesh boxes come from the file
            // With the eye at y 3, the feet are at 1; a flat floor at y 0 with height 0.01 gives
            // |0 - 1| = 1 < 0.005 + 1.7, so it touches on frame 0.
            auto touches = [&](double feetY) {
                return std::fabs(Num(*item, "position/x") - ex) < sx / 2 + 1.7 &&
                       std::fabs(Num(*item, "position/y") - feetY) < sy / 2 + 1.7 &&
                       std::fabs(Num(*item, "position/z") - ez) < sz / 2 + 1.7;
            };
            if (item->ChildValue("walkable") == "1") {
                // The feet drop 0.1 per frame over frames 0 to 20, reaching 2 below their start;
                // the loop stops at the first hit, and once any floor is found it is not searched
                // again.
                for (int frame = 0; frame <= 20 && !floor; ++frame)
                    floor = touches(ey - 2 - 0.1 * frame);
            } else {
                // Only collideable, non-walkable items are checked for trapping the player; a
                // walkable item overlapping the start is allowed.
                EXPECT_FALSE(touches(ey - 2))
                    << item->ChildValue("name") << " holds the player at the start";
            }
        }
        EXPECT_TRUE(floor) << "nothing to stand on below the start";
        // Only the first scene whose id equals the start scene is examined.
        return;
    }
    FAIL() << "no start scene";
}

// Every reference between the documents leads somewhere and every event can be reached.
TEST_P(GamePackageTest, VrwCheckFindsNothing) {
    TTempDir dir;
    WritePackageFile(dir / "game.vrw", GetParam().Entries(DefaultFonts()));
    // 2>&1 merges stderr into Output, so the summary is found whichever stream the tool writes it
    // to.
    TToolRun check = RunTool(Quoted(VRW_TOOL) + " check " + Quoted(dir / "game.vrw") + " 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_THAT(check.Output, HasSubstr(" 0 failed; 0 errors and 0 warnings")) << check.Output;
}

// The name generator gives the instances readable suffixes, such as ".../demo" and ".../starter".
INSTANTIATE_TEST_SUITE_P(Games, GamePackageTest, testing::ValuesIn(GameCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(DemoGameTest, UsesEveryActionThePlayerCarriesOutAndEveryKindOfItem) {
    const auto& entries = Generated(GameCases[0]);
    std::set<std::string> codes, types;
    bool transparent = false, sounds = false, collide = false;
    for (const auto& [key, data] : entries) {
        std::unique_ptr<TXMLNode> tree;
        if (key.rfind("events/", 0) == 0) {
            tree = Parse(data);
            for (const auto& action : tree->FindPath("event/actions")->Children())
                codes.insert(action->ChildValue("do"));
        } else if (key.rfind("worlds/", 0) == 0) {
            tree = Parse(data);
            for (const auto& item : tree->FindChild("world")->Children()) {
                types.insert(item->ChildValue("type"));
                // Transparency means a diffuse alpha that is present and is anything other than
                // "255".
                transparent |= item->FindPath("color/diffuse/alpha") &&
                               item->ChildValue("color/diffuse/alpha") != "255";
                sounds |= item->FindChild("sound") != nullptr;
            }
        } else if (key.rfind("items/", 0) == 0) {
            collide |= Parse(data)->ChildValue("item/events/collide") != "0";
        }
    }
    std::set<std::string> carriedOut;
    // Each code from 0 up to ActionCount - 1 that the player carries out, written as text so it
    // compares with the "do" values.
    for (int code = 0; code < ActionCount; ++code)
        if (ActionCarriedOut(code)) carriedOut.insert(IntToStr(code));
    // Set equality: the demo uses every such code, and no code outside them.
    EXPECT_EQ(codes, carriedOut);
    // Each of the seven types appears at least once, and no other type appears.
    EXPECT_EQ(types, (std::set<std::string>{"Mesh3ds", "Plane", "Cube", "Pyramid", "Cylinder",
                                            "Trigger", "light"}));
    EXPECT_TRUE(transparent);
    EXPECT_TRUE(sounds);
    EXPECT_TRUE(collide);
    EXPECT_EQ(Parse(entries.at("xml/scenes.xml"))->FindChild("scenes")->ChildCount(), 2);
}

TEST(StarterGameTest, IsOneSceneWithAFloorALightAnObjectAndAWelcome) {
    const auto& entries = Generated(GameCases[1]);
    auto scenes = Parse(entries.at("xml/scenes.xml"));
    // Exactly one scene, read as the first child below.
    ASSERT_EQ(scenes->FindChild("scenes")->ChildCount(), 1);
    const TXMLNode& scene = *scenes->FindChild("scenes")->ChildAt(0);
    auto world = Parse(entries.at("worlds/" + scene.ChildValue("world")));
    std::multiset<std::string> types;
    for (const auto& item : world->FindChild("world")->Children())
        types.insert(item->ChildValue("type"));
    // A multiset, so there is exactly one light, one Plane and one Cube, with nothing repeated or
    // added.
    EXPECT_EQ(types, (std::multiset<std::string>{"light", "Plane", "Cube"}));
    auto welcome = Parse(entries.at("events/" + scene.ChildValue("onstartevent") + ".xml"));
    // Checks the first action found under the welcome event.
    const TXMLNode* action = welcome->FindPath("event/actions/action");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->ChildValue("do"), "31");
    EXPECT_FALSE(action->ChildValue("parameter").empty());
}

TEST(TemplatesTest, HoldEveryElementTheEditorCopies) {
    std::map<std::string, std::unique_ptr<TXMLNode>> docs;
    for (const TEntry& e : TemplateEntries()) docs[e.Name] = Parse(e.Data);
    // Keyed by name, so two templates with the same name would collapse and fail this count.
    ASSERT_EQ(docs.size(), 3u);
    for (const char* path :
         {"item/id", "item/world_id", "item/world", "item/name", "item/description",
          "item/events/look", "item/events/use", "item/events/get", "item/events/talk",
          "item/events/inventory", "item/events/collide"})
        EXPECT_TRUE(docs["item.xml"]->FindPath(path)) << path;
    for (const char* part : {"ambient", "diffuse", "specular", "emission"})
        for (const char* channel : {"red", "green", "blue", "alpha"})
            EXPECT_TRUE(docs["color.xml"]->FindPath(std::string("color/") + part + "/" + channel))
                << part << channel;
    EXPECT_TRUE(docs["color.xml"]->FindPath("color/shininess"));
    for (const char* path : {"event/id", "event/name", "event/description", "event/actions"})
        EXPECT_TRUE(docs["event.xml"]->FindPath(path)) << path;
    // The event template must carry an actions element with no actions in it.
    EXPECT_EQ(docs["event.xml"]->FindPath("event/actions")->ChildCount(), 0);
}

TEST(BuildPackageTest, RefusesNamesThePackageCannotHold) {
    const struct {
        const char* Label;
        std::vector<TEntry> Entries;
    } cases[] = {
        {"name too long", {{"xml", std::string(37, 'n'), {}}}},
        {"empty folder", {{"", "game.xml", {}}}},
        {"same entry twice", {{"xml", "game.xml", {}}, {"XML", "Game.xml", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // Every case must throw EInvalidOperation; any other exception type, or none, fails.
        EXPECT_THROW(BuildPackage(c.Entries), EInvalidOperation);
    }
}

// The scene objects of the Edit tab without widgets: ids and names of new objects, the
// placement texts, the elements a selection completes, textures, item documents.
#include "editor/SceneObjects.h"
#include "common/Errors.h"
#include "log/Logger.h"
#include "tests/support/TempDir.h"
#include "xml/XMLReader.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Tests the Edit tab's scene-object routines on parsed XML, with no widgets. Each test builds a
// small world or object from a string, calls one routine such as InsertPrimitive, ApplyPlacement
// or LoadObjectFields, and checks the elements that routine leaves behind. The fixture opens a
// program logger inside its own temporary directory before each test and detaches it afterwards,
// so a test that reads log lines sees that fixture's file. Messages picks logged messages out by
// tag by scanning the raw log text for its MSG and IN markers. The lookup test at the end needs no
// logger and so is a plain TEST.
std::unique_ptr<TXMLNode> Parse(const std::string& text) {
    return TXMLStringReader(text).Parse();
}

// The element names of node's children, in order.
std::vector<std::string> ChildNames(const TXMLNode& node) {
    std::vector<std::string> names;
    for (const auto& child : node.Children()) names.push_back(child->Name);
    return names;
}

// gtest makes a new fixture for every test, so Dir and the editor log inside it are created anew
// each time; SetUp must run before the code under test logs anything.
class SceneObjectsTest : public testing::Test {
protected:
    // LogText later reads Dir / "editor.log", the file this logger is expected to write.
    void SetUp() override { SetProgramLogger(TLogger::Open(Dir / "editor")); }
    // Detaching here means no program logger is left pointing into Dir when the fixture's members
    // are destroyed after TearDown.
    void TearDown() override { SetProgramLogger(nullptr); }
    std::string LogText() const {
        // Binary mode keeps the "\r\n" line ends that Messages searches for.
        std::ifstream in(Dir / "editor.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The log's messages with tag, in order.
    std::vector<std::string> Messages(const std::string& tag) const {
        std::vector<std::string> lines;
        const std::string text = LogText();
        // Each record is read as " MSG : <message> IN : <tag>" followed by "\r\n". The 7 and 6 are
        // the lengths of the two markers, so " MSG : 3 read IN : unit1\r\n" gives message "3 read"
        // under tag "unit1".
        for (size_t at = text.find(" MSG : "); at != std::string::npos;
             at = text.find(" MSG : ", at + 1)) {
            const size_t in = text.find(" IN : ", at);
            const size_t end = text.find("\r\n", in);
            if (text.substr(in + 6, end - in - 6) == tag)
                lines.push_back(text.substr(at + 7, in - at - 7));
        }
        return lines;
    }
    // Destroyed with the fixture, after TearDown has already detached the logger.
    TTempDir Dir;
};

// The new id is one more than the highest id among all world children, the light included, and the
// object is appended after them: ids 1, 5 and 3 give id 6 at index 3.
TEST_F(SceneObjectsTest, NewIdFollowsTheHighestAndLogsTheRunningMaximum) {
    auto root = Parse("<world><light><id>1</id></light><object><id>5</id></object>"
                      "<object><id>3</id></object></world>");
    TXMLNode& world = *root->FindChild("world");
    const int index = InsertPrimitive(world, CubeKind, {1.7f, 2.5f, -3.0f, 0.0f});
    EXPECT_EQ(index, 3);
    const TXMLNode& cube = *world.ChildAt(3);
    EXPECT_EQ(cube.Name, "object");
    EXPECT_EQ(ChildNames(cube),
              (std::vector<std::string>{"id", "name", "type", "position", "scale"}));
    EXPECT_EQ(ChildNames(*cube.FindChild("scale")), (std::vector<std::string>{"x", "y", "z", "a"}));
    // Scale starts at 1, 1, 1 with a at 0.0, which concatenates here to "111|0.0".
    EXPECT_EQ(cube.ChildValue("scale/x") + cube.ChildValue("scale/y") + cube.ChildValue("scale/z") +
                  "|" + cube.ChildValue("scale/a"),
              "111|0.0");
    EXPECT_EQ(cube.ChildValue("id"), "6");
    EXPECT_EQ(cube.ChildValue("name"), "cubenr6");
    EXPECT_EQ(cube.ChildValue("type"), "Cube");
    // 1.7f widened to double is 1.7000000476837158, and written with 15 significant digits it
    // becomes "1.70000004768372"; 2.5 and -3 are exact, so they print short.
    EXPECT_EQ(cube.ChildValue("position/x"), "1.70000004768372");
    EXPECT_EQ(cube.ChildValue("position/y"), "2.5");
    EXPECT_EQ(cube.ChildValue("position/z"), "-3");
    // One line however many objects the world holds.
    EXPECT_EQ(Messages("unit1"), (std::vector<std::string>{"3 read, oldnummer:=5, nummer:=6"}));
}

// With only the light (id 1) in each world, every new object gets id 2, so each name is the kind's
// prefix, spelled as listed, followed by "nr2".
TEST_F(SceneObjectsTest, EveryPrimitiveAndMeshIsNamedAfterItsKindAndId) {
    const struct {
        TPrimitiveKind Kind;
        const char* Name;
    } cases[] = {{PlaneKind, "planenr2"},
                 {CubeKind, "cubenr2"},
                 {PyramidKind, "pyramidnr2"},
                 {CylinderKind, "Cylindernr2"},
                 {TriggerKind, "Triggernr2"}};
    for (const auto& c : cases) {
        // A fresh world per case keeps every insertion at id 2 and index 1.
        auto root = Parse("<world><light><id>1</id></light></world>");
        TXMLNode& world = *root->FindChild("world");
        InsertPrimitive(world, c.Kind, {});
        EXPECT_EQ(world.ChildAt(1)->ChildValue("name"), c.Name);
        EXPECT_EQ(world.ChildAt(1)->ChildValue("type"), c.Kind.Type);
    }
    // Light id 6 makes the mesh id 7, and the mesh is named after its file: "house.3ds" + "nr7".
    auto root = Parse("<world><light><id>6</id></light></world>");
    TXMLNode& world = *root->FindChild("world");
    InsertMesh(world, "house.3ds", {});
    const TXMLNode& mesh = *world.ChildAt(1);
    EXPECT_EQ(ChildNames(mesh),
              (std::vector<std::string>{"id", "name", "meshname", "type", "position", "scale"}));
    EXPECT_EQ(mesh.ChildValue("name"), "house.3dsnr7");
    EXPECT_EQ(mesh.ChildValue("meshname"), "house.3ds");
    EXPECT_EQ(mesh.ChildValue("type"), "Mesh3ds");
    // The check ignores case and also accepts .txt. The name must end in the extension after a
    // dot, so a bare "3ds" or a trailing ".bak" is rejected.
    for (const char* entry : {"a.3ds", "B.3DS", "sign.TXT"}) EXPECT_TRUE(IsMeshEntry(entry));
    for (const char* entry : {"a.bmp", "3ds", "x.3ds.bak"}) EXPECT_FALSE(IsMeshEntry(entry));
}

// A child with a missing id, or with an id that is not an integer, throws EConvertError before
// anything is added, so the world keeps its two children.
TEST_F(SceneObjectsTest, AWorldChildWithoutAnIntegerIdStopsTheInsertion) {
    for (const char* child : {"<object><name>a</name></object>", "<object><id>1.5</id></object>"}) {
        auto root = Parse(std::string("<world><light><id>1</id></light>") + child + "</world>");
        TXMLNode& world = *root->FindChild("world");
        EXPECT_THROW(InsertPrimitive(world, CubeKind, {}), EConvertError) << child;
        EXPECT_EQ(world.ChildCount(), 2);
    }
}

// ApplyPlacement stores position, rotation and scale on the object and returns the texts the three
// edit rows should show afterwards.
TEST_F(SceneObjectsTest, PlacementReplacesBadTextsAndDropsZeroRotationAndScale) {
    const struct {
        const char* Object; // the object's elements before
        TPlacementTexts Typed;
        TPlacementTexts Shown; // the texts the edits show afterwards
        const char* Rotate;    // rotate x|y|z afterwards, "" when there is none
        const char* Scale;     // scale x|y|z|a afterwards, "" when there is none
    } cases[] = {
        // Zero rotation removes the element; zero scale leaves an existing one.
        {"<rotate><x>5</x><y>5</y><z>5</z></rotate><scale><x>2</x><y>3</y><z>4</z><a>0.0</a>"
         "</scale>",
         {{"1", "2", "3"}, {"0", "0.0", "0"}, {"0", "0", "0"}},
         {{"1", "2", "3"}, {"", "", ""}, {"", "", ""}},
         "",
         "2|3|4|0.0"},
        // Unparsable texts become "0.0"; the rest is stored as typed.
        {"",
         {{"", "x", "-1.5"}, {"abc", "90", "0"}, {"2", "", "1e1"}},
         {{"0.0", "0.0", "-1.5"}, {"0.0", "90", "0"}, {"2", "0.0", "1e1"}},
         "0.0|90|0",
         "2|0.0|1e1|0.0"},
        // No rotation typed on an object without one: none is left behind.
        {"",
         {{"0", "0", "0"}, {"0", "0", "0"}, {"0", "0", "0"}},
         {{"0", "0", "0"}, {"", "", ""}, {"", "", ""}},
         "",
         ""},
    };
    for (const auto& c : cases) {
        // Every object starts at position 9, 9, 9, so the position check below proves the typed
        // texts were written over it.
        auto root = Parse(std::string("<object><id>2</id><position><x>9</x><y>9</y><z>9</z>"
                                      "</position>") +
                          c.Object + "</object>");
        TXMLNode& object = *root->FindChild("object");
        // Rotation and scale come back blank when all three are zero, as in the first and third
        // cases. The first case shows this even though its scale element is kept.
        const TPlacementTexts shown = ApplyPlacement(object, c.Typed, 1);
        EXPECT_EQ(shown.Position, c.Shown.Position);
        EXPECT_EQ(shown.Rotation, c.Shown.Rotation);
        EXPECT_EQ(shown.Scale, c.Shown.Scale);
        // Joins x|y|z of an element, plus |a for scale, or gives "" when the element is absent, to
        // match the Rotate and Scale columns.
        const auto xyz = [&](const char* element, bool withA) -> std::string {
            const TXMLNode* node = object.FindChild(element);
            if (!node) return "";
            std::string text =
                node->ChildValue("x") + "|" + node->ChildValue("y") + "|" + node->ChildValue("z");
            return withA ? text + "|" + node->ChildValue("a") : text;
        };
        EXPECT_EQ(xyz("position", false),
                  shown.Position[0] + "|" + shown.Position[1] + "|" + shown.Position[2]);
        EXPECT_EQ(xyz("rotate", false), c.Rotate);
        EXPECT_EQ(xyz("scale", true), c.Scale);
    }
}

// LoadObjectFields writes defaults for any missing collideable, walkable, animation and sound
// elements into the object, and logs a line when it makes the animation and sound nodes and their
// playing flags.
TEST_F(SceneObjectsTest, LoadingAnObjectAddsTheElementsTheTabsEdit) {
    auto root = Parse("<object><id>2</id><name>box</name><type>Cube</type></object>");
    TXMLNode& bare = *root->FindChild("object");
    const TObjectFields fields = LoadObjectFields(bare);
    EXPECT_TRUE(fields.Collideable);
    EXPECT_TRUE(fields.Walkable);
    EXPECT_EQ(bare.ChildValue("collideable"), "1");
    EXPECT_EQ(bare.ChildValue("walkable"), "1");
    EXPECT_EQ(ChildNames(*bare.FindChild("animation")),
              (std::vector<std::string>{"playing", "from", "to"}));
    EXPECT_EQ(bare.ChildValue("animation/playing"), "false");
    EXPECT_EQ(bare.ChildValue("animation/from"), "0");
    EXPECT_EQ(bare.ChildValue("animation/to"), "0");
    EXPECT_EQ(ChildNames(*bare.FindChild("sound")), (std::vector<std::string>{"playing", "name"}));
    EXPECT_EQ(bare.ChildValue("sound/playing"), "false");
    EXPECT_EQ(bare.ChildValue("sound/name"), "none.wav");
    for (const char* line :
         {"made animnode", "made animplayingnode", "made soundnode", "made soundplayingnode"})
        EXPECT_NE(LogText().find(line), std::string::npos) << line;

    // Present elements are read, not replaced; the two playing flags are separate.
    auto full = Parse("<object><id>2</id><collideable>0</collideable><walkable>1</walkable>"
                      "<animation><playing>true</playing><from>3</from><to>9</to></animation>"
                      "<sound><playing>false</playing><name>wind.wav</name></sound></object>");
    TXMLNode& object = *full->FindChild("object");
    const TObjectFields read = LoadObjectFields(object);
    EXPECT_FALSE(read.Collideable);
    EXPECT_TRUE(read.AnimationPlaying);
    EXPECT_FALSE(read.SoundPlaying);
    EXPECT_EQ(read.AnimationFrom, "3");
    EXPECT_EQ(read.SoundName, "wind.wav");
    // The id plus the four elements already present: nothing is added when all of them exist, so
    // the count stays 5.
    EXPECT_EQ(object.ChildCount(), 5);
}

// The first texture gets scale 1, 1, 1 and repeat true. A later AttachTexture changes only the
// bitmap and keeps the settings applied in between.
TEST_F(SceneObjectsTest, TextureIsCreatedWithScaleOneAndRepeatOrOnlyRenamed) {
    auto root = Parse("<object><id>2</id></object>");
    TXMLNode& object = *root->FindChild("object");
    AttachTexture(object, "wall.bmp");
    const TXMLNode& texture = *object.FindChild("texture");
    EXPECT_EQ(ChildNames(texture), (std::vector<std::string>{"bitmap", "scale", "repeat"}));
    EXPECT_EQ(texture.ChildValue("scale/x") + texture.ChildValue("scale/y") +
                  texture.ChildValue("scale/z"),
              "111");
    EXPECT_EQ(texture.ChildValue("repeat"), "true");
    // Of the scale texts "4", "" and "x" only 4 is stored; y and z come out as 1, and false turns
    // repeat off.
    ApplyTextureSettings(object, {"4", "", "x"}, false);
    AttachTexture(object, "tiles.tga");
    EXPECT_EQ(object.ChildValue("texture/bitmap"), "tiles.tga");
    EXPECT_EQ(object.ChildValue("texture/scale/x"), "4");
    EXPECT_EQ(object.ChildValue("texture/scale/y"), "1");
    EXPECT_EQ(object.ChildValue("texture/scale/z"), "1");
    EXPECT_EQ(object.ChildValue("texture/repeat"), "false");
}

// The item number is one past the highest numeric file stem: 10.xml gives 11. An empty list gives
// 1, and a stem that is not a number such as "key" throws.
TEST_F(SceneObjectsTest, ItemNumberFollowsTheHighestItemDocument) {
    EXPECT_EQ(NextItemNumber({"1.xml", "2.xml", "10.xml"}), 11);
    EXPECT_EQ(NextItemNumber({}), 1);
    EXPECT_THROW(NextItemNumber({"1.xml", "key.xml"}), EConvertError);

    auto root = Parse("<item><id>0</id><world_id>0</world_id><world>0</world><name>x</name>"
                      "<description>d</description><events><look>0</look></events></item>");
    // Built from the template: id 11, world_id 7, world 12 taken from "world12.xml", the given
    // name, a description made from that name, and the template's events kept.
    const auto item = MakeItemElement(*root->FindChild("item"), 11, 7, "cubenr7", "world12.xml");
    EXPECT_EQ(item->ChildValue("id"), "11");
    EXPECT_EQ(item->ChildValue("world_id"), "7");
    EXPECT_EQ(item->ChildValue("world"), "12");
    EXPECT_EQ(item->ChildValue("name"), "cubenr7");
    EXPECT_EQ(item->ChildValue("description"), "Add an description for cubenr7");
    EXPECT_EQ(item->ChildValue("events/look"), "0");
}

TEST_F(SceneObjectsTest, AMissingOrDamagedTemplateIsAnError) {
    // Both a missing file and unclosed XML raise EVrwError rather than returning an empty
    // template.
    EXPECT_THROW(ReadTemplate(Dir / "missing.xml"), EVrwError);
    std::ofstream(Dir / "broken.xml") << "<color><red>1</red>";
    EXPECT_THROW(ReadTemplate(Dir / "broken.xml"), EVrwError);
}

// With no color element, the first colour defaults to white, the fourth to black, and alpha to
// 255.
TEST_F(SceneObjectsTest, ColoursComeFromTheObjectOrTheDefaults) {
    auto root = Parse("<object><id>2</id></object>");
    TXMLNode& object = *root->FindChild("object");
    const TObjectColours none = LoadObjectColours(object);
    EXPECT_EQ(none.Colours[0], (TRGB{255, 255, 255}));
    EXPECT_EQ(none.Colours[3], (TRGB{0, 0, 0}));
    EXPECT_EQ(none.Alpha, 255);

    auto tmpl = Parse("<color><ambient><red>1</red><green>1</green><blue>1</blue><alpha>1"
                      "</alpha></ambient><shininess>1</shininess></color>");
    TObjectColours colours;
    colours.Colours = {TRGB{10, 20, 30}, TRGB{40, 50, 60}, TRGB{70, 80, 90}, TRGB{1, 2, 3}};
    colours.Alpha = 120;
    colours.Power = 45;
    // The template supplies the element layout and colours supplies the values. Ambient alpha is
    // the exception: it comes out as 255, not the template's 1 or the given 120.
    ApplyColours(object, colours, *tmpl->FindChild("color"));
    EXPECT_EQ(object.ChildValue("color/diffuse/alpha"), "120");
    EXPECT_EQ(object.ChildValue("color/ambient/alpha"), "255");
    EXPECT_EQ(object.ChildValue("color/emission/blue"), "3");
    EXPECT_EQ(object.ChildValue("color/shininess"), "45");
    // Reading back gives the same four colours, alpha and power, so ApplyColours and
    // LoadObjectColours agree on where each value is stored.
    const TObjectColours read = LoadObjectColours(object);
    EXPECT_EQ(read.Colours, colours.Colours);
    EXPECT_EQ(read.Alpha, 120);
    EXPECT_EQ(read.Power, 45);
}

} // namespace

namespace {

// The lookup is kept while the world is unchanged: any change (an id rewritten, an object
// added before, removed) is seen by the next lookup.
TEST(SceneObjectLookupTest, FindingByIdFollowsEveryChange) {
    // The lowest matching index wins. Rewriting child 1's id to 3 makes it the first match;
    // deleting child 0 moves it to 0; setting that id to "x" leaves the other match, now at 1;
    // deleting that leaves none, giving -1.
    const auto root = Parse("<world><object><id>1</id></object><object><id>2</id></object>"
                            "<object><id>3</id></object></world>");
    TXMLNode& world = *root->FindChild("world");
    EXPECT_EQ(FindObjectById(world, 3), 2);
    EXPECT_EQ(FindObjectById(world, 3), 2);
    world.ChildAt(1)->SetChildValue("id", "3");
    EXPECT_EQ(FindObjectById(world, 3), 1);
    world.DeleteChildAt(0);
    EXPECT_EQ(FindObjectById(world, 3), 0);
    world.ChildAt(0)->SetChildValue("id", "x");
    EXPECT_EQ(FindObjectById(world, 3), 1);
    world.DeleteChildAt(1);
    EXPECT_EQ(FindObjectById(world, 3), -1);
}

} // namespace

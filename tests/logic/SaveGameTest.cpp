// Saved games as documents: written and read back, refused when damaged, and the worlds'
// differences from the package taken and put back by object id.
#include "logic/SaveGame.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Fills every field with a value that is hard to store: non-ASCII bytes and XML's special
// characters in the scene name, an emptied inventory entry, indexed and nested change paths, an
// empty world, an open dialog and a 2 x 2 picture.
TSaveGame FullSave() {
    TSaveGame s;
    s.GameId = "mossgate-demo";
    s.Date = "2026-12-13 17:02";
    s.PlaySeconds = 754;
    s.SceneId = "2";
    s.SceneName = "Caf\xc3\xa9 <cellar> & \"steps\"";
    s.Position = {1.5f, 2.0f, -14.25f};
    s.Rotation = {-8.0f, 91.2f, 0.0f};
    // A used-up entry keeps its place, with no id.
    s.Inventory = {{"", ""}, {"3", "Glass crystal"}, {"1", "Brass key"}};
    s.SelectedInventoryId = "3";
    s.InventoryPage = 1;
    s.MessageText = "You take the brass key.";
    s.StatusText = "Status";
    // Paths are relative to the object: "sound/playing" names the playing element inside sound,
    // and "frame[2]/x" names the x of the second frame, with places counting from 1.
    s.Worlds = {{"world1.xml",
                 {{"4", {{"visible", "false"}, {"sound/playing", "true"}}},
                  {"9", {{"frame[2]/x", "0.5"}}}}},
                {"world2.xml", {}}};
    s.Dialogs.Subjects = {{5, 2}};
    // Topic {1, 3} is written as the ref "1.3" that the damaged-topic case below rewrites.
    s.Dialogs.Topics = {{{1, 3}, true}, {{1, 2}, false}};
    s.OpenDialog = {1, 5, "Keys lie where nobody looks.", 0, 1};
    s.Variables = {{"coins", "3"}, {"door", "open"}};
    s.Music = "theme.ogg";
    s.Picture.Width = 2;
    s.Picture.Height = 2;
    // These are 12 bytes, 3 per pixel for 2 x 2 pixels; the case that widens the picture to 3
    // relies on this count no longer matching.
    s.Picture.Rgb = {0, 1, 2, 250, 251, 252, 128, 129, 130, 7, 8, 9};
    return s;
}

std::unique_ptr<TXMLNode> Parse(const std::string& text) {
    return TXMLStringReader(text).Parse();
}

// A world element of objects given as "<object>...</object>" texts.
std::unique_ptr<TXMLNode> World(const std::string& objects) {
    return Parse("<world>" + objects + "</world>");
}

} // namespace

TEST(SaveDocumentTest, AWrittenSaveReadsBackTheSame) {
    const TSaveGame save = FullSave();
    const std::string text = SaveDocumentText(save);
    EXPECT_THAT(text, testing::StartsWith("<?xml"));
    EXPECT_EQ(ParseSave(text), save);

    // Without a dialog open, variables or picture: nothing of them comes back.
    TSaveGame bare = FullSave();
    bare.OpenDialog = {};
    bare.Variables.clear();
    bare.Music.clear();
    bare.Picture = {};
    EXPECT_EQ(ParseSave(SaveDocumentText(bare)), bare);
}

TEST(SaveDocumentTest, DamagedOrForeignSavesAreRefusedWithAMessage) {
    const std::string good = SaveDocumentText(FullSave());
    // Each damaged text differs from the good one in one place; the check reports which search
    // text is missing from the good save.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Message is only a part of what() that must appear, so the rest of each refusal may change.
    // For "picture of other size", width 3 and height 2 need 18 bytes, but rgb still holds 12.
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Message;
    } cases[] = {
        {"empty", "", "This save is damaged ("},
        {"cut short", good.substr(0, good.size() / 2), "This save is damaged ("},
        {"not a save", "<?xml version=\"1.0\"?><world></world>", "has no element \"save\""},
        {"later format", replaced("<format>1</format>", "<format>7</format>"),
         "This save was made by a later version of Mossgate (save format 7) and cannot be "
         "loaded here."},
        {"format not a number", replaced("<format>1</format>", "<format>one</format>"),
         "save/format \"one\" is not a number"},
        {"no scene", replaced("<id>2</id>", "<id></id>"), "save/scene/id is empty"},
        {"camera far away", replaced("<x>1.5</x>", "<x>1e300</x>"), "save/camera/x"},
        {"no worlds", replaced("<worlds>", "<wurlds>"), "This save is damaged ("},
        {"a path out of its object", replaced("<path>visible</path>", "<path>../x</path>"),
         "is no element path"},
        {"a path with a place 0", replaced("<path>frame[2]/x</path>", "<path>frame[0]/x</path>"),
         "is no element path"},
        {"a world entry with a folder",
         replaced("<entry>world2.xml</entry>", "<entry>../world2.xml</entry>"),
         "names no world entry"},
        {"picture too large", replaced("<width>2</width>", "<width>161</width>"),
         "save/picture/width"},
        {"picture of other size", replaced("<width>2</width>", "<width>3</width>"),
         "does not hold 3 x 2 pixels"},
        {"picture not base64", replaced("<rgb>", "<rgb>*"), "not base64"},
        {"topic named badly", replaced("<ref>1.3</ref>", "<ref>1.x</ref>"), "names no topic"},
        {"deep nesting", "<save>" + std::string(300, '<'), "This save is damaged ("},
        {"larger than any save", std::string(MaxSaveBytes + 1, ' '), "larger than any save"},
    };
    // Each text must be refused with ESaveRefused; a save read without a throw is a failure, and
    // any other exception is not caught here and fails the test.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ParseSave(c.Text);
            ADD_FAILURE() << "read";
        } catch (const ESaveRefused& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.Message));
        }
    }
}

TEST(SaveDocumentTest, CountsBeyondTheLimitsAreRefused) {
    std::string inventory = "<save><format>1</format><game>g</game><playtime>0</playtime>"
                            "<scene><id>1</id></scene><camera><x>0</x><y>0</y><z>0</z><pitch>0"
                            "</pitch><yaw>0</yaw><roll>0</roll></camera><inventory><page>0</page>";
    // Runs MaxSavedInventory + 1 times, so the inventory holds one entry past the limit while
    // every other part of the save is minimal.
    for (size_t i = 0; i <= MaxSavedInventory; ++i) inventory += "<entry/>";
    inventory += "</inventory><worlds/><dialogs/></save>";
    EXPECT_THROW(ParseSave(inventory), ESaveRefused);
}

// Objects are matched by id, not by place, and the result follows the live world's order. Changes
// are reported where a value changed, as for 2 and 1, or a child was added, as for 3's playing.
// Object 1's added texture/bitmapid and the object with no id give nothing.
TEST(WorldDifferencesTest, OnlyWhatChangedIsKeptByObjectId) {
    const auto package =
        World("<object><id>1</id><visible>true</visible><sound><name>hum.wav</name><playing>false"
              "</playing></sound><texture><bitmap>a.bmp</bitmap></texture></object>"
              "<object><id>2</id><frame><x>0</x></frame><frame><x>1</x></frame></object>"
              "<object><id>3</id><visible>true</visible></object>");
    // Objects in another order; 1's sound on, 2's second frame moved, a flag added to 3, the
    // texture handle the player made for 1, and an object without an id.
    const auto live =
        World("<object><id>3</id><visible>true</visible><playing>true</playing></object>"
              "<object><id>2</id><frame><x>0</x></frame><frame><x>4</x></frame></object>"
              "<object><id>1</id><visible>true</visible><sound><name>hum.wav</name><playing>true"
              "</playing></sound><texture><bitmap>a.bmp</bitmap><bitmapid>7</bitmapid></texture>"
              "</object><object><visible>false</visible></object>");
    const std::vector<TObjectChanges> changes =
        WorldDifferences(*package->FindChild("world"), *live->FindChild("world"));
    EXPECT_THAT(changes, ElementsAre(TObjectChanges{"3", {{"playing", "true"}}},
                                     TObjectChanges{"2", {{"frame[2]/x", "4"}}},
                                     TObjectChanges{"1", {{"sound/playing", "true"}}}));
    EXPECT_THAT(WorldDifferences(*package->FindChild("world"), *package->FindChild("world")),
                IsEmpty());
}

TEST(WorldDifferencesTest, ChangesGoBackByIdAndWhatIsGoneIsReported) {
    // The package as a later version has it: object 2 has one frame only, object 4 is gone,
    // object 5 is new.
    auto package = World("<object><id>5</id><visible>true</visible></object>"
                         "<object><id>2</id><frame><x>0</x></frame></object>"
                         "<object><id>1</id><visible>true</visible></object>");
    TXMLNode& world = *package->FindChild("world");
    std::vector<std::string> dropped;
    // Object 1 has no sound element in this package, yet its sound/playing is set. Object 2's
    // second frame, which no longer exists, is not made, and "frame/x" goes to the first frame.
    ApplyWorldChanges(world,
                      {{"1", {{"visible", "false"}, {"sound/playing", "true"}}},
                       {"2", {{"frame/x", "3"}, {"frame[2]/x", "4"}}},
                       {"4", {{"visible", "false"}}}},
                      "world1.xml", dropped);
    // The package's order is 5, 2, 1, so ChildAt(2) is object 1 and ChildAt(0) is the new object
    // 5, which no change touches.
    EXPECT_EQ(world.ChildAt(2)->ChildValue("visible"), "false");
    EXPECT_EQ(world.ChildAt(2)->ChildValue("sound/playing"), "true");
    EXPECT_EQ(world.ChildAt(1)->ChildValue("frame/x"), "3");
    EXPECT_EQ(world.ChildAt(0)->ChildValue("visible"), "true");
    // Each dropped change is reported with the entry under worlds/ it came from, one line per
    // missing path and one per missing object.
    EXPECT_THAT(dropped,
                ElementsAre("worlds/world1.xml: object 2 has no \"frame[2]/x\" any more; its "
                            "change is dropped",
                            "worlds/world1.xml: object 4 is no longer in the game; its changes "
                            "are dropped"));
}

TEST(Base64Test, EncodesAndRefusesWhatIsNotBase64) {
    // Lengths 0 to 3 show the padding: one byte gives two '=' characters, two give one, and three
    // give none. The last pair holds bytes above 127 and a zero byte.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> pairs = {
        {{}, ""},
        {{'f'}, "Zg=="},
        {{'f', 'o'}, "Zm8="},
        {{'f', 'o', 'o'}, "Zm9v"},
        {{0xff, 0xfe, 0x00, 0x3e}, "//4APg=="}};
    for (const auto& [bytes, text] : pairs) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Base64Encode(bytes), text);
        std::vector<uint8_t> back;
        EXPECT_TRUE(Base64Decode(text, back));
        EXPECT_EQ(back, bytes);
    }
    std::vector<uint8_t> out;
    // These fail for a length not divisible by 4, too much padding, padding followed by more data,
    // a character outside the alphabet, and padding before data.
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!A==", "Z=g="})
        EXPECT_FALSE(Base64Decode(bad, out)) << bad;
}

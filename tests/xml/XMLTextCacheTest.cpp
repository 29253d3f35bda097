#include <gtest/gtest.h>

#include "XmlTestUtil.h"
#include "common/Stream.h"
#include "xml/XMLReader.h"
#include "xml/XMLTextCache.h"

#include <functional>

namespace {

std::string SavedText(const TXMLNode& root) {
    TMemoryStream out;
    root.SaveToStream(out);
    return out.AsString();
}

std::unique_ptr<TXMLNode> Object(int id) {
    auto object = std::make_unique<TXMLNode>("object");
    object->AddNewChild("id", std::to_string(id));
    object->AddNewChild("name", "cube <" + std::to_string(id) + "> & co");
    TXMLNode& position = object->AddNewChild("position");
    position.AddNewChild("x", "1.5");
    position.AddNewChild("y", "0");
    return object;
}

// A world element of objects 1..count under root.
TXMLNode& AddWorld(TXMLNode& root, int count) {
    TXMLNode& world = root.AddNewChild("world");
    for (int id = 1; id <= count; ++id) world.AddChild(Object(id));
    return world;
}

// After every kind of change the cache's text is what writing the whole tree gives, and it
// keeps the texts of the present children only.
TEST(XMLTextCacheTest, TextAfterEachChangeIsTheWholeTreesText) {
    struct Case {
        const char* Name;
        std::function<void(TXMLNode& world)> Change;
    };
    const Case cases[] = {
        {"nothing", [](TXMLNode&) {}},
        {"a value deep down", [](TXMLNode& w) { w.ChildAt(1)->SetChildValue("position/x", "9"); }},
        {"a value to the same text", [](TXMLNode& w) { w.ChildAt(1)->SetChildValue("id", "2"); }},
        {"a child appended", [](TXMLNode& w) { w.AddChild(Object(7)); }},
        {"a child deleted", [](TXMLNode& w) { w.DeleteChildAt(0); }},
        {"children swapped",
         [](TXMLNode& w) {
             auto first = w.ExtractChildAt(0);
             w.AddChild(std::move(first));
         }},
        {"a child renamed", [](TXMLNode& w) { w.ChildAt(2)->Name = "light"; }},
        {"the world's own value", [](TXMLNode& w) { w.Value = "mixed"; }},
        {"all children gone",
         [](TXMLNode& w) {
             while (w.ChildCount()) w.DeleteChildAt(0);
         }},
        {"a leaf with a value",
         [](TXMLNode& w) {
             while (w.ChildCount()) w.DeleteChildAt(0);
             w.Value = "only text";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXMLNode root;
        TXMLNode& world = AddWorld(root, 3);
        TXMLTextCache cache;
        ASSERT_EQ(cache.DocumentText(world), SavedText(root));
        c.Change(world);
        EXPECT_EQ(cache.DocumentText(world), SavedText(root));
        EXPECT_EQ(cache.Size(), static_cast<size_t>(world.ChildCount()));
        // A second change after the first is seen as well.
        if (world.ChildCount()) {
            world.ChildAt(0)->SetChildValue("name", "again");
            EXPECT_EQ(cache.DocumentText(world), SavedText(root));
        }
    }
}

// A world read back from a text the cache wrote, as it is or with a change or two made since
// (an undone edit): the texts of its objects are taken over where the text holds them, and
// what the cache makes of the read world afterwards is what writing it whole gives.
TEST(XMLTextCacheTest, AWorldReadBackTakesOverTheTextsItHolds) {
    struct Case {
        const char* Name;
        // Changes the world after the cache wrote it; the text read back is the one before.
        std::function<void(TXMLNode& world)> Since;
        // Changes the text read back (a text the cache did not write).
        std::function<void(std::string& text)> Edit;
        bool Adopted;
    };
    const Case cases[] = {
        {"as written", nullptr, nullptr, true},
        {"an object changed since", [](TXMLNode& w) { w.ChildAt(5)->SetChildValue("id", "50"); },
         nullptr, true},
        {"an object added since", [](TXMLNode& w) { w.AddChild(Object(99)); }, nullptr, true},
        {"an object removed since", [](TXMLNode& w) { w.DeleteChildAt(3); }, nullptr, true},
        {"objects reordered since",
         [](TXMLNode& w) {
             for (int i = 0; i < 10; ++i) w.AddChild(w.ExtractChildAt(0));
         },
         nullptr, true},
        {"laid out by hand", nullptr,
         [](std::string& t) { t.replace(t.find("\r\n    <id>"), 4, "\n "); }, false},
        {"an object's text changed by hand", nullptr,
         [](std::string& t) { t.replace(t.find("<name>cube"), 10, "<name>ball"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXMLNode root;
        TXMLNode& world = AddWorld(root, 10);
        TXMLTextCache cache;
        std::string text = cache.DocumentText(world);
        if (c.Since) {
            c.Since(world);
            cache.DocumentText(world);
        }
        if (c.Edit) c.Edit(text);

        const std::unique_ptr<TXMLNode> read = TXMLStringReader(text).Parse();
        TXMLNode& readWorld = *read->FindChild("world");
        EXPECT_EQ(cache.Adopt(readWorld, text), c.Adopted);
        EXPECT_EQ(cache.DocumentText(readWorld), SavedText(*read));
        readWorld.ChildAt(0)->SetChildValue("name", "changed after reading");
        EXPECT_EQ(cache.DocumentText(readWorld), SavedText(*read));
    }
}

// Texts made in idle time are those of the world's present objects.
TEST(XMLTextCacheTest, PreparedTextsAreTheObjectsTexts) {
    TXMLNode root;
    TXMLNode& world = AddWorld(root, 5);
    TXMLTextCache cache;
    EXPECT_FALSE(cache.Prepare(world, 3));
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_TRUE(cache.Prepare(world, 3));
    world.ChildAt(4)->SetChildValue("id", "6");
    EXPECT_EQ(cache.DocumentText(world), SavedText(root));
}

} // namespace

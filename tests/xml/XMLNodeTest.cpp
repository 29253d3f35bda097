#include <gtest/gtest.h>

#include "XmlTestUtil.h"
#include "common/Errors.h"

namespace {

// item{id, name, id, name, id} with values in order, so positions are easy to check.
class XMLNodeTest : public testing::Test {
protected:
    TXMLNode Item{"item"};

    void SetUp() override {
        Item.AddNewChild("id", "1");
        Item.AddNewChild("name", "lamp");
        Item.AddNewChild("id", "2");
        Item.AddNewChild("Name", "LAMP");
        Item.AddNewChild("id", "3");
    }
};

TEST_F(XMLNodeTest, NewNodesAreEmptyDocumentNodes) {
    TXMLNode node;
    EXPECT_EQ(node.Name, "");
    EXPECT_EQ(node.Value, "");
    EXPECT_EQ(node.ChildCount(), 0);
    EXPECT_EQ(node.Kind, TXMLNodeKind::Document);
    EXPECT_EQ(Item.ChildAt(0)->Kind, TXMLNodeKind::Document);
}

TEST_F(XMLNodeTest, AddChildAppendsAndReturnsTheIndex) {
    EXPECT_EQ(Item.AddChild(std::make_unique<TXMLNode>("visible", "true")), 5);
    EXPECT_EQ(Item.ChildAt(5)->Value, "true");
    EXPECT_THROW(Item.AddChild(nullptr), EVrwError);
    EXPECT_EQ(Item.ChildCount(), 6);
}

TEST_F(XMLNodeTest, FindNthChildCountsOnlyExactNames) {
    struct Case {
        const char* name;
        int n;
        const char* value; // nullptr: no node
    };
    const Case cases[] = {
        {"id", 0, "1"},      {"id", 1, "2"},      {"id", 2, "3"},       {"id", 3, nullptr},
        {"id", -1, nullptr}, {"name", 0, "lamp"}, {"name", 1, nullptr}, // "Name" differs in case
        {"Name", 0, "LAMP"}, {"ID", 0, nullptr},  {"", 0, nullptr},     {"i", 0, nullptr},
        {"id ", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(c.n));
        const TXMLNode* found = Item.FindNthChild(c.name, c.n);
        if (!c.value) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Value, c.value);
        }
    }
    EXPECT_EQ(Item.FindChild("id"), Item.ChildAt(0));
    EXPECT_EQ(Item.FindChild("missing"), nullptr);
}

TEST_F(XMLNodeTest, ChildAtOutsideTheListIsAListError) {
    for (int index : {-1, 5, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_THROW(Item.ChildAt(index), EListError);
        EXPECT_THROW(Item.DeleteChildAt(index), EListError);
    }
    EXPECT_EQ(Item.ChildCount(), 5);
}

TEST_F(XMLNodeTest, DeleteChildAtClosesTheGap) {
    TXMLNode three;
    three.AddNewChild("a");
    TXMLNode* second = &three.AddNewChild("b");
    three.AddNewChild("c");
    three.DeleteChildAt(0);
    ASSERT_EQ(three.ChildCount(), 2);
    EXPECT_EQ(three.ChildAt(0), second);
    EXPECT_EQ(three.ChildAt(1)->Name, "c");
}

TEST_F(XMLNodeTest, DeleteChildRemovesOnlyItsOwnChild) {
    TXMLNode* middle = Item.ChildAt(2);
    middle->AddNewChild("sub").AddNewChild("subsub");
    EXPECT_TRUE(Item.DeleteChild(middle));
    EXPECT_EQ(DumpChildren(Item), "#id=\"1\",#name=\"lamp\",#Name=\"LAMP\",#id=\"3\"");

    // A node of another tree, or none, is left alone.
    TXMLNode other("other");
    TXMLNode* foreign = &other.AddNewChild("id", "9");
    EXPECT_FALSE(Item.DeleteChild(foreign));
    EXPECT_FALSE(Item.DeleteChild(nullptr));
    EXPECT_FALSE(Item.DeleteChild(&Item));
    EXPECT_EQ(Item.ChildCount(), 4);
    EXPECT_EQ(other.ChildAt(0)->Value, "9");
}

TEST_F(XMLNodeTest, ExtractedChildMovesToAnotherParent) {
    TXMLNode* second = Item.ChildAt(1);
    std::unique_ptr<TXMLNode> taken = Item.ExtractChildAt(1);
    EXPECT_EQ(taken.get(), second);
    EXPECT_EQ(DumpChildren(Item), "#id=\"1\",#id=\"2\",#Name=\"LAMP\",#id=\"3\"");
    TXMLNode inventory("Inventory");
    inventory.AddChild(std::move(taken));
    EXPECT_EQ(inventory.ChildValue("name"), "lamp");
    EXPECT_THROW(Item.ExtractChildAt(4), EListError);
}

TEST_F(XMLNodeTest, PathHelpersWalkFirstChildren) {
    TXMLNode scene("scene");
    scene.SetChildValue("player/position/x", "1.5");
    scene.SetChildValue("player/position/y", "-2");
    scene.SetChildValue("player/position/x", "3"); // overwrites, adds nothing
    EXPECT_EQ(DumpNode(scene), "#scene{#player{#position{#x=\"3\",#y=\"-2\"}}}");

    EXPECT_EQ(scene.FindPath("player/position"), scene.FindChild("player")->FindChild("position"));
    EXPECT_EQ(scene.FindPath("player/nothing/x"), nullptr);
    EXPECT_EQ(scene.ChildValue("player/position/y"), "-2");
    EXPECT_EQ(scene.ChildValue("player/position/z", "0"), "0");
    EXPECT_EQ(scene.ChildValue("player"), "");
    EXPECT_EQ(Item.ChildValue("id"), "1"); // the first of a name counts
}

} // namespace

// Code that keeps what it read from a tree (the runtime's item records) compares stamps to
// see whether anything below a node changed. Every kind of change must move the stamps of
// the changed node and all that hold it, and nothing else.
TEST(XMLNodeStampTest, EveryChangeMovesTheStampsUpToTheRoot) {
    struct Case {
        const char* Name;
        void (*Change)(TXMLNode& x);
    };
    const Case cases[] = {
        {"value assigned", [](TXMLNode& x) { x.Value = "2"; }},
        {"value appended", [](TXMLNode& x) { x.Value += "5"; }},
        {"value cleared", [](TXMLNode& x) { x.Value.clear(); }},
        {"name assigned", [](TXMLNode& x) { x.Name = "y"; }},
        {"child added", [](TXMLNode& x) { x.AddChild(std::make_unique<TXMLNode>("a")); }},
        {"new child", [](TXMLNode& x) { x.AddNewChild("a", "1"); }},
        {"child value set by path", [](TXMLNode& x) { x.SetChildValue("a/b", "1"); }},
        {"child deleted", [](TXMLNode& x) { x.DeleteChildAt(0); }},
        {"child taken out", [](TXMLNode& x) { x.ExtractChildAt(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXMLNode root;
        TXMLNode& item = root.AddNewChild("item");
        TXMLNode& position = item.AddNewChild("position");
        TXMLNode& x = position.AddNewChild("x", "1.5");
        x.AddNewChild("unit", "m");
        const TXMLNode& sibling = item.AddNewChild("name", "lamp");
        const uint64_t before[] = {root.Stamp(), item.Stamp(), position.Stamp(), x.Stamp()};
        const uint64_t siblingBefore = sibling.Stamp();

        // Reading changes nothing.
        EXPECT_EQ(root.ChildValue("item/position/x"), "1.5");
        EXPECT_NE(root.FindPath("item/name"), nullptr);
        EXPECT_EQ(root.Stamp(), before[0]);

        c.Change(x);
        const uint64_t after[] = {root.Stamp(), item.Stamp(), position.Stamp(), x.Stamp()};
        for (int k = 0; k < 4; ++k) EXPECT_NE(after[k], before[k]) << "level " << k;
        EXPECT_EQ(sibling.Stamp(), siblingBefore);
    }
}

// A stamp is never handed out twice, so a node made where a freed one lived never looks like
// the old one; and a node taken out of its parent no longer moves the parent's stamp.
TEST(XMLNodeStampTest, StampsAreNeverReusedAndTakenOutNodesLeaveTheirParent) {
    TXMLNode root;
    root.AddNewChild("a");
    const uint64_t old = root.ChildAt(0)->Stamp();
    root.DeleteChildAt(0);
    EXPECT_NE(root.AddNewChild("a").Stamp(), old);

    std::unique_ptr<TXMLNode> taken = root.ExtractChildAt(0);
    EXPECT_EQ(taken->Parent(), nullptr);
    const uint64_t rootStamp = root.Stamp();
    taken->Value = "changed";
    EXPECT_EQ(root.Stamp(), rootStamp);

    TXMLNode other;
    other.AddChild(std::move(taken));
    EXPECT_EQ(other.ChildAt(0)->Parent(), &other);
}

// Writing the value a node already holds is no change: what was kept of the tree stays good.
TEST(XMLNodeStampTest, WritingTheSameValueKeepsTheStamps) {
    TXMLNode root;
    TXMLNode& x = root.AddNewChild("item").AddNewChild("x", "1.5");
    const uint64_t before = root.Stamp();
    x.Value = "1.5";
    root.SetChildValue("item/x", "1.5");
    EXPECT_EQ(root.Stamp(), before);
    x.Value = "2";
    EXPECT_NE(root.Stamp(), before);
}

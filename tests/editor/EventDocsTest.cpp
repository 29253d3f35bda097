// Events and actions without widgets: numbering, the action rows as the grid shows them, the
// parameter editors each action gets, and the verbs stored for an item.
#include "editor/EventDocs.h"
#include "common/Errors.h"
#include "logic/constevents.h"
#include "xml/XMLReader.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Parses a whole document from text; each test then reaches its element as a child of the returned
// root, so the root must outlive every reference taken from it.
std::unique_ptr<TXMLNode> Parse(const std::string& text) {
    return TXMLStringReader(text).Parse();
}

} // namespace

// The next number is one more than the largest numeric stem among the entries, whatever their
// order. For example, {"1.xml", "2.xml", "7.xml"} has 7 as its largest stem and gives 8, so the
// gaps 3 to 6 stay free. An empty package gives 1, and an upper-case suffix counts like a
// lower-case one.
TEST(EventDocsTest, NewEventNumbersFollowTheLargestEntryNumber) {
    const struct {
        const char* Name;
        std::vector<std::string> Entries;
        int Next;
    } cases[] = {
        {"first event of a package", {}, 1},
        {"gaps are not reused", {"1.xml", "2.xml", "7.xml"}, 8},
        {"listing order does not matter", {"7.xml", "2.xml"}, 8},
        {"suffix in capitals", {"4.XML"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(NextEventNumber(c.Entries), c.Next);
    }
}

// Each entry is listed after a valid "1.xml", so the throw comes from that entry alone. The
// entries refused are a word stem, a prefixed stem, a missing suffix, an empty stem, a sign and a
// leading space. A stem one past the largest int is refused, and so is the largest int itself.
TEST(EventDocsTest, AnEntryThatIsNoEventNumberStopsTheNumbering) {
    for (const char* entry : {"intro.xml", "x7.xml", "7", ".xml", "-3.xml", " 3.xml",
                              "2147483648.xml", "2147483647.xml"}) {
        SCOPED_TRACE(entry);
        EXPECT_THROW(NextEventNumber({"1.xml", entry}), EConvertError);
    }
}

// Appends, a parameter edit and a delete are mixed so that each row of ActionRows can be checked
// against the action element at the same index.
TEST(EventDocsTest, GridRowsStayAlignedWithTheActionsThroughAppendsAndDeletes) {
    const auto root = Parse("<event><id>1</id><name>E</name></event>");
    TXMLNode& event = *root->FindChild("event");
    ASSERT_TRUE(ActionRows(event).empty());

    // An event without an actions element gets one with the first action.
    const TActionRow first = AppendAction(event, ActionCode::DisplayText, 1);
    // The row carries the code as text and the name looked up for it.
    EXPECT_EQ(first.Do, "31");
    EXPECT_EQ(first.Name, "display text");
    AppendAction(event, ActionCode::RemoveFromWorld, 2);
    // IsUsedWith is stored as "43", and the expected rows show that this code has no name.
    const TActionRow used = AppendAction(event, ActionCode::IsUsedWith, 3);
    EXPECT_EQ(used.Name, "");
    // The index counts rows from zero, so 0 is the DisplayText action.
    ASSERT_TRUE(SetActionParameter(event, 0, "Hello"));

    // Deleting index 1 removes RemoveFromWorld and leaves two actions. Index 2 is then out of
    // range, so the second delete returns false and changes nothing.
    ASSERT_TRUE(DeleteAction(event, 1));
    EXPECT_FALSE(DeleteAction(event, 2));
    AppendAction(event, ActionCode::PlaySound, 3);

    const std::vector<TActionRow> rows = ActionRows(event);
    ASSERT_EQ(rows.size(), 3u);
    const char* expected[][3] = {
        {"31", "display text", "Hello"}, {"43", "", ""}, {"65", "play sound:", ""}};
    const TXMLNode& actions = *event.FindChild("actions");
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].Do, expected[i][0]);
        EXPECT_EQ(rows[i].Name, expected[i][1]);
        EXPECT_EQ(rows[i].Parameter, expected[i][2]);
        // The grid rows and the action children share one order, so row i can be edited through
        // child i.
        EXPECT_EQ(actions.ChildAt(static_cast<int>(i))->ChildValue("do"), expected[i][0]);
    }
    // Steps are the row count when each was added; a delete renumbers nothing.
    EXPECT_EQ(actions.ChildAt(1)->ChildValue("step"), "3");
    EXPECT_EQ(actions.ChildAt(2)->ChildValue("step"), "3");
    // Row 1's empty Parameter comes from a missing element, not an empty one: no parameter was
    // ever set on that action.
    EXPECT_EQ(actions.ChildAt(1)->FindChild("parameter"), nullptr);
}

// The first call, even with an empty value, appends a parameter element after do and step. The
// second call rewrites that element instead of adding another one, so the action keeps three
// children.
TEST(EventDocsTest, AParameterIsAppendedOnceAndThenReplaced) {
    const auto root = Parse("<event><actions><action><do>20</do><step>1</step></action>"
                            "</actions></event>");
    TXMLNode& event = *root->FindChild("event");
    ASSERT_TRUE(SetActionParameter(event, 0, ""));
    ASSERT_TRUE(SetActionParameter(event, 0, "4"));
    const TXMLNode& action = *event.FindPath("actions/action");
    ASSERT_EQ(action.ChildCount(), 3);
    EXPECT_EQ(action.ChildAt(2)->Name, "parameter");
    EXPECT_EQ(action.ChildAt(2)->Value, "4");
    // The document holds one action, so index 1 and index -1 are both out of range and each call
    // reports false.
    EXPECT_FALSE(SetActionParameter(event, 1, "4"));
    EXPECT_FALSE(SetActionParameter(event, -1, "4"));
}

TEST(EventDocsTest, EachActionGetsItsParameterEditor) {
    const struct {
        const char* Do;
        TParameterEditor Editor;
    } cases[] = {
        {"10", TParameterEditor::ItemList},
        {"11", TParameterEditor::ItemList},
        {"20", TParameterEditor::ItemList},
        {"21", TParameterEditor::ItemList},
        {"40", TParameterEditor::ItemList},
        {"41", TParameterEditor::ItemList},
        {"42", TParameterEditor::ItemList},
        // 43 has no name; the empty name still gets the item list.
        {"43", TParameterEditor::ItemList},
        {"31", TParameterEditor::Text},
        {"30", TParameterEditor::None},
        {"65", TParameterEditor::None},
        {"66", TParameterEditor::None},
        {"67", TParameterEditor::None},
        {"0", TParameterEditor::None},
        {"80", TParameterEditor::ScriptList},
        {"44", TParameterEditor::ScriptList},
        {"68", TParameterEditor::MusicList},
        {"69", TParameterEditor::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Do);
        // The editor is chosen from the name ActionNameOf returns, not from the code itself, so
        // two codes with the same name get the same editor.
        EXPECT_EQ(ParameterEditorFor(ActionNameOf(c.Do)), c.Editor);
    }
}

TEST(EventDocsTest, CodesWithoutANameSlotShowNoName) {
    // The cases are a code past the table, a negative code, an empty code, a non-numeric code and
    // one too long for an int. Each gives an empty name instead of an error.
    for (const char* code : {"256", "-1", "", "abc", "99999999999"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ActionNameOf(code), "");
    }
    // Code 99 is inside the table, and its name keeps its trailing colon and space.
    EXPECT_EQ(ActionNameOf("99"), "start subject: ");
}

TEST(EventDocsTest, VerbsLeftEmptyAndMissingOnesAreStoredAsZero) {
    const auto root = Parse("<item><id>1</id><events><look>3</look><use>2</use></events></item>");
    TXMLNode& item = *root->FindChild("item");
    // The six values go to VerbElements in the same positions. Empty values are written as "0",
    // and both verbs already present are overwritten.
    ApplyItemEvents(item, {"", "5", "7", "", "", ""});
    const char* expected[] = {"0", "5", "7", "0", "0", "0"};
    for (size_t i = 0; i < VerbElements.size(); ++i) {
        SCOPED_TRACE(VerbElements[i]);
        EXPECT_EQ(item.ChildValue(std::string("events/") + VerbElements[i]), expected[i]);
    }
    // Exactly six children: look and use are replaced in place, and the four missing verbs are
    // added once each.
    EXPECT_EQ(item.FindChild("events")->ChildCount(), 6);
}

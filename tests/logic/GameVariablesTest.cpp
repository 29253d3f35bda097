// Game variables and their two stored forms.
#include "logic/GameVariables.h"

#include "common/Stream.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <gtest/gtest.h>

namespace {

// Covers both kinds of value with what the stored forms must keep: a negative, a third and a large
// whole number that need every digit, and texts with a newline, a backslash, '=', '#', '$' and
// nothing at all.
TGameVariables Sample() {
    TGameVariables v;
    v.SetNumber("count", 3);
    v.SetNumber("half", -0.5);
    v.SetNumber("third", 1.0 / 3);
    v.SetNumber("large", 14517858240022183937.0);
    v.SetText("door", "open");
    v.SetText("note", "line one\nline two \\ = # $");
    v.SetText("empty", "");
    return v;
}

TEST(GameVariablesTest, BothFormsGiveBackWhatWasWritten) {
    const TGameVariables v = Sample();
    TGameVariables fromText;
    // FromKeyValue returns how many lines it passed over, so 0 means every line written by
    // ToKeyValue was read back.
    EXPECT_EQ(fromText.FromKeyValue(v.ToKeyValue()), 0u);
    EXPECT_EQ(fromText, v);

    TMemoryStream stream;
    TXMLNode doc;
    doc.AddChild(std::make_unique<TXMLNode>("variables"));
    v.WriteXml(*doc.FindChild("variables"));
    doc.SaveToStream(stream);
    auto parsed = TXMLStringReader(stream.AsString()).Parse();
    TGameVariables fromXml;
    EXPECT_EQ(fromXml.ReadXml(*parsed->FindChild("variables")), 0u);
    EXPECT_EQ(fromXml, v);
}

TEST(GameVariablesTest, SetRefusesWhatCannotBeStored) {
    TGameVariables v;
    // Names must be non-empty, must not start with a digit, must not hold '-', and must fit
    // MaxNameLength; 1e308 * 10 overflows to infinity, which is refused too.
    EXPECT_FALSE(v.SetNumber("", 1));
    EXPECT_FALSE(v.SetNumber("1st", 1));
    EXPECT_FALSE(v.SetNumber("a-b", 1));
    EXPECT_FALSE(v.SetNumber(std::string(TGameVariables::MaxNameLength + 1, 'a'), 1));
    EXPECT_FALSE(v.SetNumber("inf", 1e308 * 10));
    EXPECT_FALSE(v.SetText("long", std::string(TGameVariables::MaxTextLength + 1, 'x')));
    EXPECT_TRUE(v.All().empty());
    for (size_t i = 0; i < TGameVariables::MaxCount; ++i)
        ASSERT_TRUE(v.SetNumber("v" + std::to_string(i), 1));
    EXPECT_FALSE(v.SetNumber("onemore", 1));
    // An existing name may still change, also from number to text.
    EXPECT_TRUE(v.SetText("v0", "now text"));
    EXPECT_FALSE(v.Find("v0")->IsNumber);
}

TEST(GameVariablesTest, LinesAndElementsThatAreNotWellFormedArePassedOver) {
    TGameVariables v;
    // Only a, f and g are kept: f has its CR before the LF dropped, and g has its \r escape made a
    // CR. The seven other non-blank lines are counted, and the blank ones are not.
    EXPECT_EQ(v.FromKeyValue("a=#1\nno equals\nb=#x\nc=$bad \\q escape\n=#2\n9=#1\nd=\n"
                             "e=?1\r\nf=$ok\r\ng=$a\\rb\n\n"),
              7u);
    ASSERT_EQ(v.All().size(), 3u);
    EXPECT_EQ(v.Find("g")->Text, "a\rb");
    EXPECT_EQ(v.Find("a")->Number, 1.0);
    EXPECT_EQ(v.Find("f")->Text, "ok");

    auto doc =
        TXMLStringReader("<variables><variable><name>a</name><type>number</type><value>2</value>"
                         "</variable><variable><name>b</name><type>number</type><value>two</value>"
                         "</variable><variable><name>c</name><type>list</type><value>1</value>"
                         "</variable><variable><name>d</name><value>1</value></variable>"
                         "<other/></variables>")
            .Parse();
    // b's value is not a number, c's type is unknown and d has no type, so three are counted; the
    // other element is not counted, and a is kept.
    EXPECT_EQ(v.ReadXml(*doc->FindChild("variables")), 3u);
    ASSERT_EQ(v.All().size(), 1u) << "reading replaces what was held";
    EXPECT_EQ(v.Find("a")->Number, 2.0);
}

} // namespace

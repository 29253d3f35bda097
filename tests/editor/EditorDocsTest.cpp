// The editor's plain document functions that the pages lean on.
#include "editor/EditorDocs.h"

#include <gtest/gtest.h>

// The number is the text between a leading "(" and the first ")" after it, so "(12) Say (hello)"
// gives "12"; text that does not start with "(" or that has empty parentheses gives "".
TEST(EditorDocsTest, AChoicesNumberIsWhatTheParenthesesHold) {
    const std::pair<const char*, const char*> cases[] = {
        {"(3) Open the gate", "3"},
        {"(12) Say (hello)", "12"},
        {"select an event", ""},
        {")odd", ""},
        {"()", ""},
        {"", ""},
    };
    for (const auto& [text, number] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ChoiceNumber(text), number);
    }
}

// "7" finds the entry "7.XML", so names are compared without regard to letter case; no match, and
// also an empty number, gives -1.
TEST(EditorDocsTest, AChoiceIsFoundByItsEntryInAnyLetterCase) {
    const std::vector<TEventChoice> choices = {{"2.xml", "(2) a"}, {"7.XML", "(7) b"}};
    EXPECT_EQ(FindEventChoice(choices, "7"), 1);
    EXPECT_EQ(FindEventChoice(choices, "2"), 0);
    EXPECT_EQ(FindEventChoice(choices, "3"), -1);
    EXPECT_EQ(FindEventChoice(choices, ""), -1);
}

// A bare "\n" becomes "\r\n" and an existing "\r\n" is left as it is, so two line feeds become two
// pairs rather than four characters.
TEST(EditorDocsTest, MemoLinesEndInCarriageReturnAndLineFeed) {
    const std::pair<const char*, const char*> cases[] = {
        {"one\ntwo", "one\r\ntwo"},
        {"one\r\ntwo", "one\r\ntwo"},
        {"\n\n", "\r\n\r\n"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(MemoToDocument(typed), stored);
    }
}

// Dialog documents read from outside, written back, and the state a game keeps about them;
// the text wrapping the dialog window shows answers with.
#include "common/Errors.h"
#include "common/Stream.h"
#include "logic/Dialogs.h"
#include "xml/xml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Wraps the given elements in one topic element; an empty string gives a topic with no values at
// all, which the defaults case relies on.
std::string Topic(const std::string& inner) {
    return "<topic>" + inner + "</topic>";
}

// Builds a whole dialog numbered 4 and named Gardener, with a CRLF inside the opening, around the
// given topics. Every read case checks that the name still comes out as Gardener, so a bad topic
// value must not spoil the rest of the dialog.
std::string DialogText(const std::string& topics) {
    return "<?xml version=\"1.0\"?>\r\n<dialog><id>4</id><name>Gardener</name>"
           "<opening>Hello.\r\nWelcome.</opening><topics>" +
           topics + "</topics></dialog>";
}

// Puts the dialog's element under an empty root node and saves it to memory, giving exactly the
// text ParseDialog reads back in the round trip.
std::string Write(const TDialog& dialog) {
    TXMLNode root;
    root.AddChild(DialogElement(dialog));
    TMemoryStream out;
    root.SaveToStream(out);
    return out.AsString();
}

} // namespace

// The second topic's line holds <, & and quotes, so the round trip only passes if writing escapes
// them and reading turns them back. Every field is compared, including both flags, once set each
// way.
TEST(DialogReadTest, AWrittenDialogReadsBackTheSame) {
    TDialog d;
    d.Number = 3;
    d.Name = "The gardener";
    d.Opening = "Ah, a visitor!\r\nWhat brings you here?";
    // The fields go in this order, as the cases below bear out: Id, Line, Answer, Sound, Event,
    // OnAtStart, Once.
    d.Topics = {{1, "Who are you?", "The gardener.", "", 0, true, false},
                {4, "Any advice? <& \"quotes\">", "Try the crate.", "hum.wav", 7, false, true}};
    std::vector<std::string> problems;
    const TDialog back = ParseDialog(Write(d), problems);
    EXPECT_THAT(problems, IsEmpty());
    EXPECT_EQ(back.Number, 3);
    EXPECT_EQ(back.Name, d.Name);
    EXPECT_EQ(back.Opening, d.Opening);
    ASSERT_EQ(back.Topics.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TDialogTopic &a = d.Topics[i], &b = back.Topics[i];
        EXPECT_EQ(b.Id, a.Id);
        EXPECT_EQ(b.Line, a.Line);
        EXPECT_EQ(b.Answer, a.Answer);
        EXPECT_EQ(b.Sound, a.Sound);
        EXPECT_EQ(b.Event, a.Event);
        EXPECT_EQ(b.OnAtStart, a.OnAtStart);
        EXPECT_EQ(b.Once, a.Once);
    }
}

// Values that do not convert keep their defaults and are named; the rest of the dialog stays.
TEST(DialogReadTest, ValuesThatDoNotConvertAreNamedAndDefaulted) {
    // One topic read alone. Problem is compared as the single expected message, so a case that
    // names one problem fails if a second problem is reported.
    struct TCase {
        const char* Name;
        std::string Topic;
        std::string Problem;   // "" when none is expected
        TDialogTopic Expected; // Line and Answer are not compared
    };
    // The defaults a bad value falls back to are Id 0, Event 0, OnAtStart true and Once false.
    // Messages give the path with a 1-based topic index, topic[1]. In the flag case, "yes" is
    // taken as true and the once value after it is still read as true.
    const TCase cases[] = {
        {"a plain topic", "<id>2</id><line>a</line>", "", {2, "", "", "", 0, true, false}},
        {"missing values take their defaults",
         "",
         "dialog/topics/topic[1]/id is missing: no action can name the topic",
         {0, "", "", "", 0, true, false}},
        {"an id that is no number",
         "<id>two</id>",
         "dialog/topics/topic[1]/id \"two\" is not a topic number: no action can name the topic",
         {0, "", "", "", 0, true, false}},
        {"a negative id",
         "<id>-3</id>",
         "dialog/topics/topic[1]/id \"-3\" is not a topic number: no action can name the topic",
         {0, "", "", "", 0, true, false}},
        {"an event that is no number",
         "<id>1</id><event>x</event>",
         "dialog/topics/topic[1]/event \"x\" is not an event number: no event runs",
         {1, "", "", "", 0, true, false}},
        {"a flag that is neither true nor false",
         "<id>1</id><on>yes</on><once>true</once>",
         "dialog/topics/topic[1]/on \"yes\" is neither \"true\" nor \"false\": taken as \"true\"",
         {1, "", "", "", 0, true, true}},
        {"off and once",
         "<id>1</id><on>false</on><once>true</once><event>12</event>",
         "",
         {1, "", "", "", 12, false, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> problems;
        const TDialog d = ParseDialog(DialogText(Topic(c.Topic)), problems);
        if (c.Problem.empty())
            EXPECT_THAT(problems, IsEmpty());
        else
            EXPECT_THAT(problems, ElementsAre(c.Problem));
        ASSERT_EQ(d.Topics.size(), 1u);
        EXPECT_EQ(d.Topics[0].Id, c.Expected.Id);
        EXPECT_EQ(d.Topics[0].Event, c.Expected.Event);
        EXPECT_EQ(d.Topics[0].OnAtStart, c.Expected.OnAtStart);
        EXPECT_EQ(d.Topics[0].Once, c.Expected.Once);
        // Checked in every case: a topic value that does not convert leaves the dialog's own
        // values alone.
        EXPECT_EQ(d.Name, "Gardener");
    }
}

// Two topics share id 1. The second is reported and its id set to 0, so FindTopic(d, 1) reaches
// the first topic, "a". With ids 1 and 0 left, the next free id is 2.
TEST(DialogReadTest, ASecondTopicWithTheSameIdCannotBeNamed) {
    std::vector<std::string> problems;
    const TDialog d = ParseDialog(
        DialogText(Topic("<id>1</id><line>a</line>") + Topic("<id>1</id><line>b</line>")),
        problems);
    EXPECT_THAT(problems, ElementsAre("dialog/topics/topic[2]/id \"1\" is the id of an earlier "
                                      "topic: actions reach only the first"));
    ASSERT_EQ(d.Topics.size(), 2u);
    EXPECT_EQ(FindTopic(d, 1)->Line, "a");
    EXPECT_EQ(d.Topics[1].Id, 0);
    EXPECT_EQ(NextTopicId(d), 2);
}

TEST(DialogReadTest, TextThatIsNoDialogRaises) {
    std::vector<std::string> problems;
    // An empty text, an element never closed, a root that is no dialog, and bytes that are no XML
    // text all throw EVrwError rather than giving an empty dialog.
    for (const char* text : {"", "<dialog><name>x</name>", "<event></event>", "\xff\xfe<"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseDialog(text, problems), EVrwError);
    }
    // Other elements around the topics are no topics.
    const TDialog d = ParseDialog(DialogText(Topic("<id>1</id>") + "<note>x</note>"), problems);
    EXPECT_EQ(d.Topics.size(), 1u);
}

// A reference is dialog number, a dot, then topic number, both positive and written in digits
// only. "0.3" and "1.0" fail on the zero, " 1.3" and "+1.3" fail on the sign or blank, and
// "99999999999.1" fails because the number is too large. Valid texts are written back unchanged,
// so "12.40" keeps its trailing zero.
TEST(DialogStateTest, TopicReferencesAreTwoPositiveNumbers) {
    const std::pair<const char*, bool> cases[] = {
        {"1.3", true},   {"12.40", true}, {"1", false},   {"1.", false},
        {".3", false},   {"0.3", false},  {"1.0", false}, {"1.3.4", false},
        {" 1.3", false}, {"+1.3", false}, {"1.x", false}, {"99999999999.1", false},
        {"", false}};
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        TTopicRef ref;
        EXPECT_EQ(ParseTopicRef(text, ref), valid);
        if (valid) {
            EXPECT_EQ(TopicRefText(ref), text);
        }
    }
}

// A topic is shown by its own start flag unless the state holds a value for {dialog number, topic
// id}. The topic with id 0 follows only its flag. After {2,2} is set on and {2,3} off, the shown
// lines are a, b and "no id".
TEST(DialogStateTest, TopicsShownFollowTheirStartAndWhatActionsChanged) {
    TDialog d;
    d.Number = 2;
    d.Topics = {{1, "a", "", "", 0, true, false},
                {2, "b", "", "", 0, false, false},
                {3, "c", "", "", 0, true, true},
                {0, "no id", "", "", 0, true, false}};
    TDialogState state;
    // Asks TopicsShown again on every call, so each expectation sees the state as it is at that
    // moment.
    auto lines = [&] {
        std::vector<std::string> shown;
        for (const TDialogTopic* t : TopicsShown(d, state)) shown.push_back(t->Line);
        return shown;
    };
    EXPECT_THAT(lines(), ElementsAre("a", "c", "no id"));
    SetTopicOn(state, {2, 2}, true);
    SetTopicOn(state, {2, 3}, false);
    // Another dialog's topic of the same number is another topic.
    SetTopicOn(state, {5, 1}, false);
    EXPECT_THAT(lines(), ElementsAre("a", "b", "no id"));
}

// With no subject stored for item 7, the asked dialog 3 answers. After Subjects[7] = 5 it answers
// 5, while item 8 still gets 3.
TEST(DialogStateTest, AnItemsSetSubjectWinsOverTheDialogAsked) {
    TDialogState state;
    EXPECT_EQ(SubjectFor(state, 7, 3), 3);
    state.Subjects[7] = 5;
    EXPECT_EQ(SubjectFor(state, 7, 3), 5);
    EXPECT_EQ(SubjectFor(state, 8, 3), 3);
}

namespace {

// Every glyph one unit wide, the blank too: widths are counts of bytes.
int32_t One(uint32_t) {
    return 1;
}

} // namespace

// Width 9 on "one two three": "one two" is 7 wide, and adding " three" would make 13, so the line
// breaks. At width 3, "abcdefgh" is cut into abc, def and gh, and "ij" starts a new line because
// "gh ij" is 5 wide. At width 0, one character still goes on each line, so wrapping always ends.
// Only empty lines at the end are dropped.
TEST(DialogTextTest, TextWrapsAtBlanksLineBreaksAndWithinLongWords) {
    struct TCase {
        const char* Name;
        std::string Text;
        int32_t Width;
        std::vector<std::string> Lines;
    };
    const TCase cases[] = {
        {"fits", "one two", 10, {"one two"}},
        {"breaks at a blank", "one two three", 9, {"one two", "three"}},
        {"line breaks of every kind", "a\r\nb\nc\rd", 10, {"a", "b", "c", "d"}},
        {"an empty line between paragraphs stays", "a\r\n\r\nb", 10, {"a", "", "b"}},
        {"blank lines at the end go", "a\r\n\r\n", 10, {"a"}},
        {"runs of blanks count as one", "a    b", 3, {"a b"}},
        {"a long word is cut", "abcdefgh ij", 3, {"abc", "def", "gh", "ij"}},
        {"nothing", "", 5, {}},
        // "é" is two bytes but one character: a cut never falls between them.
        {"UTF-8 stays whole", "\xC3\xA9\xC3\xA9\xC3\xA9", 2, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {"a width too small still moves on", "abc", 0, {"a", "b", "c"}},
        // Broken UTF-8: a run of continuation bytes is cut at most four bytes apart.
        {"stray continuation bytes",
         "\x80\x80\x80\x80\x80\x80",
         1,
         {"\x80\x80\x80\x80", "\x80\x80"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WrapText(c.Text, c.Width, One), c.Lines);
    }
}

// The dots count toward the width. "a longer line" at width 8 keeps 5 characters plus "...", and
// four "é" at width 5 keep two. "abc" at width 2 has no room even for the dots, so the result is
// empty.
TEST(DialogTextTest, TextThatDoesNotFitEndsInDots) {
    EXPECT_EQ(FitText("short", 10, One), "short");
    EXPECT_EQ(FitText("a longer line", 8, One), "a lon...");
    EXPECT_EQ(FitText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5, One), "\xC3\xA9\xC3\xA9...");
    EXPECT_EQ(FitText("abc", 2, One), "");
}

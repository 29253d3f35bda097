/*
 * Tests the XML reader's grammar, its exact error messages, its handling of references and
 * declared encodings, and its round trip with the writer. ReaderAcceptsTest and ReaderRejectsTest
 * are parameterized over the ParseCase and ErrorCase tables. Accepted documents are compared
 * through DumpChildren in the form the expected strings show, where @ marks an attribute, ? a
 * processing instruction, a quoted part a value and braces the children. Later tests check node
 * kinds, how attributes are saved, the reader's character primitives, and that a reader fed one
 * character at a time gives the same result as the string reader.
 */
#include <gtest/gtest.h>

#include "XmlTestUtil.h"
#include "common/Errors.h"
#include "xml/Strlib.h"
#include "xml/XMLWriter.h"

#include <iterator>

namespace {

// One accepted document; what also names the generated test, so it must be a unique identifier.
struct ParseCase {
    const char* what;
    std::string text;
    std::string tree; // DumpChildren of the root
};

class ReaderAcceptsTest : public testing::TestWithParam<ParseCase> {};

// Whatever the document, the returned root is an unnamed Document node with no value, and the
// parsed content appears as its children.
TEST_P(ReaderAcceptsTest, BuildsTheTree) {
    const ParseCase& c = GetParam();
    std::unique_ptr<TXMLNode> root = ParseText(c.text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Kind, TXMLNodeKind::Document);
    EXPECT_EQ(root->Name, "");
    EXPECT_EQ(root->Value, "");
    EXPECT_EQ(DumpChildren(*root), c.tree);
}

// gtest accepts only letters, digits and underscores in parameter names, which is why each what is
// written in CamelCase without spaces.
std::string ParseCaseName(const testing::TestParamInfo<ParseCase>& info) {
    return info.param.what;
}

// Mixed content joins its texts and then trims the result. For example, " one ", " two " and "
// three " give "one  two  three", with a double space where each child element stood. Likewise " x
// ", the CDATA text "  y  " and "\n" join and trim to "x   y". Anything after the root element is
// ignored, even malformed markup.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ReaderAcceptsTest,
    testing::Values(
        ParseCase{"EmptyTagThenLineBreak", "<a/>\r\n", "a"},
        ParseCase{"EndTagAsLastCharacters", "<a></a>", "a"},
        ParseCase{"EndTagWithSpaceBeforeGreater", "<a></a \r\n>", "a"},
        ParseCase{"Declaration", "<?xml version=\"1.0\"?>\r\n<a>1</a>", "a=\"1\""},
        ParseCase{"DeclarationIsNotChecked",
                  "<?xml encoding='ISO-8859-1' version=\"9\" standalone='yes'  ?><a/>\n", "a"},
        ParseCase{"ValueIsTrimmed", "<a>\r\n\t  two words \t\r\n</a>", "a=\"two words\""},
        ParseCase{"IndentationVanishes", "<g>\r\n  <s>1</s>\r\n  <d>\r\n  </d>\r\n</g>",
                  "g{s=\"1\",d}"},
        ParseCase{"InnerWhitespaceKept", "<a>x \r\n y</a>", "a=\"x \r\n y\""},
        ParseCase{"AttributesBecomeChildren", "<a x='1' y=\"two words\"/>\n",
                  "a{@x=\"1\",@y=\"two words\"}"},
        ParseCase{"AttributesNeedNoSpaceBetween", "<a x='1'y='2'></a>", "a{@x=\"1\",@y=\"2\"}"},
        ParseCase{"SpacesAroundEquals", "<a x \t= \n'1'/>\n", "a{@x=\"1\"}"},
        ParseCase{"AttributeValueNotTrimmed", "<a x=' 1\t'/>\n", "a{@x=\" 1\t\"}"},
        ParseCase{"OtherQuoteInsideValue", "<a x='say \"hi\"' y=\"it's\"/>\n",
                  "a{@x=\"say \"hi\"\",@y=\"it's\"}"},
        ParseCase{"RepeatedAttributesKept", "<a x='1' x='2'/>\n", "a{@x=\"1\",@x=\"2\"}"},
        ParseCase{"AttributesBeforeChildren", "<a k='v'><b/>\n</a>", "a{@k=\"v\",b}"},
        ParseCase{"ReferenceInsideAttribute", "<a x='1&amp;2'/>\n", "a{@x=\"1&2\"}"},
        ParseCase{"ReferenceEndsAttribute", "<a x='1&lt;' y='2'/>\n", "a{@x=\"1<\",@y=\"2\"}"},
        ParseCase{"MixedContentJoinsInOrder", "<a> one <b>2</b> two <c/> three </a>",
                  "a=\"one  two  three\"{b=\"2\",c}"},
        ParseCase{"ReferencesInContent", "<a>&lt;b&gt; &amp; &quot;&apos;</a>", "a=\"<b> & \"'\""},
        ParseCase{"CDataIsLiteral", "<a><![CDATA[<b>&amp;</b>]]></a>", "a=\"<b>&amp;</b>\""},
        ParseCase{"CDataJoinsBeforeTrim", "<a> x <![CDATA[  y  ]]>\n</a>", "a=\"x   y\""},
        ParseCase{"CDataMayHoldBrackets", "<a><![CDATA[]]]]></a>", "a=\"]]\""},
        ParseCase{"CommentsLeaveNoNode", "<!-- head --><a><!-- in <b> -->x<!----></a><!-- tail -->",
                  "a=\"x\""},
        ParseCase{"UnterminatedCommentAtEnd", "<a/>\n<!-- never closed", "a"},
        ParseCase{"ProcessingInstructions",
                  "<?xml version='1.0'?><?style  sheet data ?><a><?in x?></a><?post?>",
                  "?style=\"sheet data \",a{?in=\"x\"},?post"},
        ParseCase{"UpperCaseXmlIsAnOrdinaryName", "<a><?XML x?></a>", "a{?XML=\"x\"}"},
        ParseCase{"TextAfterDocumentIgnored", "<a/>\n trailing <b>garbage &bad; <!DOCTYPE", "a"},
        ParseCase{"SecondElementIgnored", "<a></a><b></b>", "a"},
        ParseCase{"NameCharacters",
                  "<_a.b-c:d\xC2\xB7"
                  "9 :x='1'/>\n",
                  "_a.b-c:d\xC2\xB7"
                  "9{@:x=\"1\"}"},
        ParseCase{"NamesBeyondAscii", "<\xC3\xA9t\xC3\xA9 \xE6\x97\xA5='1'/>\n",
                  "\xC3\xA9t\xC3\xA9{@\xE6\x97\xA5=\"1\"}"},
        // An 8-bit document (not UTF-8) is read as Latin-1 into UTF-8, its name's middle dot
        // too.
        ParseCase{"EightBitText", "<a\xB7>caf\xE9 &#233;</a\xB7>",
                  "a\xC2\xB7=\"caf\xC3\xA9 \xC3\xA9\""},
        ParseCase{"Utf8Text", "<a>\xCE\xA9mega \xE2\x82\xACuro \xE6\x97\xA5\xE6\x9C\xAC</a>",
                  "a=\"\xCE\xA9mega \xE2\x82\xACuro \xE6\x97\xA5\xE6\x9C\xAC\""},
        ParseCase{"ByteOrderMark", "\xEF\xBB\xBF<a>\xC3\xA9</a>", "a=\"\xC3\xA9\""},
        ParseCase{"GreaterThanInText", "<a>1 > 0]]</a>", "a=\"1 > 0]]\""},
        ParseCase{"CaseSensitiveNames", "<Item><item/>\n</Item>", "Item{item}"}),
    ParseCaseName);

// One rejected document and the exact message it must raise.
struct ErrorCase {
    std::string text;
    std::string message;
};

// Shows both the input and the expected message when a case fails.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text) << " -> " << c.message;
}

class ReaderRejectsTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ReaderRejectsTest, RaisesTheMessage) {
    const ErrorCase& c = GetParam();
    try {
        ParseText(c.text);
        FAIL() << "parsed";
    } catch (const EVrwError& e) {
        // typeid on a reference to a polymorphic type gives its dynamic type, so a subclass passes
        // the catch but fails this check.
        EXPECT_EQ(typeid(e), typeid(EVrwError)) << "the general error type, no subclass";
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

// "<a/>" alone is rejected while "<a/>\r\n" parses, so a document that ends right after an empty
// root tag counts as truncated. A declaration preceded by a space is read as a processing
// instruction with the reserved name. Reference numbers that overflow 32 bits fail as invalid
// integers. Numbers that fit but name no XML character get a separate message that names the
// element.
INSTANTIATE_TEST_SUITE_P(
    Messages, ReaderRejectsTest,
    testing::Values(
        ErrorCase{"", "Unexpected end of data"}, ErrorCase{"<a/>", "Unexpected end of data"},
        ErrorCase{"<a>", "Unexpected end of data"}, ErrorCase{"<abc", "Unexpected end of data"},
        ErrorCase{"<a b='1", "Unexpected end of data"},
        ErrorCase{"<a b='1'", "Unexpected end of data"},
        ErrorCase{"<a>&amp", "Unexpected end of data"},
        ErrorCase{"<a>x&lt;", "Unexpected end of data"},
        ErrorCase{"<a><![CDATA[x]]", "Unexpected end of data"},
        ErrorCase{"<a><![CDATA[x</a>", "Unexpected end of data"},
        ErrorCase{"<a><!", "Unexpected end of data"},
        ErrorCase{"<?xml version='1.0'", "Unexpected end of data"},
        ErrorCase{"<?xml version='1.0'<a/>\n", "XML declaration not terminated with \"?>\""},
        ErrorCase{"<?xml-stylesheet x?><a/>\n", "XML declaration not terminated with \"?>\""},
        ErrorCase{"<!DOCTYPE a><a/>\n", "DocTypeDecl parsing not yet implemented"},
        ErrorCase{"<?xml version='1.0'?>\n<!-- c -->\n<!DOCTYPE a>",
                  "DocTypeDecl parsing not yet implemented"},
        ErrorCase{"<?xml version='1.0'?>\n", "Missing element"},
        ErrorCase{"text", "Missing element"},
        ErrorCase{"<!-- only a comment -->\n", "Missing element"},
        ErrorCase{"</a>", "Missing element"},
        ErrorCase{"<a b></a>", "Equals sign missing in attribute"},
        ErrorCase{"<a b c='1'></a>", "Equals sign missing in attribute"},
        ErrorCase{"<a b=1></a>", "Attribute \"b\" missing value"},
        ErrorCase{"<a b=></a>", "Attribute \"b\" missing value"},
        ErrorCase{"<a b='x<y'></a>", "Invalid character \"<\" in attribute value"},
        ErrorCase{"<a/x>", "Tag not terminated properly"},
        ErrorCase{"<a ?></a>", "Tag not terminated properly"},
        ErrorCase{"<a b='1'/ >", "Tag not terminated properly"},
        ErrorCase{"<a>text", "No ending tag for a"},
        ErrorCase{"<a><b></b>\n", "No ending tag for a"},
        ErrorCase{"<a>x</>", "No ending tag for a"},
        ErrorCase{std::string("<a>x\0</a>", 9), "No ending tag for a"},
        ErrorCase{"<a><b>x</a>", "End tag name \"a\" does not match start tag name \"b\""},
        ErrorCase{"<a></A>", "End tag name \"A\" does not match start tag name \"a\""},
        ErrorCase{"<a></a x>", "End tag missing \">\""},
        ErrorCase{"<a></a", "Unexpected end of data"},
        ErrorCase{"<a>x]]>y</a>", "Character data cannot contain \"]]>\""},
        ErrorCase{"<a><!-- x ---></a>", "Comments cannot end in \"--->\""},
        ErrorCase{"<a/>\n<!-- x --->", "Comments cannot end in \"--->\""},
        ErrorCase{"<a><? x?></a>", "Processing instruction does not contain valid name"},
        ErrorCase{"<a/>\n<?1?>", "Processing instruction does not contain valid name"},
        ErrorCase{" <?xml version=\"1.0\"?><a/>\n",
                  "Processing instruction cannot have the reserved name \"xml\""},
        ErrorCase{"<a><?xml x?></a>",
                  "Processing instruction cannot have the reserved name \"xml\""},
        ErrorCase{"<a/>\n<?pi never closed", "Unterminated processing instruction"},
        ErrorCase{"<a><?pi ?</a>", "Unterminated processing instruction"},
        ErrorCase{"<a>&#x-41;</a>", "Invalid integer in reference &#x-41;"},
        ErrorCase{"<a>&#;</a>", "Invalid integer in reference &#;"},
        ErrorCase{"<a>&#x;</a>", "Invalid integer in reference &#x;"},
        ErrorCase{"<a>&#12a;</a>", "Invalid integer in reference &#12a;"},
        ErrorCase{"<a>&#2147483648;</a>", "Invalid integer in reference &#2147483648;"},
        ErrorCase{"<a>&#xFFFFFFFF;</a>", "Invalid integer in reference &#xFFFFFFFF;"},
        ErrorCase{"<a x='&#q;'/>", "Invalid integer in reference &#q;"},
        ErrorCase{"<a>&nbsp;</a>", "Unrecognized reference"},
        ErrorCase{"<a>&AMP;</a>", "Unrecognized reference"},
        ErrorCase{"<a>&;</a>", "Unrecognized reference"},
        ErrorCase{"<a x='&x41;'/>", "Unrecognized reference"},
        // Characters XML does not allow: no writer could put them back.
        ErrorCase{"<item><name>&#0;</name></item>",
                  "Character reference &#0; in element \"name\" stands for a character XML "
                  "does not allow"},
        ErrorCase{"<a><b x='&#1;'/></a>",
                  "Character reference &#1; in element \"b\" stands for a character XML does "
                  "not allow"},
        ErrorCase{"<a>&#x1F;</a>",
                  "Character reference &#x1F; in element \"a\" stands for a character XML does "
                  "not allow"},
        ErrorCase{"<a>&#-1;</a>",
                  "Character reference &#-1; in element \"a\" stands for a character XML does "
                  "not allow"},
        ErrorCase{"<a>&#xD800;</a>",
                  "Character reference &#xD800; in element \"a\" stands for a character XML "
                  "does not allow"},
        ErrorCase{"<a>&#xFFFE;</a>",
                  "Character reference &#xFFFE; in element \"a\" stands for a character XML "
                  "does not allow"},
        ErrorCase{"<a>&#x110000;</a>",
                  "Character reference &#x110000; in element \"a\" stands for a character XML "
                  "does not allow"}));

// A numeric reference is the character of that number, in UTF-8. Documents that do not
// declare UTF-8 come from the older kit, which wrote each 8-bit byte as a reference and drew
// 128..159 as Windows-1252's characters.
TEST(XMLReaderTest, NumericReferencesGiveTheirCharacter) {
    // One reference as written between & and ;, and the text it must give.
    struct Case {
        const char* reference;
        const char* text;
        const char* utf8Text; // in a document that declares UTF-8; nullptr: as text
    };
    // Numeric references take the same forms as StrToInt: $, x, X, 0x or 0X prefixes, a plus sign,
    // a leading space and leading zeros. Without a UTF-8 declaration, #128 gives the same text as
    // #8364. With the declaration, 128..159 stay as their own code points.
    const Case cases[] = {
        {"#65", "A", nullptr},
        {"#x41", "A", nullptr},
        {"#X41", "A", nullptr},
        {"#$41", "A", nullptr},
        {"#0x41", "A", nullptr},
        {"#0X41", "A", nullptr},
        {"#x7a", "z", nullptr},
        {"#+65", "A", nullptr},
        {"# 65", "A", nullptr},
        {"#0065", "A", nullptr},
        {"#9", "\t", nullptr},
        {"#233", "\xC3\xA9", nullptr},
        {"#321", "\xC5\x81", nullptr},
        {"#8364", "\xE2\x82\xAC", nullptr},
        {"#x10FFFF", "\xF4\x8F\xBF\xBF", nullptr},
        {"#128", "\xE2\x82\xAC", "\xC2\x80"},
        {"#146", "\xE2\x80\x99", "\xC2\x92"},
        {"#129", "\xC2\x81", nullptr}, // Windows-1252 has no character there
        {"amp", "&", nullptr},
        {"lt", "<", nullptr},
        {"gt", ">", nullptr},
        {"quot", "\"", nullptr},
        {"apos", "'", nullptr},
    };
    for (const Case& c : cases) {
        // Each reference is read twice: once in a document without a declaration and once in a
        // document that declares UTF-8.
        for (const bool declared : {false, true}) {
            SCOPED_TRACE(std::string(c.reference) + (declared ? " declared UTF-8" : ""));
            // In content and in an attribute value, with text on both sides.
            auto root =
                ParseText(std::string(declared ? "<?xml version='1.0' encoding='utf-8'?>" : "") +
                          "<a v='[&" + c.reference + ";]'>[&" + c.reference + ";]</a>");
            const TXMLNode* a = root->FindChild("a");
            ASSERT_NE(a, nullptr);
            // utf8Text replaces text only when the declaration is present and the row gives one.
            const std::string expected =
                std::string("[") + (declared && c.utf8Text ? c.utf8Text : c.text) + "]";
            EXPECT_EQ(a->Value, expected);
            EXPECT_EQ(a->ChildValue("v"), expected);
        }
    }
}

// The declaration says how the bytes are stored; text that is no UTF-8 is 8-bit text.
TEST(XMLReaderTest, TheDeclaredEncodingDecidesHowBytesRead) {
    // Without a declaration, bytes that form valid UTF-8 are kept as they are, and other bytes are
    // read as 8-bit text. A UTF-8 declaration over invalid bytes also falls back to 8-bit. An
    // ISO-8859-1 declaration converts each byte separately, so two input bytes become two
    // characters.
    const struct {
        const char* Declaration;
        std::string Bytes;
        std::string Value;
    } cases[] = {
        {"", "\xC3\xA9", "\xC3\xA9"},
        {"", "\xE9\x80", "\xC3\xA9\xE2\x82\xAC"},
        {"<?xml version='1.0' encoding='UTF-8'?>", "\xC3\xA9", "\xC3\xA9"},
        {"<?xml version=\"1.0\" encoding = \"utf-8\"?>", "\xE6\x97\xA5", "\xE6\x97\xA5"},
        {"<?xml version='1.0' encoding='UTF-8'?>", "caf\xE9", "caf\xC3\xA9"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?>", "\xC3\xA9", "\xC3\x83\xC2\xA9"},
        {"<?xml version='1.0' encoding='windows-1252'?>", "\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Declaration) + " " + c.Bytes);
        auto root = ParseText(std::string(c.Declaration) + "<a>" + c.Bytes + "</a>");
        EXPECT_EQ(root->ChildValue("a"), c.Value);
    }
}

TEST(XMLReaderTest, NodeKindsRecordWhereNodesCameFrom) {
    auto root = ParseText("<?xml version='1.0'?><?p?><a k='v'><b/>\n</a>");
    EXPECT_EQ(root->Kind, TXMLNodeKind::Document);
    EXPECT_EQ(root->ChildAt(0)->Kind, TXMLNodeKind::ProcessingInstruction);
    const TXMLNode* a = root->ChildAt(1);
    EXPECT_EQ(a->Kind, TXMLNodeKind::Element);
    EXPECT_EQ(a->ChildAt(0)->Kind, TXMLNodeKind::Attribute);
    EXPECT_EQ(a->ChildAt(1)->Kind, TXMLNodeKind::Element);
}

TEST(XMLReaderTest, AnAttributeIsSavedAsAChildElement) {
    auto root = ParseText("<object id=\"4\"><name>lamp</name></object>");
    // The writer emits a UTF-8 declaration, CRLF line ends and two-space indents, and it writes
    // the attribute id as a child element.
    EXPECT_EQ(SaveText(*root), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                               "\r\n<object>"
                               "\r\n  <id>4</id>"
                               "\r\n  <name>lamp</name>"
                               "\r\n</object>");
}

// Values that the writer must escape or that lose only their outer whitespace.
TEST(XMLReaderTest, WrittenTreesReadBackWithTrimmedValues) {
    // Tab, LF and CR, followed by every byte from 32 to 127.
    std::string everyAscii = "\t\n\r";
    for (int b = 32; b < 128; ++b) everyAscii += static_cast<char>(b);
    const std::string values[] = {
        "plain",
        "a<b&c''d",
        "\xE2\x82\xAC\xC3\xA9\xC3\xBF \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
        "x]]>y",
        "<![CDATA[not markup]]>",
        "<!-- not a comment -->",
        "  \t padded \r\n ",
        "&amp; already escaped",
        everyAscii,
    };
    TXMLNode root;
    TXMLNode& doc = root.AddNewChild("doc");
    for (const std::string& v : values) doc.AddNewChild("v", v);
    // One element that holds both a value and a child, to check that mixed content comes back
    // through the writer.
    TXMLNode& mixed = doc.AddNewChild("mixed", " text ");
    mixed.AddNewChild("inner", "1");
    doc.AddNewChild("empty");

    // Values are trimmed on read, so each one is expected back as Trim of what was written.
    auto back = ParseText(SaveText(root));
    ASSERT_EQ(back->ChildCount(), 1);
    const TXMLNode* d = back->FindChild("doc");
    ASSERT_NE(d, nullptr);
    // The two extra children are mixed and empty.
    ASSERT_EQ(d->ChildCount(), static_cast<int>(std::size(values)) + 2);
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d->ChildAt(i)->Name, "v");
        EXPECT_EQ(d->ChildAt(i)->Value, Trim(values[i]));
    }
    EXPECT_EQ(DumpNode(*d->FindChild("mixed")), "mixed=\"text\"{inner=\"1\"}");
    EXPECT_EQ(DumpNode(*d->FindChild("empty")), "empty");
}

TEST(XMLReaderTest, ReadsTheGameDocuments) {
    auto game = ParseText("<?xml version=\"1.0\"?>\r\n<game>\r\n  <startscene>1</startscene>"
                          "\r\n  <description>A small test</description>\r\n  <ui>\r\n"
                          "    <skin>skin.tga</skin>\r\n  </ui>\r\n</game>");
    const TXMLNode* g = game->FindChild("game");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(StrToInt(g->ChildValue("startscene")), 1);
    EXPECT_EQ(g->ChildValue("ui/skin"), "skin.tga");

    auto scenes = ParseText("<?xml version=\"1.0\"?>\r\n<scenes>\r\n  <scene>\r\n"
                            "    <id>1</id>\r\n    <world>world1.xml</world>\r\n"
                            "    <player>\r\n      <position>\r\n        <x>1.5</x>\r\n"
                            "        <y>1.70000004768372</y>\r\n        <z>-3</z>\r\n"
                            "      </position>\r\n    </player>\r\n"
                            "    <onstartevent>0</onstartevent>\r\n  </scene>\r\n</scenes>");
    const TXMLNode* scene = scenes->FindPath("scenes/scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->ChildValue("world"), "world1.xml");
    // Exact equality holds because this text is what FloatToStr writes for the float value 1.7.
    EXPECT_EQ(StrToFloat(scene->ChildValue("player/position/y")), 1.70000004768372);
    EXPECT_EQ(FloatToStr(StrToFloat(scene->ChildValue("player/position/z"))), "-3");
}

TEST(XMLReaderTest, ReaderPrimitivesFollowTheText) {
    TXMLStringReader reader("ab");
    // Position is 1 before any character has been read.
    EXPECT_EQ(reader.Position, 1u);
    EXPECT_FALSE(reader.AtEnd());
    reader.NextChar();
    EXPECT_EQ(reader.Current, 'a');
    auto state = reader.SaveState();
    reader.NextChar();
    // Current is the last character: the reader is at its end.
    EXPECT_EQ(reader.Current, 'b');
    EXPECT_TRUE(reader.AtEnd());
    // Reading past the last character gives NUL and leaves Position at 3.
    reader.NextChar();
    EXPECT_EQ(reader.Current, '\0');
    EXPECT_EQ(reader.Position, 3u);
    // The state saved after 'a' brings back both Current and Position. It is restored before its
    // ownership passes to FreeState.
    reader.RestoreState(*state);
    reader.FreeState(std::move(state));
    EXPECT_EQ(reader.Current, 'a');
    EXPECT_EQ(reader.Position, 2u);
}

} // namespace

namespace {

// Reads one character at a time, as the reader does over text it does not hold in memory:
// the runs the string reader takes at once must give the same tree or the same error.
class TCharByCharReader : public TXMLStringReader {
public:
    using TXMLStringReader::TXMLStringReader;
    // An empty view gives the reader nothing to take as a run, so it has to step one character at
    // a time.
    std::string_view Ahead() const override { return {}; }
};

// Turns a tree or an error into one string, so both readers can be compared with a single
// EXPECT_EQ whether they succeed or fail.
std::string Outcome(TXMLReader& reader) {
    try {
        return DumpChildren(*reader.Parse());
    } catch (const EVrwError& e) {
        return std::string("error: ") + e.what();
    }
}

} // namespace

TEST(XMLReaderTest, RunsReadAtOnceGiveWhatCharacterByCharacterGives) {
    using namespace std::string_literals;
    // Names, texts, literals and end tags that end at, just before and well before the end of
    // the text, mismatched and spaced end tags, "]]>" in texts, and NUL bytes.
    const std::string texts[] = {
        "<a>x</a>", "<a>x</a", "<a>x</", "<a>x<", "<a>x", "<a", "<", "<ab", "<abc>1</abc>",
        "<ab>1</abc>", "<abc>1</ab>", "<abc>1</abcd>", "<a>1</a >", "<a>1</a  x>", "<a>1</a\t>\n",
        "<a><b/></a>", "<a><b", "<a><", "<a>]]></a>", "<a>x]]>y</a>", "<a>]]", "<a>]]>",
        "<a>x]]</a>", "<a><!-- c --></a>", "<a><!-- c", "<a><!-", "<a><![CDATA[<b>]]></a>",
        "<a><![CDATA[", "<a><?p x?></a>", "<a><?", "<a><?xml x?></a>", "<a>&amp;b</a>",
        "<a>&amp", "<a b='1'>t</a>", "<a b='1' c=\"2\"/>", "<a b", "<a>\r\n  <b>1</b>\r\n</a>\r\n",
        "<a/>x", "<a></a>", "<a></a>\n", "<\xC3\xA9t\xC3\xA9>1</\xC3\xA9t\xC3\xA9>",
        "<a>1</a><b/>", "<a><b>1</b><c>2</c></a>", "<a>\0</a>"s, "<a>x\0y</a>"s, "<a\0>"s,
        "<?xml version='1.0'?><a>1</a>", "<?xml version='1.0'?>", "<!DOCTYPE a><a/>",
        "<a><b>1</b></a><!-- after -->", "<a>t</a><", "<a>t</a></"};
    // The NUL cases use the s suffix, so the strings keep their full length past the NUL byte.
    for (const std::string& text : texts) {
        TXMLStringReader atOnce(text);
        TCharByCharReader single(text);
        EXPECT_EQ(Outcome(atOnce), Outcome(single)) << testing::PrintToString(text);
    }
}

/*
 * Checks the writer byte for byte: whole trees saved through SaveText or SaveToStream, and the
 * single steps (escaping, tags, new lines, elements, buffering) called directly. TRecordingWriter
 * catches each piece handed to WriteData, so a test sees both the text and how it was split, and
 * Buffer and Depth are set or read between calls. TProbeStream stands under TXMLStreamWriter to
 * show when the stream is destroyed and whether write errors reach the caller.
 */
#include <gtest/gtest.h>

#include "XmlTestUtil.h"
#include "common/Errors.h"
#include "xml/XMLWriter.h"

#include <vector>

namespace {

// Every saved document starts with this; a root without children gives it alone, with no line end
// after it.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Records every piece handed to WriteData.
class TRecordingWriter : public TXMLWriter {
public:
    // One entry per WriteData call, so unbuffered tests can count the calls as well as join the
    // text.
    std::vector<std::string> Pieces;
    using TXMLWriter::TXMLWriter;
    // Copies exactly count bytes, so a NUL inside the data is kept.
    void WriteData(const char* data, size_t count) override { Pieces.emplace_back(data, count); }
    std::string All() const {
        std::string s;
        for (const auto& p : Pieces) s += p;
        return s;
    }
};

// Each child starts on a new CR LF line at two spaces per level; an element with a value closes on
// its own line, while one without, like description, gets its close tag on a further line at the
// same indent.
TEST(XMLWriterTest, SavesTheGameExampleByteForByte) {
    TXMLNode root;
    TXMLNode& game = root.AddNewChild("game");
    game.AddNewChild("startscene", "1");
    game.AddNewChild("description");
    EXPECT_EQ(SaveText(root), Declaration + "\r\n<game>"
                                            "\r\n  <startscene>1</startscene>"
                                            "\r\n  <description>"
                                            "\r\n  </description>"
                                            "\r\n</game>");
}

// The root's own name and value are never written, only its children.
TEST(XMLWriterTest, LoneRootGivesOnlyTheDeclaration) {
    TXMLNode root("ignored", "also ignored");
    EXPECT_EQ(SaveText(root), Declaration);
}

// Writing begins at position 4 and overwrites "456789", so the bytes before it stay and the stream
// grows; afterwards the position is at the end.
TEST(XMLWriterTest, SavesAtTheStreamPositionAndLeavesTheStreamOpen) {
    TXMLNode root;
    root.AddNewChild("a", "1");
    TMemoryStream stream(std::string("0123456789"));
    stream.SetPosition(4);
    root.SaveToStream(stream);
    EXPECT_EQ(stream.AsString(), "0123" + Declaration + "\r\n<a>1</a>");
    EXPECT_EQ(stream.Position(), stream.Size());
}

// SetChildValue with the path "position/x" makes the position element on the way, so x sits at
// depth 3 with six spaces.
TEST(XMLWriterTest, DeepTreesIndentTwoSpacesPerLevel) {
    TXMLNode root;
    TXMLNode& world = root.AddNewChild("world");
    TXMLNode& object = world.AddNewChild("object");
    object.SetChildValue("position/x", "-3");
    object.AddNewChild("empty");
    world.AddNewChild("object").AddNewChild("id", "2");
    EXPECT_EQ(SaveText(root), Declaration + "\r\n<world>"
                                            "\r\n  <object>"
                                            "\r\n    <position>"
                                            "\r\n      <x>-3</x>"
                                            "\r\n    </position>"
                                            "\r\n    <empty>"
                                            "\r\n    </empty>"
                                            "\r\n  </object>"
                                            "\r\n  <object>"
                                            "\r\n    <id>2</id>"
                                            "\r\n  </object>"
                                            "\r\n</world>");
}

// The value follows the start tag on the same line; the children come after it, indented, and the
// close tag moves to a new line.
TEST(XMLWriterTest, ValueWithChildrenKeepsTheChildrenInside) {
    TXMLNode root;
    TXMLNode& a = root.AddNewChild("a", "text");
    a.AddNewChild("b", "1");
    EXPECT_EQ(SaveText(root), Declaration + "\r\n<a>text"
                                            "\r\n  <b>1</b>"
                                            "\r\n</a>");
}

// The node kind does not change the output: a processing instruction and an attribute are both
// written as elements, and a UTF-8 name passes as it is.
TEST(XMLWriterTest, NamesAndKindsAreWrittenAsTheyAre) {
    TXMLNode root;
    root.AddChild(std::make_unique<TXMLNode>("pi", "x", TXMLNodeKind::ProcessingInstruction));
    root.AddChild(std::make_unique<TXMLNode>("\xC3\xA9t\xC3\xA9", "", TXMLNodeKind::Attribute));
    EXPECT_EQ(SaveText(root),
              Declaration + "\r\n<pi>x</pi>\r\n<\xC3\xA9t\xC3\xA9>\r\n</\xC3\xA9t\xC3\xA9>");
}

// A name cannot be escaped: one the reader would not take back is refused, not written.
TEST(XMLWriterTest, NamesTheReaderCouldNotReadAreRefused) {
    // "caf\xE9" holds a lone byte that is not UTF-8; values get such bytes turned into characters,
    // but a name holding one is refused like the empty name, markup, a space or a leading digit or
    // hyphen.
    for (const std::string name : {"", "a&b", "a b", "1a", "-a", "a>", "caf\xE9"}) {
        SCOPED_TRACE(name);
        TXMLNode root;
        root.AddNewChild(name, "x");
        EXPECT_THROW(SaveText(root), EInvalidOperation);
    }
}

TEST(XMLWriterTest, WriteTextEscapesMarkupAndWritesUtf8) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain text 123", "plain text 123"},
        {"a<b&c''d", "a&lt;b&amp;c&apos;&apos;d"},
        {"\">", "&quot;&gt;"},
        {"\xCE\xA9mega \xE2\x82\xACuro \xE6\x97\xA5\xE6\x9C\xAC",
         "\xCE\xA9mega \xE2\x82\xACuro \xE6\x97\xA5\xE6\x9C\xAC"},
        // Bytes that are no UTF-8 are 8-bit text: Latin-1, Windows-1252 in 128..159.
        {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        // CR survives a reader that normalises line ends; controls XML cannot hold at all
        // become U+FFFD; TAB, LF and DEL go out as they are.
        {std::string("\t\r\n\x01\x7F\0", 6), "\t&#13;\n\xEF\xBF\xBD\x7F\xEF\xBF\xBD"},
        {"  spaced  ", "  spaced  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // Unbuffered, so each escaped piece goes straight to Pieces and All joins them.
        TRecordingWriter w(false);
        w.WriteText(c.in);
        EXPECT_EQ(w.All(), c.out);
    }
}

// At depth 2 an open tag gets four spaces and raises the depth to 3; a close tag lowers it first,
// so its line has two. An inline close adds no new line, noEnd leaves the tag without its '>', and
// an unknown kind writes the bare tag without changing the depth.
TEST(XMLWriterTest, WriteTagByKind) {
    struct Case {
        int kind;
        bool noEnd;
        std::string out;
        int depthAfter;
    };
    // All start at depth 2.
    const Case cases[] = {
        {0, false, "\r\n    <t>", 3},  // OpenTag
        {1, false, "\r\n  </t>", 1},   // CloseTag: the new line at the lowered depth
        {2, false, "\r\n    <t/>", 2}, // EmptyTag
        {3, false, "</t>", 1},         // InlineCloseTag
        {0, true, "\r\n    <t", 3},    // no end
        {2, true, "\r\n    <t", 2},    //
        {7, false, "<t>", 2},          // unknown kind: name only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Buffered, so the output collects in Buffer, where the test reads it.
        TRecordingWriter w(true);
        w.Depth = 2;
        w.WriteTag("t", static_cast<TXMLTagKind>(c.kind), c.noEnd);
        EXPECT_EQ(w.Buffer, c.out);
        EXPECT_EQ(w.Depth, c.depthAfter);
    }
}

// A negative depth gives no indent instead of failing.
TEST(XMLWriterTest, NewLineHasNoIndentAtOrBelowDepthZero) {
    TRecordingWriter w(true);
    w.Depth = -3;
    w.WriteNewLine();
    w.Depth = 0;
    w.WriteNewLine();
    EXPECT_EQ(w.Buffer, "\r\n\r\n");
}

// An empty value writes nothing at all, not even an empty element, and the depth is back at 1
// afterwards.
TEST(XMLWriterTest, WriteElementSkipsEmptyValues) {
    TRecordingWriter w(true);
    w.Depth = 1;
    w.WriteElement("empty", "");
    EXPECT_EQ(w.Buffer, "");
    w.WriteElement("id", "7");
    EXPECT_EQ(w.Buffer, "\r\n  <id>7</id>");
    EXPECT_EQ(w.Depth, 1);
}

// Unbuffered, each call is one WriteData piece and Buffer stays empty; buffered, nothing goes out
// before Flush.
TEST(XMLWriterTest, BufferingDecidesWhenDataIsWritten) {
    TRecordingWriter direct(false);
    direct.WriteDeclaration();
    direct.WriteText("&");
    EXPECT_EQ(direct.Pieces, (std::vector<std::string>{Declaration, "&amp;"}));
    EXPECT_EQ(direct.Buffer, "");

    TRecordingWriter buffered(true);
    buffered.WriteDeclaration();
    buffered.WriteText("&");
    EXPECT_TRUE(buffered.Pieces.empty());
    buffered.Flush();
    // Flush keeps the buffer: a second flush writes it again.
    buffered.Flush();
    EXPECT_EQ(buffered.Pieces,
              (std::vector<std::string>{Declaration + "&amp;", Declaration + "&amp;"}));
    buffered.Depth = 4;
    // Flush does not empty Buffer, so Reset is what clears it and sets Depth back to 0 before any
    // new document.
    buffered.Reset();
    EXPECT_EQ(buffered.Buffer, "");
    EXPECT_EQ(buffered.Depth, 0);
}

// A stream that reports its destruction and can refuse writes.
class TProbeStream : public TMemoryStream {
public:
    // Points to a flag outside, because the flag must still be read after the stream is gone.
    bool* Destroyed;
    bool Refuse = false;
    explicit TProbeStream(bool* destroyed) : Destroyed(destroyed) {}
    ~TProbeStream() override { *Destroyed = true; }
    int64_t Write(const void* buffer, int64_t count) override {
        if (Refuse) throw EStreamError("Stream write error");
        return TMemoryStream::Write(buffer, count);
    }
};

// A writer made from a reference leaves the stream alive; one given a unique_ptr owns it and
// destroys it with itself.
TEST(XMLWriterTest, StreamWriterDestroysOnlyAnOwnedStream) {
    bool destroyed = false;
    {
        TProbeStream stream(&destroyed);
        {
            TXMLStreamWriter writer(stream, false);
            EXPECT_FALSE(writer.OwnsStream);
            writer.WriteString("abc");
        }
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(stream.AsString(), "abc");
    }
    destroyed = false;
    {
        TXMLStreamWriter writer(std::make_unique<TProbeStream>(&destroyed), false);
        EXPECT_TRUE(writer.OwnsStream);
    }
    EXPECT_TRUE(destroyed);
}

// The EStreamError thrown by the refusing stream is not caught on the way and comes out of
// SaveToStream.
TEST(XMLWriterTest, StreamWriteErrorsPropagateFromSave) {
    bool destroyed = false;
    TProbeStream stream(&destroyed);
    stream.Refuse = true;
    TXMLNode root;
    root.AddNewChild("a", "1");
    EXPECT_THROW(root.SaveToStream(stream), EStreamError);
}

} // namespace

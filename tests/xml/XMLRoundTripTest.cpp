// Write-then-read over random trees: whatever a tree holds, the writer gives text the reader
// takes, and text made of characters a document can hold comes back as it went out.
#include "XmlTestUtil.h"
#include "xml/Strlib.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Pieces chosen to meet the writer's escapes and the reader's traps: markup, references
// written as text, "]]>", line ends, characters of one to four bytes.
const std::vector<std::string> TextPieces = {"a",
                                             "Z",
                                             "7",
                                             " ",
                                             "  ",
                                             "\t",
                                             "\r\n",
                                             "\n",
                                             "<",
                                             ">",
                                             "&",
                                             "'",
                                             "\"",
                                             "]]>",
                                             "&#0;",
                                             "&amp;",
                                             "<!--",
                                             "<![CDATA[",
                                             "?>",
                                             "\xC3\xA9",
                                             "\xCE\xA9",
                                             "\xE2\x82\xAC",
                                             "\xE6\x97\xA5",
                                             "\xF0\x9F\x98\x80",
                                             "\xC2\x80",
                                             "\xEF\xBF\xBD"};
const std::vector<std::string> NameStarts = {"a", "Q", "_", ":", "\xC3\xA9", "\xE6\x97\xA5"};
const std::vector<std::string> NameRest = {"b", "0", "-", ".", "_", "\xC2\xB7"};

class TTreeMaker {
public:
    explicit TTreeMaker(uint32_t seed, bool anyBytes) : Random(seed), AnyBytes(anyBytes) {}

    void Fill(TXMLNode& node, int depth) {
        const int children = depth >= 4 ? 0 : Pick(4);
        for (int i = 0; i < children; ++i) {
            TXMLNode& child = node.AddNewChild(Name());
            // Some elements hold both a value and children, as mixed content reads.
            // Outer whitespace is not kept by the reader.
            if (Pick(3) != 0) child.Value = AnyBytes ? Trim(Text()) : Text();
            Fill(child, depth + 1);
        }
    }

private:
    std::mt19937 Random;
    bool AnyBytes;

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random); }

    std::string Name() {
        std::string name =
            NameStarts[static_cast<size_t>(Pick(static_cast<int>(NameStarts.size())))];
        for (int i = Pick(4); i > 0; --i)
            name += NameRest[static_cast<size_t>(Pick(static_cast<int>(NameRest.size())))];
        return name;
    }

    std::string Text() {
        std::string text;
        for (int i = Pick(8); i > 0; --i) {
            // Any byte at all: NUL, controls, pieces of characters.
            if (AnyBytes && Pick(3) == 0)
                text += static_cast<char>(Pick(256));
            else
                text += TextPieces[static_cast<size_t>(Pick(static_cast<int>(TextPieces.size())))];
        }
        return text;
    }
};

// The same names and the same values, less their outer whitespace.
void ExpectSameTree(const TXMLNode& written, const TXMLNode& read) {
    ASSERT_EQ(read.ChildCount(), written.ChildCount()) << DumpNode(read);
    for (int i = 0; i < written.ChildCount(); ++i) {
        const TXMLNode& w = *written.ChildAt(i);
        const TXMLNode& r = *read.ChildAt(i);
        EXPECT_EQ(r.Name, w.Name);
        EXPECT_EQ(r.Value, Trim(w.Value));
        ExpectSameTree(w, r);
    }
}

} // namespace

TEST(XMLRoundTripTest, TreesOfDocumentTextReadBackAsTheyWereWritten) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        TXMLNode root;
        TTreeMaker(seed, false).Fill(root.AddNewChild("doc"), 0);
        const std::string text = SaveText(root);
        std::unique_ptr<TXMLNode> back;
        ASSERT_NO_THROW(back = ParseText(text)) << text;
        ExpectSameTree(root, *back);
    }
}

// Values holding any bytes (NUL, control characters, broken UTF-8) still give a document the
// reader takes, and what it reads is written again as the same text.
TEST(XMLRoundTripTest, TreesOfAnyBytesGiveDocumentsThatRead) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        TXMLNode root;
        TTreeMaker(seed, true).Fill(root.AddNewChild("doc"), 0);
        const std::string text = SaveText(root);
        std::unique_ptr<TXMLNode> back;
        ASSERT_NO_THROW(back = ParseText(text)) << text;
        EXPECT_EQ(SaveText(*back), text);
    }
}

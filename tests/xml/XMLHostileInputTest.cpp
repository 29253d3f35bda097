/*
 * Feeds the XML reader documents that are built to be deep, huge or broken. It checks that the
 * reader answers with a correct tree or an EVrwError, and neither crashes nor hangs. Repeat and
 * Nested build the inputs, ParseText from the shared test helpers reads them, and Depth measures
 * the tree that comes back. Depth is capped by XMLMaxDepth, and node count by each reader's
 * NodeBudget, which defaults to XMLMaxNodes.
 */
#include <gtest/gtest.h>

#include "XmlTestUtil.h"
#include "common/Errors.h"

#include <functional>

namespace {

std::string Repeat(const std::string& s, size_t n) {
    std::string r;
    // Reserving the space once keeps the megabyte inputs linear to build.
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
}

// Builds depth nested elements around one text; for example, Nested(2) gives "<a><a>x</a></a>".
std::string Nested(int depth) {
    return Repeat("<a>", static_cast<size_t>(depth)) + "x" +
           Repeat("</a>", static_cast<size_t>(depth));
}

// Counts this node plus its deepest chain of children, so a leaf is 1.
int Depth(const TXMLNode& node) {
    int deepest = 0;
    for (const auto& child : node.Children()) deepest = std::max(deepest, Depth(*child));
    return deepest + 1;
}

TEST(XMLHostileInputTest, NestingIsLimited) {
    // Text becomes a value and not a child, so the XMLMaxDepth elements sit below the document
    // root and Depth counts one level more.
    auto root = ParseText(Nested(XMLMaxDepth));
    EXPECT_EQ(Depth(*root), XMLMaxDepth + 1);

    // Both one level past the limit and far past it must give the same message.
    for (int depth : {XMLMaxDepth + 1, 100000}) {
        SCOPED_TRACE(depth);
        try {
            ParseText(Nested(depth));
            FAIL() << "parsed";
        } catch (const EVrwError& e) {
            EXPECT_STREQ(e.what(), "Elements nested too deeply");
        }
    }
    // Unclosed and half-written tags give the same answer before running out of text.
    EXPECT_THROW(ParseText(Repeat("<a>", 1000000)), EVrwError);
    // Each of these tags also starts an attribute, so the error has to come from the depth limit
    // or the end of the text while attributes are being read.
    EXPECT_THROW(ParseText(Repeat("<a b='1'>", 100000)), EVrwError);
}

TEST(XMLHostileInputTest, NodesAreBudgeted) {
    // The budget is set before Parse runs. In the first check, r, 997 a elements, b and the
    // attribute c make 1000 nodes, and they parse with a budget of 1000. Each over case below
    // needs 1001 nodes: r plus 1000 children, processing instructions or attributes.
    const auto parse = [](const std::string& text, int budget) {
        TXMLStringReader reader(text);
        reader.NodeBudget = budget;
        return reader.Parse();
    };
    // The budget counts every node the reader makes: root element, children, attributes.
    EXPECT_EQ(parse("<r>" + Repeat("<a/>", 997) + "<b c='1'/></r>", 1000)->ChildAt(0)->ChildCount(),
              998);
    for (const std::string& over : {"<r>" + Repeat("<a/>", 1000) + "</r>",
                                    "<r>" + Repeat("<?p x?>", 1000) + "</r>",
                                    "<r " + Repeat("a='1' ", 1000) + "/>"}) {
        try {
            parse(over, 1000);
            ADD_FAILURE() << "parsed";
        } catch (const EVrwError& e) {
            EXPECT_STREQ(e.what(), "Document holds too many nodes");
        }
    }
    // Unless asked otherwise, a reader keeps to the kit's budget.
    EXPECT_EQ(TXMLStringReader("<r/>").NodeBudget, XMLMaxNodes);
}

// Each document is about a megabyte of one construct; each must be read in one pass (the
// suite would time out on quadratic work) and give the stated result.
TEST(XMLHostileInputTest, MegabyteDocumentsAreReadInLinearTime) {
    // n is 1048576.
    const size_t n = 1 << 20;
    struct Case {
        const char* what;
        std::string text;
        std::function<void(const TXMLNode&)> check; // empty: must raise EVrwError
    };
    // The comment case ends with " -->", so the run of dashes never forms a "--->". In the
    // processing instruction case, the last '?' joins '>' to close it, so its value keeps n - 1
    // question marks.
    const Case cases[] = {
        {"long text", "<a>" + std::string(n, 'x') + "</a>",
         [&](const TXMLNode& r) { EXPECT_EQ(r.ChildAt(0)->Value.size(), n); }},
        {"long text of brackets", "<a>" + std::string(n, ']') + "</a>",
         [&](const TXMLNode& r) { EXPECT_EQ(r.ChildAt(0)->Value.size(), n); }},
        {"many references", "<a>" + Repeat("&amp;", n / 5) + "</a>",
         [&](const TXMLNode& r) { EXPECT_EQ(r.ChildAt(0)->Value, std::string(n / 5, '&')); }},
        {"long CDATA", "<a><![CDATA[" + std::string(n, ']') + "]]></a>",
         [&](const TXMLNode& r) { EXPECT_EQ(r.ChildAt(0)->Value, std::string(n, ']')); }},
        {"long comment", "<a><!--" + std::string(n, '-') + " --></a>",
         [&](const TXMLNode& r) { EXPECT_EQ(r.ChildAt(0)->ChildCount(), 0); }},
        {"long processing instruction", "<a><?pi " + std::string(n, '?') + "></a>",
         [&](const TXMLNode& r) { EXPECT_EQ(r.ChildAt(0)->ChildAt(0)->Value.size(), n - 1); }},
        {"many children", "<a>" + Repeat("<b>1</b>\r\n", n / 10) + "</a>",
         [&](const TXMLNode& r) {
             // Each "<b>1</b>\r\n" is ten bytes, so n / 10 gives 104857 children.
             EXPECT_EQ(r.ChildAt(0)->ChildCount(), static_cast<int>(n / 10));
         }},
        {"many attributes", "<a" + Repeat(" b='1'", n / 6) + "/>\n",
         [&](const TXMLNode& r) {
             // Each " b='1'" is six bytes; attributes become children, giving n / 6 of them.
             EXPECT_EQ(r.ChildAt(0)->ChildCount(), static_cast<int>(n / 6));
         }},
        {"long attribute value", "<a b='" + std::string(n, 'v') + "'/>\n",
         [&](const TXMLNode& r) { EXPECT_EQ(r.ChildAt(0)->ChildAt(0)->Value.size(), n); }},
        {"long name", "<" + std::string(n, 'n') + "/>\n",
         [&](const TXMLNode& r) { EXPECT_EQ(r.ChildAt(0)->Name.size(), n); }},
        {"long whitespace", std::string(n, ' ') + "<a/>\n",
         [&](const TXMLNode& r) { EXPECT_EQ(r.ChildAt(0)->Name, "a"); }},
        {"unterminated reference", "<a>&" + std::string(n, '#'), nullptr},
        {"unterminated CDATA", "<a><![CDATA[" + std::string(n, ']'), nullptr},
        {"unterminated attribute", "<a b='" + std::string(n, 'v'), nullptr},
        {"unterminated processing instruction", "<a><?pi " + std::string(n, '?'), nullptr},
        {"huge reference number", "<a>&#" + std::string(n, '9') + ";</a>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case with no check must fail, and the else branch accepts only EVrwError.
        if (c.check) {
            auto root = ParseText(c.text);
            c.check(*root);
        } else {
            EXPECT_THROW(ParseText(c.text), EVrwError);
        }
    }
}

// Every cut of a valid document either parses or fails with the reader's error; nothing else
// escapes and nothing hangs.
TEST(XMLHostileInputTest, EveryTruncationFailsCleanly) {
    const std::string doc = "<?xml version=\"1.0\"?>\r\n<?pi data?>\r\n<!-- c -->\r\n"
                            "<world a='1&amp;2'>\r\n  <object>\r\n    <id>1</id>\r\n"
                            "    <name>x&#233;<![CDATA[<y>]]></name>\r\n  </object>\r\n"
                            "  <empty/>\r\n</world>\r\n";
    // The loop runs from the empty text up to and including the whole document.
    for (size_t len = 0; len <= doc.size(); ++len) {
        SCOPED_TRACE(len);
        try {
            auto root = ParseText(doc.substr(0, len));
            // A few cuts near the end may still parse; when one does, its tree must hold the world
            // element.
            EXPECT_NE(root->FindChild("world"), nullptr);
        } catch (const EVrwError&) {
        }
    }
    // The character reference and the CDATA text join the plain text in document order.
    EXPECT_EQ(ParseText(doc)->FindPath("world/object/name")->Value, "x\xC3\xA9<y>");
}

} // namespace

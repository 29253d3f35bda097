// Reads arbitrary bytes as a document. A failure must be one of the reader's own errors; a
// success must give a well-formed tree that survives a write and a second read.
#include "common/Errors.h"
#include "common/Stream.h"
#include "xml/Strlib.h"
#include "xml/Utf8.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

bool IsKnownMessage(const std::string& m) {
    static const char* const exact[] = {
        "Unexpected end of data",
        "XML declaration not terminated with \"?>\"",
        "DocTypeDecl parsing not yet implemented",
        "Missing element",
        "Equals sign missing in attribute",
        "Invalid character \"<\" in attribute value",
        "Tag not terminated properly",
        "End tag missing \">\"",
        "Character data cannot contain \"]]>\"",
        "Comments cannot end in \"--->\"",
        "Processing instruction does not contain valid name",
        "Processing instruction cannot have the reserved name \"xml\"",
        "Unterminated processing instruction",
        "Unrecognized reference",
        "Elements nested too deeply",
    };
    for (const char* e : exact)
        if (m == e) return true;
    return (m.starts_with("Attribute \"") && m.ends_with("\" missing value")) ||
           m.starts_with("No ending tag for ") ||
           (m.starts_with("End tag name \"") &&
            m.find("\" does not match start tag name \"") != std::string::npos) ||
           // The reference text may hold a NUL byte, which cuts what() short.
           m.starts_with("Invalid integer in reference &#") ||
           (m.starts_with("Character reference &#") &&
            m.ends_with(" stands for a character XML does not allow"));
}

// Reads one character at a time, as the reader does over text it does not hold in memory.
class TCharByCharReader : public TXMLStringReader {
public:
    using TXMLStringReader::TXMLStringReader;
    std::string_view Ahead() const override { return {}; }
};

std::unique_ptr<TXMLNode> Parse(const std::string& text, std::string* error) {
    try {
        TXMLStringReader reader(text);
        return reader.Parse();
    } catch (const EVrwError& e) {
        if (typeid(e) != typeid(EVrwError)) Fail(std::string("error of a subclass: ") + e.what());
        if (!IsKnownMessage(e.what())) Fail(std::string("unknown message: ") + e.what());
        *error = e.what();
        return nullptr;
    }
}

// The shape the reader promises: elements hold attributes, processing instructions and
// elements; attributes and processing instructions are leaves; element values are trimmed.
// Returns the depth of the subtree (the node itself counting 1) and whether a character XML
// does not allow (a raw control character, taken as it stands) occurs in any value.
int CheckReadNode(const TXMLNode& node, bool& hasNul) {
    Check(!node.Name.empty(), "a node without a name");
    Check(IsValidUtf8(node.Name) && IsValidUtf8(node.Value), "text read is not UTF-8");
    for (size_t i = 0; i < node.Value.size();) {
        uint32_t code = 0;
        NextUtf8(node.Value, i, code);
        hasNul = hasNul || !IsXmlChar(code);
    }
    if (node.Kind != TXMLNodeKind::Element) {
        Check(node.Kind == TXMLNodeKind::Attribute ||
                  node.Kind == TXMLNodeKind::ProcessingInstruction,
              "unexpected node kind");
        Check(node.ChildCount() == 0, "attribute or instruction with children");
        return 1;
    }
    Check(Trim(node.Value) == node.Value, "element value not trimmed");
    int deepest = 0;
    for (const auto& child : node.Children())
        deepest = std::max(deepest, CheckReadNode(*child, hasNul));
    return deepest + 1;
}

// After a write and a read every node is an element with the same name, the value trimmed,
// and the same children in the same order.
void CheckSame(const TXMLNode& first, const TXMLNode& second) {
    Check(second.Kind == TXMLNodeKind::Element, "second read: not an element");
    Check(second.Name == first.Name, "second read: name differs");
    Check(second.Value == Trim(first.Value), "second read: value differs");
    Check(second.ChildCount() == first.ChildCount(), "second read: child count differs");
    for (int i = 0; i < first.ChildCount(); ++i) CheckSame(*first.ChildAt(i), *second.ChildAt(i));
}

std::string Save(const TXMLNode& root) {
    TMemoryStream stream;
    root.SaveToStream(stream);
    return stream.AsString();
}

// root holds one node as read from arbitrary input.
void CheckRoundTrip(const TXMLNode& root) {
    bool hasNul = false;
    int depth = CheckReadNode(*root.ChildAt(0), hasNul);
    // The writer puts U+FFFD for characters XML cannot hold: such a value comes back changed.
    if (hasNul) return;

    std::string error;
    auto second = Parse(Save(root), &error);
    // Attributes and instructions come back as elements one level below their element, which
    // may pass the nesting limit.
    if (depth > XMLMaxDepth) {
        Check(!second && error == "Elements nested too deeply", "nesting limit not applied");
        return;
    }
    if (!second) Fail("written text does not read back: " + error);
    Check(second->ChildCount() == 1, "second read: not exactly one top-level node");
    CheckSame(*root.ChildAt(0), *second->ChildAt(0));

    // From then on the text is stable.
    std::string again = Save(*second);
    auto third = Parse(again, &error);
    if (!third) Fail("normalised text does not read back: " + error);
    Check(Save(*third) == again, "normalised text changes on a further round trip");
}

// The runs the string reader takes at once give what reading character by character gives.
void CheckSameAsCharByChar(const std::string& text, const TXMLNode* tree, const std::string& error) {
    try {
        TCharByCharReader reader(text);
        const auto other = reader.Parse();
        Check(tree != nullptr, "only the character-by-character read succeeds");
        Check(Save(*other) == Save(*tree), "the character-by-character read gives another tree");
    } catch (const EVrwError& e) {
        Check(tree == nullptr, "only the character-by-character read fails");
        Check(error == e.what(), "the character-by-character read fails otherwise");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto first = Parse(text, &error);
    CheckSameAsCharByChar(text, first.get(), error);
    if (!first) return 0;

    Check(first->Kind == TXMLNodeKind::Document && first->Name.empty() && first->Value.empty(),
          "root is not an empty document node");
    int elements = 0;
    for (const auto& child : first->Children()) {
        Check(child->Kind == TXMLNodeKind::Element ||
                  child->Kind == TXMLNodeKind::ProcessingInstruction,
              "top level holds something other than elements and instructions");
        elements += child->Kind == TXMLNodeKind::Element;
    }
    Check(elements == 1, "not exactly one document element");

    // The writer puts every top-level node on its own line as an element, and the reader
    // keeps only the first element of a document; so each top-level node goes through the
    // round trip in a document of its own.
    while (first->ChildCount() > 0) {
        TXMLNode alone;
        alone.AddChild(first->ExtractChildAt(0));
        CheckRoundTrip(alone);
    }
    return 0;
}

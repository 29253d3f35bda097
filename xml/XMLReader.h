#pragma once
// A recursive-descent reader for the XML subset the kit's documents use: UTF-8 text (older
// 8-bit documents are turned into it first), no document type declarations, no namespaces,
// no entity declarations. It stops at the first fault with EVrwError carrying a fixed English
// message.
#include "xml/xml.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Elements may nest this deep; one more raises "Elements nested too deeply". The reader
// recurses once per level, so damaged input must not be able to exhaust the stack.
constexpr int XMLMaxDepth = 256;
// A document may hold this many nodes (elements, attributes, processing instructions); one more
// raises "Document holds too many nodes" (TXMLReader::NodeBudget). A node costs some 40 times its text, so without a
// budget a few hundred KB of packed "<a/>" would take gigabytes. A world of 10,000 items holds
// about 400,000.
constexpr int XMLMaxNodes = 1000000;

// A document's text in UTF-8, whatever it was stored in: UTF-8 when the text is valid UTF-8
// and its declaration names UTF-8 or no encoding (a byte order mark is dropped); otherwise
// the 8-bit text of older documents, Latin-1 with Windows-1252's characters in 128..159.
struct TDocumentText {
    std::string Text;
    // The declaration (or a byte order mark) said UTF-8: references mean Unicode throughout.
    bool DeclaredUtf8 = false;
};
TDocumentText DecodeDocumentText(std::string bytes);

// A saved reading position, for the one-step look-ahead at "<".
class TXMLReaderState {
public:
    virtual ~TXMLReaderState() = default;
};

// The grammar over four character primitives; a subclass supplies the text.
class TXMLReader {
public:
    // The current character; 0 once the text is used up.
    char Current = 0;

    virtual ~TXMLReader() = default;
    // True when Current is the last character of the text, or the text is used up.
    virtual bool AtEnd() const = 0;
    virtual void FreeState(std::unique_ptr<TXMLReaderState> state);
    virtual void NextChar() = 0;
    virtual void RestoreState(const TXMLReaderState& state) = 0;
    virtual std::unique_ptr<TXMLReaderState> SaveState() = 0;
    // The text from Current on, where the reader holds it in memory (empty where it does
    // not): names, character data and literals are then taken in runs instead of one
    // character at a time, with the same outcome.
    virtual std::string_view Ahead() const { return {}; }
    // NextChar count times; only for count less than Ahead().size().
    virtual void Skip(size_t count);

    // The most nodes this reader makes for one document; a caller may ask for fewer.
    int NodeBudget = XMLMaxNodes;
    // A document that does not declare UTF-8: references to 128..159 stand for Windows-1252's
    // characters, as the older kit wrote them.
    bool Legacy = false;

    // Reads the whole document and returns its root: a Document node with an empty name
    // whose children are the document element and the processing instructions around it.
    // One reader serves one parse.
    std::unique_ptr<TXMLNode> Parse();

private:
    int FDepth = 0;
    int FNodes = 0;

    // Counts one more node against the budget.
    void CountNode();

    void Advance();
    bool MatchLiteral(std::string_view text);
    bool SkipWhitespace();
    bool ReadName(std::string& name);

    void ParseXMLDecl();
    bool ParseMisc(TXMLNode& parent);
    bool ParseElement(TXMLNode& parent);
    void ParseElementBody(TXMLNode& node);
    bool ParseAttribute(TXMLNode& node);
    std::string ParseAttValue(const std::string& element);
    void ParseContent(TXMLNode& node);
    bool ParseCharData(TXMLNode& node);
    bool ParseCDATA(TXMLNode& node);
    bool ParseComment();
    bool ParsePI(TXMLNode& parent);
    bool ParseEndTag(TXMLNode& node);
    std::string ParseReference(const std::string& element);
};

class TXMLStringReader : public TXMLReader {
public:
    // The document text, in UTF-8 (DecodeDocumentText).
    const std::string Data;
    // 1-based index of the next character to read.
    size_t Position = 1;

    explicit TXMLStringReader(std::string data)
        : TXMLStringReader(DecodeDocumentText(std::move(data))) {}
    explicit TXMLStringReader(TDocumentText text) : Data(std::move(text.Text)) {
        Legacy = !text.DeclaredUtf8;
    }

    bool AtEnd() const override { return Position > Data.size(); }
    void NextChar() override;
    void RestoreState(const TXMLReaderState& state) override;
    std::unique_ptr<TXMLReaderState> SaveState() override;
    std::string_view Ahead() const override;
    void Skip(size_t count) override;
};

class TXMLStringReaderState : public TXMLReaderState {
public:
    size_t Position;
    char Current;

    TXMLStringReaderState(size_t position, char current) : Position(position), Current(current) {}
};

#pragma once
// Writers that turn a node tree into XML text: elements only, one node per line, indented by
// two spaces per level, lines separated by CR LF.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TStream;
class TXMLNode;

enum class TXMLTagKind : int {
    OpenTag = 0,
    CloseTag = 1,
    EmptyTag = 2,
    InlineCloseTag = 3,
};

class TXMLWriter {
public:
    // true: output collects in Buffer until Flush; false: every piece goes to WriteData.
    bool Buffered;
    std::string Buffer;
    int32_t Depth = 0;

    explicit TXMLWriter(bool buffered) : Buffered(buffered) {}
    virtual ~TXMLWriter() = default;
    TXMLWriter(const TXMLWriter&) = delete;
    TXMLWriter& operator=(const TXMLWriter&) = delete;

    // The only output primitive.
    virtual void WriteData(const char* data, size_t count) = 0;
    // Passes the whole Buffer to WriteData when buffered; the buffer is kept.
    virtual void Flush();
    // Empties Buffer and sets Depth to 0.
    virtual void Reset();
    virtual void WriteString(std::string_view s);

    // Writes the UTF-8 text s with < > ' " & and CR as references. A byte that is no part
    // of a UTF-8 character is taken as 8-bit text (Latin-1, Windows-1252 in 128..159), and
    // characters XML cannot hold at all (NUL, other controls) become U+FFFD.
    void WriteText(std::string_view s);
    // CR LF and two spaces per level of Depth.
    void WriteNewLine();
    void WriteDeclaration();
    // OpenTag starts a new line and goes one level deeper; CloseTag goes one level up and
    // starts a new line; EmptyTag starts a new line; InlineCloseTag goes one level up on the
    // same line. The name is written as it is; one the reader could not read raises
    // EInvalidOperation. Unless noEnd, the tag is finished too.
    void WriteTag(std::string_view name, TXMLTagKind kind, bool noEnd = false);
    void WriteTagEnd(TXMLTagKind kind);
    // One line: start tag, escaped value, end tag. An empty value writes nothing.
    void WriteElement(std::string_view name, std::string_view value);
};

// Writes to a stream at its position. The owning constructor destroys the stream with the
// writer.
class TXMLStreamWriter : public TXMLWriter {
public:
    TStream* Stream;
    const bool OwnsStream;

    TXMLStreamWriter(TStream& stream, bool buffered);
    TXMLStreamWriter(std::unique_ptr<TStream> stream, bool buffered);
    ~TXMLStreamWriter() override;

    void WriteData(const char* data, size_t count) override;

private:
    std::unique_ptr<TStream> FOwnedStream;
};

// Writes node and its subtree at the writer's depth, as SaveToStream writes each child.
void WriteNode(TXMLWriter& writer, const TXMLNode& node);

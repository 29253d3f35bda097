#include "xml/XMLWriter.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "xml/Strlib.h"
#include "xml/Utf8.h"

namespace {

// A name cannot be escaped: one the reader would not take back is refused here rather than
// written into a document that no longer reads.
void CheckName(std::string_view name) {
    bool ok = !name.empty() && IsXmlNameStart(name[0]) && IsValidUtf8(name);
    for (char c : name) ok = ok && IsXmlNameChar(c);
    if (!ok) throw EInvalidOperation("Cannot write an element named \"" + std::string(name) + "\"");
}

} // namespace

void TXMLWriter::Flush() {
    if (Buffered) WriteData(Buffer.data(), Buffer.size());
}

void TXMLWriter::Reset() {
    Buffer.clear();
    Depth = 0;
}

void TXMLWriter::WriteString(std::string_view s) {
    if (Buffered)
        Buffer.append(s);
    else
        WriteData(s.data(), s.size());
}

void TXMLWriter::WriteText(std::string_view s) {
    // Most text is plain ASCII with nothing to escape: written as it is.
    bool plain = true;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x80 || c == '<' || c == '>' || c == '\'' || c == '"' || c == '&') {
            plain = false;
            break;
        }
    }
    if (plain) {
        WriteString(s);
        return;
    }
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        uint32_t code = 0;
        // A byte that starts no UTF-8 character is one of 8-bit text: its character is kept.
        if (!NextUtf8(s, i, code)) code = Windows1252Char(static_cast<uint8_t>(s[start]));
        switch (code) {
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '\'':
            out += "&apos;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        case '&':
            out += "&amp;";
            continue;
        case '\r':
            // A reader that follows XML turns a line end it reads into LF; a reference
            // survives.
            out += "&#13;";
            continue;
        default:
            break;
        }
        // NUL and the other control characters have no form in XML, not even a reference.
        AppendUtf8(out, IsXmlChar(code) ? code : ReplacementCharacter);
    }
    WriteString(out);
}

void TXMLWriter::WriteNewLine() {
    static constexpr char Spaces[] = "\r\n                                                  ";
    const size_t indent = Depth > 0 ? 2 * static_cast<size_t>(Depth) : 0;
    if (indent + 2 < sizeof Spaces) {
        WriteString(std::string_view(Spaces, indent + 2));
        return;
    }
    std::string line = "\r\n";
    line.append(indent, ' ');
    WriteString(line);
}

void TXMLWriter::WriteDeclaration() {
    WriteString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

void TXMLWriter::WriteTag(std::string_view name, TXMLTagKind kind, bool noEnd) {
    std::string_view start = "<";
    switch (kind) {
    case TXMLTagKind::OpenTag:
        WriteNewLine();
        ++Depth;
        break;
    case TXMLTagKind::CloseTag:
        start = "</";
        --Depth;
        WriteNewLine();
        break;
    case TXMLTagKind::EmptyTag:
        WriteNewLine();
        break;
    case TXMLTagKind::InlineCloseTag:
        start = "</";
        --Depth;
        break;
    default:
        break;
    }
    CheckName(name);
    WriteString(start);
    WriteString(name);
    if (!noEnd) WriteTagEnd(kind);
}

void TXMLWriter::WriteTagEnd(TXMLTagKind kind) {
    WriteString(kind == TXMLTagKind::EmptyTag ? "/>" : ">");
}

void TXMLWriter::WriteElement(std::string_view name, std::string_view value) {
    if (value.empty()) return;
    WriteTag(name, TXMLTagKind::OpenTag);
    WriteText(value);
    WriteTag(name, TXMLTagKind::InlineCloseTag);
}

TXMLStreamWriter::TXMLStreamWriter(TStream& stream, bool buffered)
    : TXMLWriter(buffered), Stream(&stream), OwnsStream(false) {}

TXMLStreamWriter::TXMLStreamWriter(std::unique_ptr<TStream> stream, bool buffered)
    : TXMLWriter(buffered), Stream(stream.get()), OwnsStream(true),
      FOwnedStream(std::move(stream)) {
    if (!Stream) throw EInvalidOperation("Cannot create a writer without a stream");
}

TXMLStreamWriter::~TXMLStreamWriter() = default;

void TXMLStreamWriter::WriteData(const char* data, size_t count) {
    Stream->WriteBuffer(data, static_cast<int64_t>(count));
}

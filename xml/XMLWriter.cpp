#include "xml/XMLWriter.h"

#include "common/Errors.h"
#include "common/Stream.h"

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
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 128) {
            out += "&#" + std::to_string(byte) + ";";
            continue;
        }
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
            break;
        }
    }
    WriteString(out);
}

void TXMLWriter::WriteNewLine() {
    std::string line = "\r\n";
    if (Depth > 0) line.append(2 * static_cast<size_t>(Depth), ' ');
    WriteText(line);
}

void TXMLWriter::WriteDeclaration() {
    WriteString("<?xml version=\"1.0\"?>");
}

void TXMLWriter::WriteTag(std::string_view name, TXMLTagKind kind, bool noEnd) {
    std::string tag = "<";
    switch (kind) {
    case TXMLTagKind::OpenTag:
        WriteNewLine();
        ++Depth;
        break;
    case TXMLTagKind::CloseTag:
        tag += "/";
        --Depth;
        WriteNewLine();
        break;
    case TXMLTagKind::EmptyTag:
        WriteNewLine();
        break;
    case TXMLTagKind::InlineCloseTag:
        tag += "/";
        --Depth;
        break;
    default:
        break;
    }
    tag.append(name);
    WriteString(tag);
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

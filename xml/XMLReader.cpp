#include "xml/XMLReader.h"

#include "common/Errors.h"
#include "xml/Strlib.h"
#include "xml/Utf8.h"

namespace {

[[noreturn]] void Raise(const std::string& message) {
    throw EVrwError(message);
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The encoding the declaration at the start of the text names, in lower case; "" for none.
std::string DeclaredEncoding(std::string_view text) {
    if (!text.starts_with("<?xml")) return {};
    const std::string_view decl = text.substr(0, text.find("?>"));
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    at += 8;
    while (at < decl.size() && IsXmlWhitespace(decl[at])) ++at;
    if (at >= decl.size() || decl[at] != '=') return {};
    ++at;
    while (at < decl.size() && IsXmlWhitespace(decl[at])) ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return {};
    const size_t end = decl.find(decl[at], at + 1);
    if (end == std::string_view::npos) return {};
    return LowerCase(decl.substr(at + 1, end - at - 1));
}

} // namespace

TDocumentText DecodeDocumentText(std::string bytes) {
    TDocumentText d;
    const bool mark = bytes.starts_with("\xEF\xBB\xBF");
    if (mark) bytes.erase(0, 3);
    const std::string encoding = DeclaredEncoding(bytes);
    d.DeclaredUtf8 = mark || encoding == "utf-8" || encoding == "utf8";
    // Text that names another encoding, or is no UTF-8 at all, is the 8-bit text older
    // documents hold.
    if ((d.DeclaredUtf8 || encoding.empty()) && IsValidUtf8(bytes))
        d.Text = std::move(bytes);
    else
        d.Text = Latin1ToUtf8(bytes);
    return d;
}

void TXMLReader::FreeState(std::unique_ptr<TXMLReaderState> state) {
    state.reset();
}

void TXMLReader::Skip(size_t count) {
    for (size_t i = 0; i < count; ++i) NextChar();
}

std::unique_ptr<TXMLNode> TXMLReader::Parse() {
    Advance();
    auto root = std::make_unique<TXMLNode>();
    ParseXMLDecl();
    while (ParseMisc(*root)) continue;
    if (MatchLiteral("<!DOCTYPE")) Raise("DocTypeDecl parsing not yet implemented");
    while (ParseMisc(*root)) continue;
    if (!ParseElement(*root)) Raise("Missing element");
    while (ParseMisc(*root)) continue;
    // Whatever follows is not examined.
    return root;
}

void TXMLReader::CountNode() {
    if (++FNodes > NodeBudget) Raise("Document holds too many nodes");
}

void TXMLReader::Advance() {
    if (AtEnd()) Raise("Unexpected end of data");
    NextChar();
}

// A literal also counts as matched when the text runs out right after a matching character,
// so a text cut inside a keyword ("<!-") is taken for the keyword; what follows then fails or
// is accepted exactly as for the complete keyword at the end of the text.
bool TXMLReader::MatchLiteral(std::string_view text) {
    // Most calls fail on the first character; they need no saved state.
    if (text.empty() || Current != text[0]) return false;
    // With more text ahead than the literal, the end of the text plays no part.
    if (const std::string_view ahead = Ahead(); ahead.size() > text.size()) {
        if (!ahead.starts_with(text)) return false;
        Skip(text.size());
        return true;
    }
    auto state = SaveState();
    bool matched = true;
    for (char c : text) {
        if (Current != c) {
            matched = false;
            break;
        }
        NextChar();
        if (AtEnd()) break;
    }
    if (!matched) RestoreState(*state);
    FreeState(std::move(state));
    return matched;
}

bool TXMLReader::SkipWhitespace() {
    bool skipped = false;
    while (IsXmlWhitespace(Current)) {
        NextChar();
        skipped = true;
        if (AtEnd()) break;
    }
    return skipped;
}

bool TXMLReader::ReadName(std::string& name) {
    name.clear();
    if (!IsXmlNameStart(Current)) return false;
    // A name that ends before the last character of the text is taken whole.
    const std::string_view ahead = Ahead();
    size_t length = ahead.empty() ? 0 : 1;
    while (length < ahead.size() && IsXmlNameChar(ahead[length])) ++length;
    if (length > 0 && length < ahead.size()) {
        name.assign(ahead.substr(0, length));
        Skip(length);
        return true;
    }
    do {
        name += Current;
        Advance();
    } while (IsXmlNameChar(Current));
    return true;
}

// Version, encoding and standalone are read like attributes and dropped unchecked. Parse
// calls this right after taking the first character, so only a declaration at the very start
// of the text is one; anywhere else "<?xml" is a processing instruction with a reserved name.
void TXMLReader::ParseXMLDecl() {
    if (!MatchLiteral("<?xml")) return;
    TXMLNode scratch({}, {}, TXMLNodeKind::XMLDeclaration);
    do SkipWhitespace();
    while (ParseAttribute(scratch));
    SkipWhitespace();
    if (!MatchLiteral("?>")) Raise("XML declaration not terminated with \"?>\"");
}

bool TXMLReader::ParseMisc(TXMLNode& parent) {
    return SkipWhitespace() || ParseComment() || ParsePI(parent);
}

bool TXMLReader::ParseElement(TXMLNode& parent) {
    if (Current != '<') return false;
    std::string name;
    if (const std::string_view ahead = Ahead(); ahead.size() >= 2) {
        if (!IsXmlNameStart(ahead[1])) return false;
        Advance();
        ReadName(name);
    } else {
        // "</", "<!" and "<?" are not elements: look one name ahead and go back.
        auto state = SaveState();
        Advance();
        bool named = ReadName(name);
        if (!named) RestoreState(*state);
        FreeState(std::move(state));
        if (!named) return false;
    }
    if (FDepth >= XMLMaxDepth) Raise("Elements nested too deeply");
    CountNode();

    auto owned = std::make_unique<TXMLNode>(std::move(name), std::string(), TXMLNodeKind::Element);
    TXMLNode* node = owned.get();
    parent.AddChild(std::move(owned));
    ++FDepth;
    try {
        ParseElementBody(*node);
    } catch (...) {
        // Each level takes only its own element out, so a fault deep inside removes every
        // unfinished element exactly once on its way up.
        --FDepth;
        parent.DeleteChild(node);
        throw;
    }
    --FDepth;
    return true;
}

void TXMLReader::ParseElementBody(TXMLNode& node) {
    // No whitespace is required between attributes.
    do SkipWhitespace();
    while (ParseAttribute(node));

    if (Current == '/') {
        Advance();
        if (Current != '>') Raise("Tag not terminated properly");
        Advance();
        return;
    }
    if (Current != '>') Raise("Tag not terminated properly");
    Advance();
    ParseContent(node);
    // Most values have no whitespace around them and stay as they are.
    const std::string_view value = node.Value;
    size_t first = 0, end = value.size();
    while (first < end && IsXmlWhitespace(value[first])) ++first;
    while (end > first && IsXmlWhitespace(value[end - 1])) --end;
    if (first > 0 || end < value.size()) node.Value = std::string(value.substr(first, end - first));
    if (!ParseEndTag(node)) Raise("No ending tag for " + node.Name);
}

bool TXMLReader::ParseAttribute(TXMLNode& node) {
    std::string name;
    if (!ReadName(name)) return false;
    SkipWhitespace();
    char taken = Current;
    Advance();
    SkipWhitespace();
    if (taken != '=') Raise("Equals sign missing in attribute");
    if (Current != '"' && Current != '\'') Raise("Attribute " + Quoted(name) + " missing value");
    std::string value = ParseAttValue(node.Name);
    // Attributes become children so that lookups treat them like child elements; repeated
    // names are all kept.
    CountNode();
    node.AddChild(
        std::make_unique<TXMLNode>(std::move(name), std::move(value), TXMLNodeKind::Attribute));
    return true;
}

std::string TXMLReader::ParseAttValue(const std::string& element) {
    const char quote = Current;
    Advance();
    std::string value;
    while (Current != quote) {
        if (Current == '<') Raise("Invalid character " + Quoted("<") + " in attribute value");
        if (Current == '&') {
            // ParseReference leaves Current on the character after the ";".
            value += ParseReference(element);
            continue;
        }
        value += Current;
        Advance();
    }
    Advance();
    return value;
}

void TXMLReader::ParseContent(TXMLNode& node) {
    for (;;) {
        // The two most common tags need no trying of the others: an element begins with a
        // name, and "</" ends the content. Near the end of the text a cut literal counts as
        // matched (see MatchLiteral), so there the others are tried in order.
        if (const std::string_view ahead = Ahead();
            Current == '<' && ahead.size() > std::string_view("<![CDATA[").size()) {
            if (ahead[1] == '/') break;
            if (IsXmlNameStart(ahead[1]) && ParseElement(node)) continue;
        }
        if (ParseCDATA(node) || ParsePI(node) || ParseComment() || ParseElement(node) ||
            ParseCharData(node))
            continue;
        if (Current != '&') break;
        node.Value += ParseReference(node.Name);
    }
}

bool TXMLReader::ParseCharData(TXMLNode& node) {
    // Appended in place so that long texts grow in amortised steps; only this run's own
    // characters are checked for "]]>".
    const size_t start = node.Value.size();
    std::string& value = node.Value;
    // A run that ends before the text does is taken whole.
    if (const std::string_view ahead = Ahead(); !ahead.empty()) {
        const size_t length = ahead.find_first_of(std::string_view("\0&<", 3));
        if (length != std::string_view::npos) {
            const std::string_view run = ahead.substr(0, length);
            if (run.find("]]>") != std::string_view::npos)
                Raise("Character data cannot contain \"]]>\"");
            value.append(run);
            Skip(length);
            return length > 0;
        }
    }
    while (Current != 0 && Current != '&' && Current != '<') {
        value += Current;
        if (Current == '>' && value.size() - start >= 3 && value[value.size() - 2] == ']' &&
            value[value.size() - 3] == ']')
            Raise("Character data cannot contain \"]]>\"");
        NextChar();
    }
    return value.size() > start;
}

bool TXMLReader::ParseCDATA(TXMLNode& node) {
    if (!MatchLiteral("<![CDATA[")) return false;
    std::string text;
    for (;;) {
        text += Current;
        Advance();
        if (text.ends_with("]]>")) break;
    }
    text.resize(text.size() - 3);
    node.Value += text;
    return true;
}

// An unterminated comment at the end of the text is accepted. The comment leaves no node, so
// only its last four characters are kept.
bool TXMLReader::ParseComment() {
    if (!MatchLiteral("<!--")) return false;
    std::string tail(4, '\0');
    for (;;) {
        tail.erase(0, 1);
        tail += Current;
        bool closed = tail.ends_with("-->");
        if (closed || AtEnd()) {
            NextChar();
            break;
        }
        NextChar();
    }
    if (tail == "--->") Raise("Comments cannot end in \"--->\"");
    return true;
}

bool TXMLReader::ParsePI(TXMLNode& parent) {
    if (!MatchLiteral("<?")) return false;
    std::string name;
    if (!ReadName(name)) Raise("Processing instruction does not contain valid name");
    if (name == "xml") Raise("Processing instruction cannot have the reserved name \"xml\"");
    SkipWhitespace();
    std::string text;
    for (;;) {
        text += Current;
        if (text.ends_with("?>")) {
            NextChar();
            break;
        }
        if (AtEnd()) Raise("Unterminated processing instruction");
        NextChar();
    }
    text.resize(text.size() - 2);
    CountNode();
    parent.AddChild(std::make_unique<TXMLNode>(std::move(name), std::move(text),
                                               TXMLNodeKind::ProcessingInstruction));
    return true;
}

bool TXMLReader::ParseEndTag(TXMLNode& node) {
    // The matching end tag, ended before the text is, is passed over whole.
    if (const std::string_view ahead = Ahead(); ahead.size() > node.Name.size() + 3 &&
                                                 ahead.starts_with("</") &&
                                                 ahead.substr(2).starts_with(node.Name) &&
                                                 !IsXmlNameChar(ahead[node.Name.size() + 2])) {
        Skip(node.Name.size() + 2);
        SkipWhitespace();
        if (Current != '>') Raise("End tag missing \">\"");
        NextChar();
        return true;
    }
    std::string name;
    if (!MatchLiteral("</") || !ReadName(name)) return false;
    if (name != node.Name)
        Raise("End tag name " + Quoted(name) + " does not match start tag name " +
              Quoted(node.Name));
    SkipWhitespace();
    if (Current != '>') Raise("End tag missing \">\"");
    // The end tag may be the last thing in the text.
    NextChar();
    return true;
}

// A character reference gives the character with that number, in UTF-8; one XML does not
// allow (NUL and the other control characters, surrogates, beyond U+10FFFF) is refused, since
// no writer could put it back. Entity references give their one character.
std::string TXMLReader::ParseReference(const std::string& element) {
    Advance();
    std::string t;
    while (Current != ';') {
        t += Current;
        Advance();
    }
    std::string result;
    if (t.starts_with("#")) {
        int32_t number = 0;
        // "#x" takes bare hexadecimal digits; after a plain "#" the integer forms apply,
        // which include the prefixes "$", "x", "X", "0x" and "0X".
        bool ok = t.starts_with("#x") ? TryStrToInt("$" + t.substr(2), number)
                                      : TryStrToInt(std::string_view(t).substr(1), number);
        if (!ok) Raise("Invalid integer in reference &" + t + ";");
        if (number < 0 || !IsXmlChar(static_cast<uint32_t>(number)))
            Raise("Character reference &" + t + "; in element " + Quoted(element) +
                  " stands for a character XML does not allow");
        auto code = static_cast<uint32_t>(number);
        // The older kit wrote each byte of its 8-bit text as a reference, and drew 128..159
        // as Windows-1252's characters.
        if (Legacy && code >= 128 && code < 160) code = Windows1252Char(static_cast<uint8_t>(code));
        AppendUtf8(result, code);
    } else if (t == "amp") {
        result = "&";
    } else if (t == "lt") {
        result = "<";
    } else if (t == "gt") {
        result = ">";
    } else if (t == "quot") {
        result = "\"";
    } else if (t == "apos") {
        result = "'";
    } else {
        Raise("Unrecognized reference");
    }
    Advance();
    return result;
}

void TXMLStringReader::NextChar() {
    if (Position > Data.size()) {
        Current = 0;
        return;
    }
    Current = Data[Position - 1];
    ++Position;
}

void TXMLStringReader::RestoreState(const TXMLReaderState& state) {
    const auto& s = static_cast<const TXMLStringReaderState&>(state);
    Position = s.Position;
    Current = s.Current;
}

std::string_view TXMLStringReader::Ahead() const {
    // Current is Data[Position - 2] until the text is used up; then Position stays and
    // Current is 0.
    if (Position < 2 || Position - 2 >= Data.size() || Data[Position - 2] != Current) return {};
    return std::string_view(Data).substr(Position - 2);
}

void TXMLStringReader::Skip(size_t count) {
    if (count == 0) return;
    Position += count;
    Current = Data[Position - 2];
}

std::unique_ptr<TXMLReaderState> TXMLStringReader::SaveState() {
    return std::make_unique<TXMLStringReaderState>(Position, Current);
}

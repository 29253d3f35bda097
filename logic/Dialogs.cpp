/*
 * Reads dialogs from XML into TDialog, writes them back, and answers questions about topics at run
 * time: lookup by id, which topics a TDialogState leaves switched on, and "dialog.topic"
 * references. Reading never stops on a bad value: the default is kept and a problem line naming
 * the element's path is added. The second half measures and wraps text with a glyph advance
 * supplied by the caller. WrapText splits at line breaks, WrapParagraph fills lines word by word,
 * FittingPrefix cuts words too wide for a line, and FitText shortens a text with "...".
 */
#include "logic/Dialogs.h"

#include "common/Errors.h"
#include "xml/Strlib.h"
#include "xml/Utf8.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <algorithm>
#include <set>

namespace {

const char* TrueFalse(bool v) {
    return v ? "true" : "false";
}

// One topic element into topic; what does not convert keeps its default and is named.
void ReadTopic(const TXMLNode& node, const std::string& path, TDialogTopic& topic,
               std::vector<std::string>& problems) {
    // Problems read like: dialog/topics/topic[2]/id "x" is not a topic number: no action can name
    // the topic.
    auto problem = [&](const std::string& element, const std::string& text,
                       const std::string& what) {
        problems.push_back(path + "/" + element + " \"" + text + "\" " + what);
    };
    topic.Line = node.ChildValue("line");
    topic.Answer = node.ChildValue("answer");
    topic.Sound = node.ChildValue("sound");
    if (const TXMLNode* id = node.FindChild("id")) {
        int32_t value = 0;
        // Ids must be positive, because 0 means no id: FindTopic and TopicOn both treat ids of 0
        // or less as unreachable.
        if (TryStrToInt(id->Value, value) && value > 0)
            topic.Id = value;
        else
            problem("id", id->Value, "is not a topic number: no action can name the topic");
    } else {
        problems.push_back(path + "/id is missing: no action can name the topic");
    }
    if (const TXMLNode* event = node.FindChild("event")) {
        int32_t value = 0;
        // Unlike ids, event 0 is accepted.
        if (TryStrToInt(event->Value, value) && value >= 0)
            topic.Event = value;
        else
            problem("event", event->Value, "is not an event number: no event runs");
    }
    // Only the exact lowercase words count. Anything else, such as "yes", leaves the current value
    // and the problem names it.
    auto flag = [&](const char* element, bool& value) {
        const TXMLNode* node2 = node.FindChild(element);
        if (!node2) return;
        if (node2->Value == "true")
            value = true;
        else if (node2->Value == "false")
            value = false;
        else
            problem(element, node2->Value,
                    std::string("is neither \"true\" nor \"false\": taken as \"") +
                        TrueFalse(value) + "\"");
    };
    flag("on", topic.OnAtStart);
    flag("once", topic.Once);
}

} // namespace

TDialog ReadDialog(const TXMLNode& dialog, std::vector<std::string>& problems) {
    TDialog d;
    if (const TXMLNode* id = dialog.FindChild("id")) {
        if (!TryStrToInt(id->Value, d.Number))
            problems.push_back("dialog/id \"" + id->Value + "\" is not a dialog number");
    }
    d.Name = dialog.ChildValue("name");
    d.Opening = dialog.ChildValue("opening");
    const TXMLNode* topics = dialog.FindChild("topics");
    // A dialog without a topics element has an empty topic list.
    if (!topics) return d;
    std::set<int32_t> ids;
    int index = 0;
    for (const auto& child : topics->Children()) {
        // Other children are skipped and not counted, so the 1-based [n] in problem paths counts
        // topic elements only.
        if (child->Name != "topic") continue;
        const std::string path = "dialog/topics/topic[" + IntToStr(++index) + "]";
        TDialogTopic topic;
        ReadTopic(*child, path, topic, problems);
        // A repeated id is set to 0. The topic stays in the list and can still be shown through
        // OnAtStart, but FindTopic cannot reach it.
        if (topic.Id > 0 && !ids.insert(topic.Id).second) {
            problems.push_back(path + "/id \"" + IntToStr(topic.Id) +
                               "\" is the id of an earlier topic: actions reach only the first");
            topic.Id = 0;
        }
        d.Topics.push_back(std::move(topic));
    }
    return d;
}

TDialog ParseDialog(std::string_view text, std::vector<std::string>& problems) {
    const std::unique_ptr<TXMLNode> root = TXMLStringReader(std::string(text)).Parse();
    const TXMLNode* dialog = root->FindChild("dialog");
    if (!dialog) throw EVrwError("The document has no element \"dialog\".");
    return ReadDialog(*dialog, problems);
}

// Every field is written, including ids zeroed as duplicates. Those are written as "0", which
// ReadDialog reports as a problem when read back.
std::unique_ptr<TXMLNode> DialogElement(const TDialog& dialog) {
    auto d = std::make_unique<TXMLNode>("dialog");
    d->AddNewChild("id", IntToStr(dialog.Number));
    d->AddNewChild("name", dialog.Name);
    d->AddNewChild("opening", dialog.Opening);
    TXMLNode& topics = d->AddNewChild("topics");
    for (const TDialogTopic& t : dialog.Topics) {
        TXMLNode& topic = topics.AddNewChild("topic");
        topic.AddNewChild("id", IntToStr(t.Id));
        topic.AddNewChild("line", t.Line);
        topic.AddNewChild("answer", t.Answer);
        topic.AddNewChild("sound", t.Sound);
        topic.AddNewChild("event", IntToStr(t.Event));
        topic.AddNewChild("on", TrueFalse(t.OnAtStart));
        topic.AddNewChild("once", TrueFalse(t.Once));
    }
    return d;
}

// An empty dialog gives 1; ids 2 and 7 give 8. Gaps are never reused.
int32_t NextTopicId(const TDialog& dialog) {
    int32_t largest = 0;
    for (const TDialogTopic& t : dialog.Topics) largest = std::max(largest, t.Id);
    return largest + 1;
}

const TDialogTopic* FindTopic(const TDialog& dialog, int32_t id) {
    if (id <= 0) return nullptr;
    // The first match is returned, which is the topic that keeps an id under the duplicate rule in
    // ReadDialog.
    for (const TDialogTopic& t : dialog.Topics)
        if (t.Id == id) return &t;
    return nullptr;
}

bool ParseTopicRef(std::string_view text, TTopicRef& ref) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) return false;
    // Digits only, so signs and spaces fail before TryStrToInt is called. "3.12" gives dialog 3,
    // topic 12. "3.", ".4", "0.2" and "3.1.2" are refused, and ref is left unchanged.
    auto number = [](std::string_view part, int32_t& value) {
        if (part.empty() ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        return TryStrToInt(part, value) && value > 0;
    };
    TTopicRef parsed;
    if (!number(text.substr(0, dot), parsed.Dialog) || !number(text.substr(dot + 1), parsed.Topic))
        return false;
    ref = parsed;
    return true;
}

std::string TopicRefText(const TTopicRef& ref) {
    return IntToStr(ref.Dialog) + "." + IntToStr(ref.Topic);
}

int32_t SubjectFor(const TDialogState& state, int32_t item, int32_t asked) {
    const auto set = state.Subjects.find(item);
    // An entry for the item in Subjects overrides the subject that was asked.
    return set != state.Subjects.end() ? set->second : asked;
}

bool TopicOn(const TDialogState& state, int32_t dialog, const TDialogTopic& topic) {
    // Topics without a valid id cannot be switched by state and keep their starting value.
    if (topic.Id <= 0) return topic.OnAtStart;
    const auto changed = state.Topics.find({dialog, topic.Id});
    return changed != state.Topics.end() ? changed->second : topic.OnAtStart;
}

void SetTopicOn(TDialogState& state, const TTopicRef& ref, bool on) {
    state.Topics[ref] = on;
}

std::vector<const TDialogTopic*> TopicsShown(const TDialog& dialog, const TDialogState& state) {
    std::vector<const TDialogTopic*> shown;
    for (const TDialogTopic& t : dialog.Topics)
        if (TopicOn(state, dialog.Number, t)) shown.push_back(&t);
    return shown;
}

namespace {

// The end of the character that starts at byte i: its lead byte and the UTF-8 continuation
// bytes after it, three at most, so that stray continuation bytes count as characters of their
// own and a cut is never far apart from where it should be.
size_t CharacterEnd(std::string_view text, size_t i) {
    // For example, a two-byte "é" ends at i + 2, and a stray 0x80 byte ends at i + 1.
    size_t end = i + 1;
    while (end < text.size() && end - i < 4 &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end;
}

// The length of the longest start of text made of whole characters and at most width wide;
// with atLeastOne, one character even when it is wider, so that wrapping goes on.
size_t FittingPrefix(std::string_view text, int64_t width, const TGlyphAdvance& advance,
                     bool atLeastOne) {
    // Characters are added until the first one that would pass width. With a width of 5 per
    // character and a limit of 12, two characters fit (10) and the third would make 15.
    int64_t w = 0;
    size_t fit = 0;
    while (fit < text.size()) {
        const size_t end = CharacterEnd(text, fit);
        w += TextWidth(text.substr(fit, end - fit), advance);
        if (w > width) break;
        fit = end;
    }
    // Without this, a word wider than the line would cut to nothing and WrapParagraph would never
    // advance.
    if (fit == 0 && atLeastOne && !text.empty()) fit = CharacterEnd(text, 0);
    return fit;
}

void WrapParagraph(std::string_view para, int32_t width, const TGlyphAdvance& advance,
                   std::vector<std::string>& lines) {
    std::string line;
    int64_t lineWidth = 0;
    // The width of the single space placed between joined words.
    const int64_t blank = advance(' ');
    size_t i = 0;
    while (i < para.size()) {
        size_t start = i;
        while (start < para.size() && para[start] == ' ') ++start;
        if (start == para.size()) break;
        size_t end = para.find(' ', start);
        if (end == std::string_view::npos) end = para.size();
        const std::string_view word = para.substr(start, end - start);
        const int64_t wordWidth = TextWidth(word, advance);
        const int64_t joined = line.empty() ? wordWidth : lineWidth + blank + wordWidth;
        if (joined <= width) {
            if (!line.empty()) line += ' ';
            line += word;
            lineWidth = joined;
            i = end;
        } else if (!line.empty()) {
            lines.push_back(std::move(line));
            line.clear();
            lineWidth = 0;
            i = start;
        } else {
            // A word wider than a whole line: as much of it as fits.
            const size_t cut = FittingPrefix(word, width, advance, true);
            lines.emplace_back(word.substr(0, cut));
            i = start + cut;
        }
    }
    // The last line is stored even when empty, so an empty paragraph gives a blank line; WrapText
    // drops such lines only at the end.
    lines.push_back(std::move(line));
}

} // namespace

int64_t TextWidth(std::string_view text, const TGlyphAdvance& advance) {
    int64_t w = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        uint32_t code = 0;
        // An undecodable byte is measured as if its byte value were the code point.
        if (!NextUtf8(text, i, code)) code = static_cast<unsigned char>(text[start]);
        w += advance(code);
    }
    return w;
}

std::vector<std::string> WrapText(std::string_view text, int32_t width,
                                  const TGlyphAdvance& advance) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        WrapParagraph(text.substr(start, end - start), width, advance, lines);
        if (end == text.size()) break;
        // CRLF counts as one break; a lone CR or LF counts as one each. For example, "a\r\n\r\nb"
        // gives the lines "a", "" and "b".
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        start = end + (crlf ? 2 : 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string FitText(std::string_view text, int32_t width, const TGlyphAdvance& advance) {
    if (TextWidth(text, advance) <= width) return std::string(text);
    // For example, with a width of 100 and "..." 12 wide, the longest prefix within 88 is kept.
    // When "..." alone does not fit, the result is empty.
    const int64_t room = width - TextWidth("...", advance);
    if (room <= 0) return std::string();
    return std::string(text.substr(0, FittingPrefix(text, room, advance, false))) + "...";
}

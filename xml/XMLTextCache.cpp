#include "xml/XMLTextCache.h"

#include "xml/XMLWriter.h"
#include "xml/xml.h"

#include <utility>

namespace {

class TStringWriter : public TXMLWriter {
public:
    explicit TStringWriter(int32_t depth) : TXMLWriter(true) { Depth = depth; }
    void WriteData(const char*, size_t) override {}
};

// The children of the document's element are one level down.
constexpr int32_t ChildDepth = 1;
// How many children Adopt writes itself before it leaves the rest to Prepare.
constexpr int MaxWrittenWhileAdopting = 64;

std::string NodeText(const TXMLNode& node) {
    TStringWriter writer(ChildDepth);
    WriteNode(writer, node);
    return std::move(writer.Buffer);
}

// An element with a value and no children is written on one line, as WriteNode writes it.
bool IsLeaf(const TXMLNode& element) {
    return !element.Value.empty() && element.ChildCount() == 0;
}

// The document's text before element's children: the declaration, the start tag, the value.
std::string HeadText(const TXMLNode& element) {
    TStringWriter head(0);
    head.WriteDeclaration();
    head.WriteTag(element.Name, TXMLTagKind::OpenTag);
    head.WriteText(element.Value);
    return std::move(head.Buffer);
}

} // namespace

std::string TXMLTextCache::DocumentText(const TXMLNode& element) {
    if (IsLeaf(element)) {
        TStringWriter leaf(0);
        leaf.WriteDeclaration();
        WriteNode(leaf, element);
        FTexts.clear();
        FOrder.clear();
        return std::move(leaf.Buffer);
    }
    const std::string head = HeadText(element);

    std::unordered_map<uint64_t, std::string> texts;
    texts.reserve(element.Children().size());
    std::vector<uint64_t> order;
    order.reserve(element.Children().size());
    size_t size = head.size();
    for (const auto& child : element.Children()) {
        auto kept = FTexts.find(child->Stamp());
        std::string text = kept != FTexts.end() ? std::move(kept->second) : NodeText(*child);
        size += text.size();
        order.push_back(child->Stamp());
        texts[child->Stamp()] = std::move(text);
    }

    TStringWriter tail(ChildDepth);
    tail.WriteTag(element.Name, TXMLTagKind::CloseTag);
    std::string out;
    out.reserve(size + tail.Buffer.size());
    out += head;
    for (uint64_t stamp : order) out += texts.at(stamp);
    out += tail.Buffer;
    FTexts = std::move(texts);
    FOrder = std::move(order);
    return out;
}

bool TXMLTextCache::Adopt(const TXMLNode& element, std::string_view text) {
    // The text is taken a piece at a time; a piece that is a child's text as written stands
    // for that child: reading it gave the child, and writing the child gives it back.
    auto take = [&text](std::string_view piece) {
        if (piece.empty() || text.substr(0, piece.size()) != piece) return false;
        text.remove_prefix(piece.size());
        return true;
    };
    auto keptText = [this](size_t j) -> std::string* {
        if (j >= FOrder.size()) return nullptr;
        const auto kept = FTexts.find(FOrder[j]);
        return kept == FTexts.end() ? nullptr : &kept->second;
    };
    std::unordered_map<uint64_t, std::string> texts;
    texts.reserve(element.Children().size());
    if (!IsLeaf(element) && take(HeadText(element))) {
        // Children changed since the texts were kept (by an undo or a redo) are written
        // here, a few of them; j follows the kept children, passing over one that is gone.
        int written = 0;
        size_t j = 0;
        for (const auto& child : element.Children()) {
            std::string piece;
            if (std::string* kept = keptText(j); kept && take(*kept)) {
                piece = std::move(*kept);
                j += 1;
            } else if (std::string* next = keptText(j + 1); next && take(*next)) {
                piece = std::move(*next);
                j += 2;
            } else if (written++ < MaxWrittenWhileAdopting) {
                piece = NodeText(*child);
                if (!take(piece)) break;
            } else {
                break;
            }
            texts.emplace(child->Stamp(), std::move(piece));
        }
    }
    const bool all = texts.size() == element.Children().size();
    FTexts = std::move(texts);
    FOrder.clear();
    return all;
}

bool TXMLTextCache::Prepare(const TXMLNode& element, int count) {
    for (const auto& child : element.Children()) {
        if (FTexts.count(child->Stamp())) continue;
        if (count-- <= 0) return false;
        FTexts.emplace(child->Stamp(), NodeText(*child));
    }
    // As if DocumentText had written them: a document read back after this is adopted.
    FOrder.clear();
    for (const auto& child : element.Children()) FOrder.push_back(child->Stamp());
    return true;
}

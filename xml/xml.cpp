#include "xml/xml.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "xml/Strlib.h"
#include "xml/XMLWriter.h"

#include <atomic>

namespace {

[[noreturn]] void RaiseIndexError(int index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void WriteChildren(TXMLWriter& writer, const TXMLNode& node) {
    for (const auto& child : node.Children()) WriteNode(writer, *child);
}

// One counter for all trees: a stamp is never handed out twice, so a node made where a
// freed one lived never looks like the old one. Threads may build trees of their own at the
// same time (the player parses documents ahead on a worker).
std::atomic<uint64_t> LastStamp = 0;

uint64_t NewStamp() {
    return LastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The steps of a path: the parts between the "/"s, empty ones included.
template <class TStep> bool ForEachStep(std::string_view path, TStep step) {
    for (;;) {
        const size_t slash = path.find('/');
        if (!step(path.substr(0, slash))) return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

} // namespace

void WriteNode(TXMLWriter& writer, const TXMLNode& node) {
    if (!node.Value.empty() && node.ChildCount() == 0) {
        writer.WriteElement(node.Name, node.Value);
        return;
    }
    // A node with a value and children (only mixed content read from a file) keeps its
    // children inside the element, after the value, so that reading the text back gives the
    // same tree.
    writer.WriteTag(node.Name, TXMLTagKind::OpenTag);
    writer.WriteText(node.Value);
    WriteChildren(writer, node);
    writer.WriteTag(node.Name, TXMLTagKind::CloseTag);
}

TXMLText& TXMLText::Changed() {
    if (FOwner) FOwner->Touch();
    return *this;
}

TXMLNode::TXMLNode() : FStamp(NewStamp()) {}

TXMLNode::TXMLNode(std::string name, std::string value, TXMLNodeKind kind)
    : Value(this, std::move(value)), Name(this, std::move(name)), Kind(kind),
      FStamp(NewStamp()) {}

void TXMLNode::Touch() {
    const uint64_t stamp = NewStamp();
    for (TXMLNode* node = this; node; node = node->FParent) node->FStamp = stamp;
}

TXMLNode& TXMLNode::Adopt(std::unique_ptr<TXMLNode> node) {
    node->FParent = this;
    FChildren.push_back(std::move(node));
    Touch();
    return *FChildren.back();
}

TXMLNode::~TXMLNode() {
    // Children go first, in list order, each with its subtree.
    for (auto& child : FChildren) child.reset();
}

int TXMLNode::AddChild(std::unique_ptr<TXMLNode> node) {
    if (!node) throw EInvalidOperation("Cannot add a missing node");
    Adopt(std::move(node));
    return ChildCount() - 1;
}

TXMLNode* TXMLNode::ChildAt(int index) {
    if (index < 0 || index >= ChildCount()) RaiseIndexError(index);
    return FChildren[static_cast<size_t>(index)].get();
}

const TXMLNode* TXMLNode::ChildAt(int index) const {
    return const_cast<TXMLNode*>(this)->ChildAt(index);
}

TXMLNode* TXMLNode::FindNthChild(std::string_view name, int n) {
    if (n < 0) return nullptr;
    for (auto& child : FChildren) {
        if (child->Name == name && n-- == 0) return child.get();
    }
    return nullptr;
}

const TXMLNode* TXMLNode::FindNthChild(std::string_view name, int n) const {
    return const_cast<TXMLNode*>(this)->FindNthChild(name, n);
}

bool TXMLNode::DeleteChild(const TXMLNode* node) {
    for (auto it = FChildren.begin(); it != FChildren.end(); ++it) {
        if (it->get() == node) {
            FChildren.erase(it);
            Touch();
            return true;
        }
    }
    return false;
}

void TXMLNode::DeleteChildAt(int index) {
    DeleteChild(ChildAt(index));
}

std::unique_ptr<TXMLNode> TXMLNode::ExtractChildAt(int index) {
    if (index < 0 || index >= ChildCount()) RaiseIndexError(index);
    auto it = FChildren.begin() + index;
    std::unique_ptr<TXMLNode> node = std::move(*it);
    FChildren.erase(it);
    node->FParent = nullptr;
    Touch();
    return node;
}

void TXMLNode::SaveToStream(TStream& stream) const {
    TXMLStreamWriter writer(stream, true);
    writer.Reset();
    writer.WriteDeclaration();
    WriteChildren(writer, *this);
    writer.Flush();
}

TXMLNode* TXMLNode::FindPath(std::string_view path) {
    // Drawing looks paths up for every item of every frame: no allocation here.
    TXMLNode* node = this;
    ForEachStep(path, [&node](std::string_view step) {
        node = node->FindChild(step);
        return node != nullptr;
    });
    return node;
}

const TXMLNode* TXMLNode::FindPath(std::string_view path) const {
    return const_cast<TXMLNode*>(this)->FindPath(path);
}

std::string TXMLNode::ChildValue(std::string_view path, std::string_view defaultValue) const {
    const TXMLNode* node = FindPath(path);
    return node ? static_cast<const std::string&>(node->Value) : std::string(defaultValue);
}

TXMLNode& TXMLNode::SetChildValue(std::string_view path, std::string value) {
    TXMLNode* node = this;
    ForEachStep(path, [&node](std::string_view step) {
        TXMLNode* next = node->FindChild(step);
        node = next ? next : &node->AddNewChild(std::string(step));
        return true;
    });
    node->Value = std::move(value);
    return *node;
}

TXMLNode& TXMLNode::AddNewChild(std::string name, std::string value) {
    return Adopt(std::make_unique<TXMLNode>(std::move(name), std::move(value)));
}

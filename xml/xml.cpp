#include "xml/xml.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "xml/Strlib.h"
#include "xml/XMLWriter.h"

namespace {

[[noreturn]] void RaiseIndexError(int index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void WriteChildren(TXMLWriter& writer, const TXMLNode& node) {
    for (const auto& child : node.Children()) {
        if (!child->Value.empty() && child->ChildCount() == 0) {
            writer.WriteElement(child->Name, child->Value);
            continue;
        }
        // A node with a value and children (only mixed content read from a file) keeps its
        // children inside the element, after the value, so that reading the text back gives
        // the same tree.
        writer.WriteTag(child->Name, TXMLTagKind::OpenTag);
        writer.WriteText(child->Value);
        WriteChildren(writer, *child);
        writer.WriteTag(child->Name, TXMLTagKind::CloseTag);
    }
}

} // namespace

TXMLNode::TXMLNode(std::string name, std::string value, TXMLNodeKind kind)
    : Value(std::move(value)), Name(std::move(name)), Kind(kind) {}

TXMLNode::~TXMLNode() {
    // Children go first, in list order, each with its subtree.
    for (auto& child : FChildren) child.reset();
}

int TXMLNode::AddChild(std::unique_ptr<TXMLNode> node) {
    if (!node) throw EInvalidOperation("Cannot add a missing node");
    FChildren.push_back(std::move(node));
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
    TXMLNode* node = this;
    for (const std::string& step : SplitString(path, '/')) {
        node = node->FindChild(step);
        if (!node) return nullptr;
    }
    return node;
}

const TXMLNode* TXMLNode::FindPath(std::string_view path) const {
    return const_cast<TXMLNode*>(this)->FindPath(path);
}

std::string TXMLNode::ChildValue(std::string_view path, std::string_view defaultValue) const {
    const TXMLNode* node = FindPath(path);
    return node ? node->Value : std::string(defaultValue);
}

TXMLNode& TXMLNode::SetChildValue(std::string_view path, std::string value) {
    TXMLNode* node = this;
    for (const std::string& step : SplitString(path, '/')) {
        TXMLNode* next = node->FindChild(step);
        node = next ? next : &node->AddNewChild(step);
    }
    node->Value = std::move(value);
    return *node;
}

TXMLNode& TXMLNode::AddNewChild(std::string name, std::string value) {
    FChildren.push_back(std::make_unique<TXMLNode>(std::move(name), std::move(value)));
    return *FChildren.back();
}

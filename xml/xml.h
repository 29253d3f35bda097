#pragma once
// The in-memory form of a game document: a tree of nodes, each with a name, one text value
// and an ordered list of children that it owns.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// Where a node came from. Nothing branches on it; program code never sets it, so every node
// that code creates is a Document node.
enum class TXMLNodeKind : uint8_t {
    Document = 0,
    Element,
    Attribute,
    ProcessingInstruction,
    XMLDeclaration,
};

class TXMLNode {
public:
    std::string Value;
    std::string Name;
    TXMLNodeKind Kind = TXMLNodeKind::Document;

    TXMLNode() = default;
    explicit TXMLNode(std::string name, std::string value = {},
                      TXMLNodeKind kind = TXMLNodeKind::Document);
    ~TXMLNode();
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;

    // The children in order; the node owns them.
    const std::vector<std::unique_ptr<TXMLNode>>& Children() const { return FChildren; }

    // Appends node (the parent takes it over) and returns its index.
    int AddChild(std::unique_ptr<TXMLNode> node);
    int ChildCount() const { return static_cast<int>(FChildren.size()); }
    // Raises EListError when index is outside 0..ChildCount()-1.
    TXMLNode* ChildAt(int index);
    const TXMLNode* ChildAt(int index) const;
    // The n-th (0-based) child whose name equals name exactly, or nullptr.
    TXMLNode* FindNthChild(std::string_view name, int n);
    const TXMLNode* FindNthChild(std::string_view name, int n) const;
    TXMLNode* FindChild(std::string_view name) { return FindNthChild(name, 0); }
    const TXMLNode* FindChild(std::string_view name) const { return FindNthChild(name, 0); }
    // Removes node (its first occurrence) and destroys it with its subtree; later children
    // move down one place. Returns false, touching nothing, when node is not a child.
    bool DeleteChild(const TXMLNode* node);
    // Raises EListError when index is out of range.
    void DeleteChildAt(int index);
    // Takes the child out of the list without destroying it, for moving it to another parent;
    // later children move down one place. Raises EListError when index is out of range.
    std::unique_ptr<TXMLNode> ExtractChildAt(int index);
    // Writes the declaration and this node's children (not the node itself) as XML text at
    // the stream's position.
    void SaveToStream(TStream& stream) const;

    // Conveniences for documents: a path is child names joined by "/", each step taking the
    // first child of that name ("player/position/x").
    TXMLNode* FindPath(std::string_view path);
    const TXMLNode* FindPath(std::string_view path) const;
    // The value at path, or defaultValue when a step is missing.
    std::string ChildValue(std::string_view path, std::string_view defaultValue = {}) const;
    // Sets the value at path, appending the missing steps as new nodes; returns that node.
    TXMLNode& SetChildValue(std::string_view path, std::string value);
    // Appends a new node with that name and value and returns it.
    TXMLNode& AddNewChild(std::string name, std::string value = {});

private:
    std::vector<std::unique_ptr<TXMLNode>> FChildren;
};

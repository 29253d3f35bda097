#pragma once
// The in-memory form of a game document: a tree of nodes, each with a name, one text value
// and an ordered list of children that it owns.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;
class TXMLNode;

// A node's name or value: a string that tells its node whenever it is written through its own
// operations, so that the node's stamp (below) changes. Text written through a std::string&
// taken from it is not seen; only the reader does that, on a tree it is still building.
class TXMLText : public std::string {
public:
    explicit TXMLText(TXMLNode* owner, std::string text = {})
        : std::string(std::move(text)), FOwner(owner) {}
    // A copy, or a text made from a literal (so that "node ? node->Value : \"\"" reads as it
    // does for a string), is a plain text that belongs to no node.
    TXMLText(const TXMLText& other) : std::string(other) {}
    TXMLText(const char* text) : std::string(text) {}
    TXMLText& operator=(const TXMLText& other) { return Set(std::string(other)); }
    TXMLText& operator=(std::string text) { return Set(std::move(text)); }
    TXMLText& operator=(std::string_view text) { return Set(std::string(text)); }
    TXMLText& operator=(const char* text) { return Set(std::string(text)); }
    TXMLText& operator=(char c) { return Set(std::string(1, c)); }
    template <class T> TXMLText& operator+=(const T& more) {
        std::string::operator+=(more);
        return Changed();
    }
    template <class... A> TXMLText& append(A&&... a) {
        std::string::append(std::forward<A>(a)...);
        return Changed();
    }
    template <class... A> TXMLText& assign(A&&... a) {
        std::string::assign(std::forward<A>(a)...);
        return Changed();
    }
    template <class... A> TXMLText& insert(A&&... a) {
        std::string::insert(std::forward<A>(a)...);
        return Changed();
    }
    template <class... A> TXMLText& erase(A&&... a) {
        std::string::erase(std::forward<A>(a)...);
        return Changed();
    }
    template <class... A> TXMLText& replace(A&&... a) {
        std::string::replace(std::forward<A>(a)...);
        return Changed();
    }
    template <class... A> void resize(A&&... a) {
        std::string::resize(std::forward<A>(a)...);
        Changed();
    }
    void push_back(char c) {
        std::string::push_back(c);
        Changed();
    }
    void pop_back() {
        std::string::pop_back();
        Changed();
    }
    void clear() {
        std::string::clear();
        Changed();
    }
    void swap(std::string& other) {
        std::string::swap(other);
        Changed();
    }
    // Only read access by index: a write through it would not be seen.
    const char& operator[](size_t i) const { return std::string::operator[](i); }

private:
    TXMLNode* FOwner = nullptr;
    // Writing the text a node already holds is no change: the scene writes texture ids into
    // every object each time it is prepared, and what was kept of them stays good.
    TXMLText& Set(std::string text) {
        if (text == static_cast<const std::string&>(*this)) return *this;
        std::string::operator=(std::move(text));
        return Changed();
    }
    TXMLText& Changed();
};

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
    TXMLText Value{this};
    TXMLText Name{this};
    TXMLNodeKind Kind = TXMLNodeKind::Document;

    TXMLNode();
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

    // Changes whenever this node or anything below it changes (a value or name written, a
    // child added, removed or taken out), and no two nodes ever share one, so that code that
    // keeps what it read from a tree sees by one comparison per node whether the tree has
    // moved on: the world's items are read once and again only when they change.
    uint64_t Stamp() const { return FStamp; }
    // The node whose child list holds this one; nullptr for a root or a node taken out.
    const TXMLNode* Parent() const { return FParent; }
    // Gives this node and all that hold it a new stamp.
    void Touch();

private:
    std::vector<std::unique_ptr<TXMLNode>> FChildren;
    TXMLNode* FParent = nullptr;
    uint64_t FStamp;
    TXMLNode& Adopt(std::unique_ptr<TXMLNode> node);
};

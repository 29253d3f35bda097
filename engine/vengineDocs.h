#pragma once
// Reading values out of the game's documents. The documents come from outside: every value
// that is missing or does not convert raises EGameDataError naming the package entry and the
// element ("worlds/world1.xml", "world/object[3]/position/x").
#include <cstdint>
#include <string>
#include <string_view>

class TXMLNode;

// One element of a document, with what it takes to say where it is. The strings it points
// to must outlive it; readers are made on the spot and not kept.
class TElementReader {
public:
    // The top element of a document: folder and entry name of the package entry, for example
    // "xml" and "game.xml".
    TElementReader(const TXMLNode& node, std::string_view folder, std::string_view entry);
    // Child number index of the top element of a document (a scene, an item).
    TElementReader(const TXMLNode& node, const TElementReader& parent, int index);

    const TXMLNode& Node() const { return FNode; }

    bool Has(std::string_view path) const;
    // The node at path (child names joined by "/"), or nullptr.
    const TXMLNode* Find(std::string_view path) const;
    // Required values: a missing element or a text that does not convert is an error.
    std::string Text(std::string_view path) const;
    float Float(std::string_view path) const;
    int32_t Int(std::string_view path) const;
    // Optional values: false (value untouched) when the element is missing; a present
    // element whose text does not convert is still an error.
    bool FloatIf(std::string_view path, float& value) const;
    bool TextIf(std::string_view path, std::string& value) const;

    // "xml/game.xml"
    std::string EntryLabel() const;
    // "world/object[3]", and with a path below it "world/object[3]/position/x".
    std::string ElementLabel(std::string_view path = {}) const;
    [[noreturn]] void Fail(std::string_view path, const std::string& problem) const;

private:
    const TXMLNode& FNode;
    std::string_view FFolder;
    std::string_view FEntry;
    const TXMLNode* FTop = nullptr; // the document's top element when this is one of its children
    int FIndex = -1;
};

// Raises EGameDataError for a whole package entry: "Package entry "xml/game.xml": problem".
[[noreturn]] void RaiseEntryError(std::string_view folder, std::string_view entry,
                                  const std::string& problem);

// A world item of the current world document, by document index.
TElementReader WorldItem(int index);

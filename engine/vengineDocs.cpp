/*
 * Reads required and optional values from document elements by path, and turns a missing or
 * unconvertible value into an EGameDataError naming the package entry and the element. Required
 * getters go through Find and call Fail, which throws; the optional getters return false only when
 * the element is absent. WorldItem builds a child reader for one item of the current world
 * document.
 */
#include "engine/vengineDocs.h"

#include "engine/vengine.h"
#include "xml/Strlib.h"
#include "xml/xml.h"

#include <cmath>
#include <limits>

TElementReader::TElementReader(const TXMLNode& node, std::string_view folder,
                               std::string_view entry)
    : FNode(node), FFolder(folder), FEntry(entry) {}

// A child reader copies the parent's folder and entry views and keeps a pointer to the parent's
// node, not to the parent reader, so the parent reader may go away first.
TElementReader::TElementReader(const TXMLNode& node, const TElementReader& parent, int index)
    : FNode(node), FFolder(parent.FFolder), FEntry(parent.FEntry), FTop(&parent.FNode),
      FIndex(index) {}

const TXMLNode* TElementReader::Find(std::string_view path) const {
    return FNode.FindPath(path);
}

bool TElementReader::Has(std::string_view path) const {
    return Find(path) != nullptr;
}

std::string TElementReader::Text(std::string_view path) const {
    const TXMLNode* node = Find(path);
    // Fail never returns, so the dereference below only happens when the node exists.
    if (!node) Fail(path, "is missing");
    return node->Value;
}

float TElementReader::Float(std::string_view path) const {
    float value = 0.0f;
    // Range and conversion checks come from FloatIf; here only absence is added as an error.
    if (!FloatIf(path, value)) Fail(path, "is missing");
    return value;
}

int32_t TElementReader::Int(std::string_view path) const {
    // A missing element fails in Text with "is missing" before any conversion is tried.
    const std::string text = Text(path);
    int32_t value = 0;
    if (!TryStrToInt(text, value)) Fail(path, "holds \"" + text + "\", which is not an integer");
    return value;
}

bool TElementReader::FloatIf(std::string_view path, float& value) const {
    const TXMLNode* node = Find(path);
    if (!node) return false;
    double d = 0.0;
    // A number beyond the float range would become infinity and carry on unseen.
    if (!TryStrToFloat(node->Value, d) || std::fabs(d) > std::numeric_limits<float>::max())
        Fail(path, "holds \"" + node->Value + "\", which is not a number");
    value = static_cast<float>(d);
    return true;
}

bool TElementReader::TextIf(std::string_view path, std::string& value) const {
    const TXMLNode* node = Find(path);
    if (!node) return false;
    value = node->Value;
    return true;
}

std::string TElementReader::EntryLabel() const {
    return std::string(FFolder) + "/" + std::string(FEntry);
}

std::string TElementReader::ElementLabel(std::string_view path) const {
    std::string label;
    // With a parent, the label names the top element, this element and its index, for example
    // "world/object[3]".
    if (FTop)
        label = FTop->Name + "/" + FNode.Name + "[" + std::to_string(FIndex) + "]";
    else
        label = FNode.Name;
    if (!path.empty()) label += "/" + std::string(path);
    return label;
}

void TElementReader::Fail(std::string_view path, const std::string& problem) const {
    throw EGameDataError("Package entry \"" + EntryLabel() + "\": element \"" + ElementLabel(path) +
                         "\" " + problem + ".");
}

void RaiseEntryError(std::string_view folder, std::string_view entry, const std::string& problem) {
    throw EGameDataError("Package entry \"" + std::string(folder) + "/" + std::string(entry) +
                         "\": " + problem + ".");
}

TElementReader WorldItem(int index) {
    static const std::string Folder = "worlds";
    // The returned child keeps views of the static Folder and of WorldState.CurrentWorldEntry, so
    // that string must stay unchanged while the reader is used.
    TElementReader world(*WorldState.World, Folder, WorldState.CurrentWorldEntry);
    return TElementReader(*WorldState.World->ChildAt(index), world, index);
}

#pragma once
// The text of a document whose element holds thousands of children (a scene's world), made
// again after each change from the texts of the children that did not change. A child's text
// is kept with its stamp, which changes with anything below it, so a kept text is never stale.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TXMLNode;

class TXMLTextCache {
public:
    // What SaveToStream writes for a root whose only child is element.
    std::string DocumentText(const TXMLNode& element);
    // element was just read from text. Where text holds, child by child, the texts kept from
    // the last DocumentText (the document read back as it was written, or as it was before a
    // few changes), they are taken over for element's children, which then need no writing.
    // Returns whether every child has its text; the texts of any others are dropped.
    bool Adopt(const TXMLNode& element, std::string_view text);
    // Writes the texts of up to count children of element that have none kept, so that the
    // first change after a document was read need not write them all; returns whether every
    // child now has its text.
    bool Prepare(const TXMLNode& element, int count);
    // The texts kept.
    size_t Size() const { return FTexts.size(); }

private:
    std::unordered_map<uint64_t, std::string> FTexts;
    // The stamps of the children DocumentText wrote last, in order.
    std::vector<uint64_t> FOrder;
};

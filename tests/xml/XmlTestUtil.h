#pragma once
// Helpers shared by the document tests.
#include "common/Stream.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <string>

// A compact picture of a tree for comparisons: children in braces, separated by commas;
// attributes marked "@", processing instructions "?", nodes made by code "#"; a value follows
// "=" in quotes. The root itself is not shown.
inline std::string DumpChildren(const TXMLNode& node);

inline std::string DumpNode(const TXMLNode& node) {
    std::string s;
    switch (node.Kind) {
    case TXMLNodeKind::Element:
        break;
    case TXMLNodeKind::Attribute:
        s += "@";
        break;
    case TXMLNodeKind::ProcessingInstruction:
        s += "?";
        break;
    case TXMLNodeKind::Document:
        s += "#";
        break;
    case TXMLNodeKind::XMLDeclaration:
        s += "!";
        break;
    }
    s += node.Name;
    if (!node.Value.empty()) s += "=\"" + node.Value + "\"";
    if (node.ChildCount() > 0) s += "{" + DumpChildren(node) + "}";
    return s;
}

inline std::string DumpChildren(const TXMLNode& node) {
    std::string s;
    for (const auto& child : node.Children()) {
        if (!s.empty()) s += ",";
        s += DumpNode(*child);
    }
    return s;
}

inline std::unique_ptr<TXMLNode> ParseText(const std::string& text) {
    TXMLStringReader reader(text);
    return reader.Parse();
}

inline std::string SaveText(const TXMLNode& root) {
    TMemoryStream stream;
    root.SaveToStream(stream);
    return stream.AsString();
}

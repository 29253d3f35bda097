#pragma once
// Checks a game as a whole: the references between its documents and from its documents to
// its assets, which the player only trips over when a player reaches them. Errors are
// references that lead nowhere; warnings are games that load but cannot be finished as
// meant.
#include <string>
#include <vector>

class TDataFile;

enum class TSeverity { Error, Warning };

struct TFinding {
    TSeverity Severity = TSeverity::Error;
    std::string Entry;   // "folder/name" of the document, or "" for the package
    std::string Element; // path inside the document ("world/object[3]/texture/bitmap")
    std::string Target;  // the text the element holds, what it points at
    std::string Problem;
};

// Every finding, errors first, each group in package order. Documents that cannot be read or
// parsed are skipped here; the caller reports them.
std::vector<TFinding> CheckGame(TDataFile& package);

// One line for people: "error: items/3.xml: item/world_id "7": no item ...".
std::string FindingText(const TFinding& finding);
// One JSON object on one line for tools, every character beyond ASCII escaped.
std::string FindingJson(const TFinding& finding);

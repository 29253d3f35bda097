#pragma once
// The editor's list of what is wrong with the game, without widgets: the package check that
// `vrw check` runs, as rows, and the tree node whose page shows each row's entry.
#include <string>
#include <vector>

struct TProblem {
    bool Error = true;
    std::string Entry;   // "folder/name", "" for the package as a whole
    std::string Element; // the path inside the entry's document, when known
    std::string Text;    // the line vrw check prints
};
// The open package checked: unreadable records first, then the game's references.
std::vector<TProblem> ReadProblems();
// The same for the package file at path, read through a store of its own: for a thread other
// than the one that uses the open package. A missing file is a problem, not a new package.
std::vector<TProblem> ReadProblems(const std::string& path);

// Where a problem's entry is edited: a top-level node of the game tree (TTreeNode), and for
// an item, event or dialog the child's entry ("3.xml"), for a scene its position in the
// scene list, for a library entry its name. Top is -1 when no page shows the entry.
struct TProblemPage {
    int Top = -1;
    std::string Entry;
    int Scene = -1;
};
// element is the path inside the document ("scenes/scene[2]/world"), which picks the scene of
// the scene list.
TProblemPage PageOfProblem(const std::string& entry, const std::string& element = {});

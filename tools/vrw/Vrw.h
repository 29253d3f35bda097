#pragma once
// vrw: the package tool for authors and tests.
#include <iosfwd>
#include <string>
#include <vector>

// Exit codes of every vrw command.
enum TVrwExit : int {
    VrwOk = 0,
    VrwNotFound = 1,   // the entry asked for is not in the package
    VrwBadInput = 2,   // bad usage, or a damaged package, stream or document
    VrwSystemError = 3 // the file system refused (cannot read or write a file)
};

// Runs one command line (without the program name); returns the exit code.
int RunVrw(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err);

// Whether an entry or folder name can be a file name under an unpack directory: not empty,
// at most 36 characters, no separators, no "." or "..", no zero bytes.
bool IsSafeEntryFileName(const std::string& name);

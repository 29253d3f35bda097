#pragma once
// Running third-party programs from tests: the makers of fixtures and the readers that
// check our output.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

// Whether the program at an absolute path can be run.
inline bool HaveProgram(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

// Runs a shell command; returns whether it exited with status 0, and its standard output.
inline bool RunCommand(const std::string& command, std::vector<uint8_t>* output = nullptr) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        if (output) output->insert(output->end(), chunk, chunk + n);
    return pclose(pipe) == 0;
}

// A path in single quotes for the shell.
inline std::string Quoted(const std::string& path) {
    std::string q = "'";
    for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

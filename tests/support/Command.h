#pragma once
// Running third-party programs from tests: the makers of fixtures and the readers that
// check our output.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The real programs, by absolute path: /usr/local/bin may hold other programs of the same
// names that take precedence on the PATH.
inline const std::string Identify = "/usr/bin/identify";
inline const std::string Convert = "/usr/bin/convert";
inline const std::string Sox = "/usr/bin/sox";
inline const std::string Soxi = "/usr/bin/soxi";
inline const std::string Assimp = "/usr/bin/assimp";

// Whether the program at an absolute path can be run.
inline bool HaveProgram(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

struct TToolRun {
    int Status = -1; // the exit code, -1 when the program did not end normally
    std::string Output;
};

// Runs a shell command line and collects its standard output; standard error is left alone.
inline TToolRun RunTool(const std::string& command) {
    TToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 65536> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.Output.append(buffer.data(), n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    return run;
}

// Runs a shell command; returns whether it exited with status 0, and its standard output.
inline bool RunCommand(const std::string& command, std::vector<uint8_t>* output = nullptr) {
    const TToolRun run = RunTool(command);
    if (output) output->assign(run.Output.begin(), run.Output.end());
    return run.Status == 0;
}

// A path in single quotes for the shell.
inline std::string Quoted(const std::string& path) {
    std::string q = "'";
    for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

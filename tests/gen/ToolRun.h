#pragma once
// Runs the third-party programs the generator's output is checked with (ImageMagick, sox,
// assimp) and reads what they print.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct TToolRun {
    int Status = -1; // the exit code, -1 when the program did not end normally
    std::string Output;
};

inline std::string ShellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command line; standard error is left alone.
inline TToolRun RunTool(const std::string& command) {
    TToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.Output.append(buffer.data(), n);
    int status = pclose(pipe);
    if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    return run;
}

inline bool HaveProgram(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

// ImageMagick itself, not a stand-in that an earlier PATH entry may hold.
constexpr const char* Identify = "/usr/bin/identify";
constexpr const char* Convert = "/usr/bin/convert";
constexpr const char* Soxi = "/usr/bin/soxi";
constexpr const char* Sox = "/usr/bin/sox";
constexpr const char* Assimp = "/usr/bin/assimp";

#define REQUIRE_PROGRAM(path)                                                                      \
    do {                                                                                           \
        if (!HaveProgram(path)) GTEST_SKIP() << (path) << " is not installed";                     \
    } while (0)

// An image as ImageMagick decodes it: 8-bit RGBA, top row first.
struct TDecoded {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;
    const uint8_t* At(int x, int y) const {
        return &Rgba[(static_cast<size_t>(y) * Width + x) * 4];
    }
};

// ImageMagick 6 keeps a TGA's rows in file order and only records where its origin is;
// -auto-orient applies that, so that row 0 is the picture's top as with every other format.
inline TDecoded DecodeWithImageMagick(const std::string& path) {
    TDecoded image;
    TToolRun size = RunTool(std::string(Identify) + " -format '%w %h' " + ShellQuoted(path));
    if (size.Status != 0 || sscanf(size.Output.c_str(), "%d %d", &image.Width, &image.Height) != 2)
        return image;
    TToolRun raw =
        RunTool(std::string(Convert) + " " + ShellQuoted(path) + " -auto-orient -depth 8 rgba:-");
    if (raw.Status == 0) image.Rgba.assign(raw.Output.begin(), raw.Output.end());
    return image;
}

#pragma once
// A scratch package file per fuzzing process, in memory where the system offers it.
#include <filesystem>
#include <string>
#include <unistd.h>

inline std::string FuzzScratchPath(const std::string& stem) {
    std::string dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    return dir + "/" + stem + "-" + std::to_string(getpid()) + ".vrw";
}

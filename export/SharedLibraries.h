#pragma once
// Which shared libraries a program needs beyond what every desktop Linux has: the names its
// ELF dynamic section asks for, resolved to files the way the dynamic loader resolves them,
// and followed through each library's own needs. The C library, the loader and the graphics
// and sound drivers stay the system's.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

// What the dynamic section of an ELF file says about loading it.
struct TElfDynamic {
    std::vector<std::string> Needed; // DT_NEEDED, in order
    std::string Soname;              // DT_SONAME
    std::string Rpath;               // DT_RPATH (searched for this object and what it loads)
    std::string Runpath;             // DT_RUNPATH (searched for this object's own needs only)
};

// Reads the dynamic section of a little-endian ELF file of either class. A file that is not
// ELF, a big-endian one or one whose headers point outside the bytes is refused with
// EDamagedData naming what is wrong; a file without a dynamic section (static) gives an empty
// record.
TElfDynamic ReadElfDynamic(std::span<const uint8_t> bytes);

// The soname-to-file map in the output of ldd: "libfoo.so.1 => /lib/libfoo.so.1 (0x...)".
// A library ldd could not find maps to "". Lines without "=>" (the loader, the vDSO) are
// left out.
std::map<std::string, std::string> ParseLddOutput(const std::string& text);

// Whether a soname belongs to the system rather than the game: the C library family and the
// loader, the OpenGL, X11 and Wayland client libraries (the GL driver must be the one that
// matches the machine's), the sound servers' clients, and the C++ runtime, which the GL
// driver itself links and which must not be older than the system's.
bool IsSystemLibrary(const std::string& soname);

struct TSharedLibrary {
    std::string Soname;
    std::string Path;
};

// The libraries to ship beside a program: starting from rootNeeded, every soname that is not
// the system's, resolved through resolved (ParseLddOutput's map) and followed through the
// needs that read gives for its file. The system's libraries are not followed: what they need
// is the system's too. Sorted by soname. A soname with no file raises EInvalidOperation.
std::vector<TSharedLibrary>
LibrariesToShip(const std::vector<std::string>& rootNeeded,
                const std::map<std::string, std::string>& resolved,
                const std::function<std::vector<std::string>(const std::string& path)>& read);

// The same for a program file on this machine: its dynamic section read, ldd asked where
// each library lies (as an argument list, no shell).
std::vector<TSharedLibrary> ProgramLibrariesToShip(const std::string& program);

// Runs a program with an argument list and collects its standard output; the exit status
// in status (-1 when it did not end normally or could not be started).
std::string RunProgramOutput(const std::vector<std::string>& args, int& status);

#pragma once
// The player's settings, kept per user in an INI file: full screen, master volume and the
// frame rate line. A damaged or foreign file is ignored (the caller logs why); writing
// replaces the file in one step, so a crash never leaves half a file.
#include <cstdint>
#include <filesystem>
#include <string>

struct TPlayerSettings {
    bool Fullscreen = false;
    int32_t Volume = 100; // percent
    bool ShowStats = false;
    bool operator==(const TPlayerSettings&) const = default;
};

// $XDG_CONFIG_HOME/mossgate/settings.ini, or ~/.config/mossgate/settings.ini when that is
// unset or not absolute; "" when neither can be found. The arguments are the two variables'
// values (nullptr when unset).
std::filesystem::path SettingsPath(const char* xdgConfigHome, const char* home);

// The settings text holds; false with problem set when it is no settings file of ours or is
// damaged, and settings are then the defaults.
bool ParseSettings(const std::string& text, TPlayerSettings& settings, std::string& problem);
std::string FormatSettings(const TPlayerSettings& settings);

// Reads the file at path: false with problem set when it exists but cannot be used (a
// missing file is no problem: the defaults, true).
bool LoadSettings(const std::filesystem::path& path, TPlayerSettings& settings,
                  std::string& problem);
// Writes the file at path through a temporary file beside it, creating the folder.
bool SaveSettings(const std::filesystem::path& path, const TPlayerSettings& settings,
                  std::string& problem);

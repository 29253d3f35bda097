#pragma once
// The pause menu that Escape opens, the settings window (also opened by the main menu's
// "Setup Window") and the question asked before quitting unsaved. While any of them is shown
// the game waits.
#include <cstdint>

// Pause menu buttons, by index.
enum TPauseMenuButton : int {
    PauseResume = 0,
    PauseSave,
    PauseLoad,
    PauseSettings,
    PauseQuit,
};

// Settings window buttons, by index.
enum TSettingsButton : int {
    SettingsFullscreen = 0,
    SettingsQuieter,
    SettingsLouder,
    SettingsStats,
    SettingsClose,
};

// Quitting asks nothing when the game was saved this long ago or less.
constexpr int64_t RecentSaveMillis = 60 * 1000;

// A steady clock in milliseconds, the one LastSaveMillis is counted in.
int64_t SteadyMillis();

// Builds the three windows, hidden. Part of BuildMenus.
void BuildPauseMenus();
void OpenPauseMenu();
void OpenSettings();
// Captions of the settings window's buttons from the current settings.
void UpdateSettingsWindow();
// Quit from the pause menu: at once after a recent save, else the question first.
void RequestQuit();
// Escape: closes the topmost window or dialog that is open, or opens the pause menu when
// none is.
void EscapePressed();

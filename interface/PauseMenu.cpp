/*
 * Builds and drives the pause menu, its settings window and the quit question, all hidden centred
 * windows in WorldState.Gui. BuildPauseMenus creates the windows and their buttons once. Each
 * button's release action is a handler here that either shows or hides a window, or changes a
 * setting, passes it to the sound system where needed and calls Changed. EscapePressed closes the
 * topmost open layer in a fixed order, and opens the pause menu only when nothing else is open.
 * UpdateSettingsWindow depends on the order in which BuildPauseMenus adds the settings buttons and
 * texts.
 */
#include "interface/PauseMenu.h"

#include "engine/vengine.h"
#include "interface/gui.h"
#include "interface/guiSaves.h"
#include "log/Logger.h"
#include "logic/vlogic.h"
#include "sound/sound.h"

#include <algorithm>
#include <chrono>

namespace {

TGuiState& Gui() {
    return WorldState.Gui;
}

constexpr int32_t VolumeStep = 10;

// A window centred on the overlay, hidden.
void CentredWindow(TOGLWindow& w, int32_t width, int32_t height) {
    // InitWindow takes height before width. x and y centre the window within the overlay area
    // below the title offset.
    InitWindow(w, (OverlayWidth - width) / 2,
               InterfaceHeight - TitleOffset - OverlayHeight + (OverlayHeight - height) / 2, height,
               width);
    // Windows start hidden; the Open functions and the handlers show them.
    w.Shown = false;
}

TOGLButton& Button(TOGLWindow& w, int32_t x, int32_t y, int32_t width, const char* caption,
                   TReleaseAction action) {
    // Buttons are 25 units high and visible as soon as they are added.
    TOGLButton& b = AddButton(w, x, y, caption, 25, width);
    b.Shown = true;
    b.OnRelease = action;
    return b;
}

// Refreshes the captions first, then calls the SettingsChanged callback if one is set.
void Changed() {
    UpdateSettingsWindow();
    if (WorldState.SettingsChanged) WorldState.SettingsChanged();
}

void Resume(TOGLButton&) {
    Gui().PauseMenu.Shown = false;
}

// The Save and Load windows take the pause menu's place; closing them goes back to the game.
void SaveGame(TOGLButton&) {
    // The pause menu is hidden before the slot window opens, so closing that window returns
    // straight to the game.
    Gui().PauseMenu.Shown = false;
    OpenSlotWindow(TSlotWindowMode::Save);
}

void LoadGame(TOGLButton&) {
    Gui().PauseMenu.Shown = false;
    OpenSlotWindow(TSlotWindowMode::Load);
}

void Settings(TOGLButton&) {
    OpenSettings();
}

void Quit(TOGLButton&) {
    RequestQuit();
}

void ToggleFullscreen(TOGLButton&) {
    WorldState.Fullscreen = !WorldState.Fullscreen;
    Changed();
}

void Quieter(TOGLButton&) {
    // Clamped to 0..100 in steps of 10, and the sound system gets the value as a fraction: 100
    // gives 1.0.
    WorldState.MasterVolume = std::max(0, WorldState.MasterVolume - VolumeStep);
    SetMasterVolume(static_cast<float>(WorldState.MasterVolume) / 100.0f);
    Changed();
}

void Louder(TOGLButton&) {
    WorldState.MasterVolume = std::min(100, WorldState.MasterVolume + VolumeStep);
    SetMasterVolume(static_cast<float>(WorldState.MasterVolume) / 100.0f);
    Changed();
}

void ToggleStats(TOGLButton&) {
    WorldState.ShowStats = !WorldState.ShowStats;
    Changed();
}

void CloseSettings(TOGLButton&) {
    Gui().SettingsWindow.Shown = false;
}

void QuitAnyway(TOGLButton&) {
    WorldState.Quit = true;
}

void KeepPlaying(TOGLButton&) {
    Gui().QuitQuestion.Shown = false;
}

std::string OnOff(bool on) {
    return on ? "On" : "Off";
}

} // namespace

int64_t SteadyMillis() {
    using namespace std::chrono;
    // A steady clock, so wall-clock changes don't shift the time since LastSaveMillis.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void BuildPauseMenus() {
    TOGLWindow& pause = Gui().PauseMenu;
    CentredWindow(pause, 220, 230);
    AddText(pause, 12, 6, "Paused");
    const struct {
        const char* Caption;
        TReleaseAction Action;
    } entries[] = {{"Resume", Resume},
                   {"Save game", SaveGame},
                   {"Load game", LoadGame},
                   {"Settings", Settings},
                   {"Quit", Quit}};
    // Buttons are 32 units apart from y 40: Resume at 40, Quit at 168, within the 230-high window.
    for (int32_t i = 0; i < 5; ++i)
        Button(pause, 20, 40 + 32 * i, 180, entries[i].Caption, entries[i].Action);

    // The two windows that open over the pause menu hide it rather than let it show through.
    TOGLWindow& settings = Gui().SettingsWindow;
    CentredWindow(settings, 300, 200);
    settings.Alpha = 1.0f;
    AddText(settings, 12, 6, "Settings");
    // The empty captions are filled by index in UpdateSettingsWindow, so this order of buttons
    // must match the Settings indices it uses.
    Button(settings, 20, 40, 260, "", ToggleFullscreen);
    Button(settings, 180, 72, 45, "-", Quieter);
    Button(settings, 235, 72, 45, "+", Louder);
    Button(settings, 20, 104, 260, "", ToggleStats);
    Button(settings, 200, 146, 80, "Close", CloseSettings);
    // The window's second text after the title: the volume line UpdateSettingsWindow writes as
    // Texts[1].
    AddText(settings, 24, 76, "");

    TOGLWindow& question = Gui().QuitQuestion;
    CentredWindow(question, 260, 125);
    question.Alpha = 1.0f;
    AddText(question, 12, 6, "Quit");
    AddText(question, 20, 40, "Quit without saving?");
    Button(question, 20, 70, 100, "Quit", QuitAnyway);
    Button(question, 140, 70, 100, "Cancel", KeepPlaying);
    // Fills the empty settings captions now that the window exists.
    UpdateSettingsWindow();
}

void UpdateSettingsWindow() {
    TOGLWindow& settings = Gui().SettingsWindow;
    // Does nothing until the window has its buttons and texts, as before BuildPauseMenus has run.
    if (settings.Buttons.size() <= SettingsClose || settings.Texts.size() < 2) return;
    settings.Buttons[SettingsFullscreen].Caption = "Full screen: " + OnOff(WorldState.Fullscreen);
    settings.Buttons[SettingsStats].Caption =
        "Frame rate and objects: " + OnOff(WorldState.ShowStats);
    settings.Texts[1].Text = "Volume: " + std::to_string(WorldState.MasterVolume) + "%";
}

void OpenPauseMenu() {
    // The verb menu is closed so it doesn't stay open under the pause menu.
    CloseVerbMenu();
    Gui().PauseMenu.Shown = true;
}

void OpenSettings() {
    UpdateSettingsWindow();
    Gui().SettingsWindow.Shown = true;
}

void RequestQuit() {
    // A negative LastSaveMillis means no save yet. Quitting within RecentSaveMillis of a save
    // skips the question.
    const bool recent = WorldState.LastSaveMillis >= 0 &&
                        SteadyMillis() - WorldState.LastSaveMillis <= RecentSaveMillis;
    if (recent)
        WorldState.Quit = true;
    else
        Gui().QuitQuestion.Shown = true;
}

void EscapePressed() {
    TGuiState& gui = Gui();
    if (SlotWindowOpen()) {
        CloseSlotWindow();
        return;
    }
    // The quit question lies over settings, which lies over the pause menu. Each press hides only
    // the first of them that is shown.
    for (TOGLWindow* w : {&gui.QuitQuestion, &gui.SettingsWindow, &gui.PauseMenu}) {
        if (w->Shown) {
            w->Shown = false;
            return;
        }
    }
    // With none of these windows open, Escape closes a dialog, then the main menu, then the verb
    // menu. Only when none of those is open does it open the pause menu.
    if (DialogOpen()) {
        CloseDialog();
    } else if (gui.MainMenu.Shown) {
        CloseMainMenu();
    } else if (gui.VerbMenu.Shown) {
        CloseVerbMenu();
    } else {
        OpenPauseMenu();
    }
}

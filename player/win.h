#pragma once
// The player's window: SDL gives the window, the GL context, the events and the message
// boxes. SDL's events are translated into the messages of a small window procedure, and the
// main loop pumps those messages and draws a frame whenever none is waiting.
#include <cstdint>
#include <string>

union SDL_Event;

// Added to the window's title while the game waits for another program's write to the package.
inline constexpr const char* WaitingNote =
    " - waiting for another program to finish writing the game";

enum class TMessageKind {
    Other,
    Create,
    Size, // X, Y: the new client width and height
    Close,
    KeyDown,     // Param: virtual-key code
    KeyUp,       // Param: virtual-key code
    Timer,       // Param: timer id
    MouseMove,   // X, Y: client position, top-down
    LButtonDown, // X, Y: client position, top-down
    LButtonUp,
    RButtonDown,
    Quit, // Param: exit code
};

struct TMessage {
    TMessageKind Kind = TMessageKind::Other;
    int32_t Param = 0;
    int32_t X = 0;
    int32_t Y = 0;
};

// Creates the window and its GL context and starts the game in it (ResizeScene, LoadGame,
// LoadScene of the start scene, StartGame). Each failed step shows its own message box,
// tears down what exists and returns false. A document error from starting the game tears
// the window down and goes on to the caller.
bool CreateGameWindow(int32_t width, int32_t height, bool fullscreen, int32_t colourBits);
// Tears down the context, the window and the video subsystem; every step runs even when an
// earlier one failed.
void glKillWnd(bool fullscreen);
// Puts the window into full screen (the desktop's, no mode switch) or back as
// WorldState.Fullscreen says; a failure is reported and leaves the flag as the window is.
void ApplyFullscreen();
// The picture's 4:3 viewport and a 45-degree projection for a drawable of the new size; a
// height of 0 counts as 1.
void ResizeScene(int32_t width, int32_t height);
// Handles one message; returns 0 for every message it knows.
int64_t WndProc(const TMessage& message);
// Creates the window, pumps messages and draws frames (at most 60 a second) until the quit
// flag is set; returns the quit message's exit code, 0 when none came, and 0 when the window
// could not be created (GameWindowFailed says so).
int RunMainLoop();
// From now on SIGUSR1 brings the game's window to the front instead of ending the player (the
// signal's default): the editor sends it when Play is pressed while the game runs.
void ListenForRaise();
// The scene the game starts in instead of the game document's start scene ("" for that one).
void SetStartScene(const std::string& id);
bool GameWindowFailed();

// Turns the held keys into the next frame's steps (none while a menu, a dialog or the pause
// menu is open).
void ReadKeys();
// The FPS timer's text for frames counted over one 1500 ms interval.
std::string FpsText(int32_t frames);
// The Windows virtual-key code of an SDL key code, 0 for keys without one.
uint8_t VirtualKeyOf(int32_t sdlKeycode);
// SDL event to window message; false for events the window procedure never sees.
bool TranslateEvent(const SDL_Event& event, TMessage& message);
// Posts the quit message, which ends the loop after the messages before it.
void PostQuitMessage(int32_t exitCode);

// text with a line break put at the last space before each line would pass width characters
// (a word longer than that stays whole); the breaks text has are kept.
std::string WrapBoxText(const std::string& text, size_t width);
// An error box with the caption "Error"; the text goes to standard error when no box can be
// shown.
void ShowErrorBox(const std::string& text);
// A message box with its own caption (the bitmap reader's "BMP Unit"); standard error when
// none can be shown.
void ShowMessageBox(const std::string& text, const std::string& caption);
// Whether the game ended because the player closed it while it waited for another program's
// write to the package.
bool QuitWhileWaiting();
// Bits per pixel of the desktop, or 0 when the display cannot be asked.
int32_t DesktopColourBits();

// Keeps frames at most 60 a second: each frame starts a period, and the next frame is due
// when it has passed. Times are in microseconds of a monotonic clock.
class TFramePacer {
public:
    static constexpr uint64_t DefaultPeriod = 1000000 / 60;

    explicit TFramePacer(uint64_t period = DefaultPeriod) : FPeriod(period) {}
    bool Due(uint64_t now) const { return !FStarted || now >= FNext; }
    uint64_t Remaining(uint64_t now) const { return Due(now) ? 0 : FNext - now; }
    // A frame starts now. The next one is due one period after this one was due, so that
    // waking a little late does not lower the rate; a frame that was late by a whole period
    // or more starts the count afresh instead of bringing a burst of frames to catch up.
    void Start(uint64_t now) {
        FNext = (!FStarted || now >= FNext + FPeriod) ? now + FPeriod : FNext + FPeriod;
        FStarted = true;
    }

private:
    uint64_t FPeriod;
    uint64_t FNext = 0;
    bool FStarted = false;
};

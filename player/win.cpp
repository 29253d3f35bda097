#include "player/win.h"

#include "engine/vengine.h"
#include "interface/PauseMenu.h"
#include "interface/gui.h"
#include "interface/guiSaves.h"
#include "log/Logger.h"
#include "logic/vlogic.h"
#include "package/DataFile.h"
#include "player/PlayerSaves.h"

#include "render/GLSubset.h"
#include <SDL.h>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>
#ifdef __EMSCRIPTEN__
#include "render/GLWeb.h"
#include <emscripten.h>
#else
#include <pthread.h>
#include <sys/prctl.h>
#endif

// From assets/TexturesDecode.h, whose pixel formats would clash with the window's.
void SetImageSideLimit(int32_t side);

namespace {

std::string StartSceneWanted;

// Set by SIGUSR1: whoever started the game (the editor's Play) asks for its window in front.
volatile std::sig_atomic_t RaiseWanted = 0;
extern "C" void AskForRaise(int) {
    RaiseWanted = 1;
}

struct TWindowState {
    bool VideoUp = false; // the counterpart of a registered window class
    SDL_Window* Window = nullptr;
    SDL_GLContext Context = nullptr;
    bool Failed = false;
    bool TimerRunning = false;
    // Escape is down: its repeats while held do nothing more.
    bool EscapeHeld = false;
    uint64_t TimerLast = 0; // ms
    std::deque<TMessage> Posted;
    bool QuitWhileWaiting = false;
};

TWindowState Win;

// Whether a close request (the close box, SDL's quit, Escape) waits among the window's events.
bool CloseRequested() {
    SDL_Event events[64];
    SDL_PumpEvents();
    const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_QUIT, SDL_KEYDOWN);
    for (int i = 0; i < count; ++i) {
        const SDL_Event& e = events[i];
        if (e.type == SDL_QUIT) return true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) return true;
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) return true;
    }
    return false;
}

// While another program's write keeps the package locked, the game waits for it rather than
// end: the window's title says what it waits for, and a close request ends the wait and the
// game.
class TWindowWaiter : public TPackageWaiter {
public:
    bool Waiting(double seconds) override {
        // A write takes milliseconds; only a longer wait is worth a note.
        if (seconds < 0.5 || !Win.Window) return true;
        if (!Shown) {
            Shown = true;
            Log("waiting for another program to finish writing " + WorldState.PackageFileName,
                "engine");
            SDL_SetWindowTitle(Win.Window, (WorldState.WindowTitle + WaitingNote).c_str());
        }
        if (CloseRequested()) {
            Win.QuitWhileWaiting = true;
            return false;
        }
        return true;
    }
    void Done() override {
        if (Shown && Win.Window) SDL_SetWindowTitle(Win.Window, WorldState.WindowTitle.c_str());
        Shown = false;
    }

private:
    bool Shown = false;
};

TWindowWaiter PackageWaiter;

// SDL shows its message box from a child process that it forks. A player killed while its
// box is up would leave the box behind, and while SDL's own handlers are in place SIGTERM
// and SIGINT only queue a quit event that nobody reads until the box is closed. So while a box
// is shown, those signals end the player, and the box's process ends with it.
#ifdef __EMSCRIPTEN__
// The browser shows its own boxes, in no other process.
class TBoxSignals {
public:
    TBoxSignals() {}
};
#else
volatile sig_atomic_t BoxShowing = 0;
pid_t BoxOwner = 0;

void BoxProcessStarted() {
    if (!BoxShowing) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The player may have ended before the line above.
    if (::getppid() != BoxOwner) _exit(1);
}

class TBoxSignals {
public:
    TBoxSignals() {
        static std::once_flag registered;
        std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, BoxProcessStarted); });
        for (size_t i = 0; i < std::size(Signals); ++i) {
            ::sigaction(Signals[i], nullptr, &Saved[i]);
            // A signal the player was started to ignore stays ignored.
            if (Saved[i].sa_handler != SIG_IGN) std::signal(Signals[i], SIG_DFL);
        }
        BoxOwner = ::getpid();
        BoxShowing = 1;
    }
    ~TBoxSignals() {
        BoxShowing = 0;
        for (size_t i = 0; i < std::size(Signals); ++i) ::sigaction(Signals[i], &Saved[i], nullptr);
    }
    TBoxSignals(const TBoxSignals&) = delete;
    TBoxSignals& operator=(const TBoxSignals&) = delete;

private:
    static constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction Saved[std::size(Signals)]{};
};
#endif

uint64_t NowMicros() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t NowMillis() {
    return NowMicros() / 1000;
}

bool Fail(const char* text) {
    ShowErrorBox(text);
    Win.Failed = true;
    return false;
}

// The pixel format request, and what to leave out, in turn, when the system cannot give it.
struct TPixelFormat {
    bool ColourBits;
    bool Stencil;
    bool Accumulation;
};
constexpr TPixelFormat PixelFormats[] = {
    {true, true, true}, {true, true, false}, {true, false, false}, {false, false, false}};

void RequestPixelFormat(const TPixelFormat& format, int32_t colourBits) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, format.ColourBits ? colourBits : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.Stencil ? 1 : 0);
    // SDL asks per channel; one bit each is the nearest to "one accumulation bit".
    const int accum = format.Accumulation ? 1 : 0;
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, accum);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, accum);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, accum);
#ifdef __EMSCRIPTEN__
    // WebGL 2: the drawing back end's shader and textures of any size need it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#endif
}

// Fetches the next message: posted ones first, then the window's events, then the FPS timer
// (like a system timer, it only fires when nothing else is waiting).
bool PeekGameMessage(TMessage& message) {
    if (!Win.Posted.empty()) {
        message = Win.Posted.front();
        Win.Posted.pop_front();
        return true;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (TranslateEvent(event, message)) return true;
    }
    const uint64_t now = NowMillis();
    if (Win.TimerRunning &&
        now - Win.TimerLast >= static_cast<uint64_t>(WorldState.FpsTimerInterval)) {
        Win.TimerLast = now;
        message = {TMessageKind::Timer, WorldState.FpsTimerId, 0, 0};
        return true;
    }
    return false;
}

// The pointer record from a window position; false when it lies on a bar (the pointer then
// stays at the picture's nearest edge).
bool SetPointer(int32_t clientX, int32_t clientY) {
    int ww = WorldState.DrawableWidth, wh = WorldState.DrawableHeight;
    int dw = ww, dh = wh;
    if (Win.Window) {
        SDL_GetWindowSize(Win.Window, &ww, &wh);
        SDL_GL_GetDrawableSize(Win.Window, &dw, &dh);
    }
    return WindowToLogical(WorldState.Viewport, ww, wh, dw, dh, clientX, clientY,
                           WorldState.Mouse.X, WorldState.Mouse.Y);
}

void SettingsChanged() {
    if (WorldState.SettingsChanged) WorldState.SettingsChanged();
}

} // namespace

std::string WrapBoxText(const std::string& text, size_t width) {
    std::string wrapped;
    size_t lineStart = 0; // in wrapped
    size_t lastSpace = std::string::npos;
    for (char c : text) {
        wrapped += c;
        if (c == '\n') {
            lineStart = wrapped.size();
            lastSpace = std::string::npos;
            continue;
        }
        if (c == ' ') lastSpace = wrapped.size() - 1;
        if (wrapped.size() - lineStart > width && lastSpace != std::string::npos) {
            wrapped[lastSpace] = '\n';
            lineStart = lastSpace + 1;
            lastSpace = std::string::npos;
        }
    }
    return wrapped;
}

void ShowMessageBox(const std::string& text, const std::string& caption) {
    TBoxSignals signals;
    // The box grows with its longest line and would run off the screen.
    const std::string lines = WrapBoxText(text, 90);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), lines.c_str(), nullptr))
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

bool QuitWhileWaiting() {
    return Win.QuitWhileWaiting;
}

void ShowErrorBox(const std::string& text) {
    ShowMessageBox(text, "Error");
}

int32_t DesktopColourBits() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
    SDL_DisplayMode mode{};
    int32_t bits = 0;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) bits = SDL_BITSPERPIXEL(mode.format);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return bits;
}

bool CreateGameWindow(int32_t width, int32_t height, bool fullscreen, int32_t colourBits) {
    Win.Failed = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail("Failed to register the window class!");
    Win.VideoUp = true;
    // Without a display SDL falls back to drawing off screen, and the game would run unseen
    // until killed. Only a driver asked for by name (as the tests do) may be such a one.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((!asked || !*asked) && driver &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0))
        return Fail("No display available: set DISPLAY (or WAYLAND_DISPLAY) to the display the "
                    "game should show on.");

    // The window opens at a whole multiple of the game's size that suits the desktop; full
    // screen takes the desktop as it is, without a mode switch.
    SDL_Rect desktop{0, 0, width, height};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
    const int32_t logicalWidth = width, logicalHeight = height;
    InitialWindowSize(desktop.w, desktop.h, width, height);
    const bool hideCursor = fullscreen || !WorldState.CursorVisibleInWindow;
    SDL_ShowCursor(hideCursor ? SDL_DISABLE : SDL_ENABLE);

    // Creating an SDL window for GL chooses and sets its pixel format in one step.
    const Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    for (const TPixelFormat& format : PixelFormats) {
        RequestPixelFormat(format, colourBits);
        Win.Window = SDL_CreateWindow(WorldState.WindowTitle.c_str(), 0, 0, width, height, flags);
        if (Win.Window) break;
    }
    if (!Win.Window) {
        // No format fitted, or no window can be made at all: a plain window tells which.
        SDL_Window* plain = SDL_CreateWindow("", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (plain) SDL_DestroyWindow(plain);
        glKillWnd(fullscreen);
        return Fail(plain ? "Unable to find a suitable pixel format" : "Unable to create window!");
    }
    SDL_SetWindowMinimumSize(Win.Window, logicalWidth / 2, logicalHeight / 2);

    Win.Context = SDL_GL_CreateContext(Win.Window);
    if (!Win.Context) {
        glKillWnd(fullscreen);
        return Fail("Unable to create an OpenGL rendering context");
    }
    if (SDL_GL_MakeCurrent(Win.Window, Win.Context) != 0) {
        glKillWnd(fullscreen);
        return Fail("Unable to activate OpenGL rendering context");
    }
    // Images larger than the implementation takes as a texture are refused like other bad
    // images, not handed to OpenGL to fail there.
    GLint largestTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
    SetImageSideLimit(largestTexture);
    // The loop paces itself; a swap that waits for the display would pace it twice.
    SDL_GL_SetSwapInterval(0);

    int drawableWidth = width, drawableHeight = height;
    SDL_GL_GetDrawableSize(Win.Window, &drawableWidth, &drawableHeight);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(29.0f / 255.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    Win.TimerLast = NowMillis();
    Win.TimerRunning = true;
    SDL_ShowWindow(Win.Window);
    SDL_GL_SwapWindow(Win.Window);
    SDL_RaiseWindow(Win.Window);
    // Without a window manager raising does not move the keyboard focus; this does.
    SDL_SetWindowInputFocus(Win.Window);
    WorldState.SwapBuffers = [] {
#ifdef __EMSCRIPTEN__
        GLWebFinishFrame();
#endif
        SDL_GL_SwapWindow(Win.Window);
    };
    WorldState.MessageBox = ShowMessageBox;
    WorldState.Beep = [] { std::fputs("\a", stderr); };
    SetPackageReadWaiter(&PackageWaiter);

    if (fullscreen) ApplyFullscreen();
    SDL_GL_GetDrawableSize(Win.Window, &drawableWidth, &drawableHeight);

    try {
        ResizeScene(drawableWidth, drawableHeight);
        LoadGame();
        if (!StartSceneWanted.empty()) WorldState.StartSceneId = StartSceneWanted;
        WorldState.WindowTitle = WorldState.GameTitle;
        SDL_SetWindowTitle(Win.Window, WorldState.WindowTitle.c_str());
        LoadScene(WorldState.StartSceneId);
        StartGame();
    } catch (...) {
        glKillWnd(fullscreen);
        throw;
    }
    return true;
}

void glKillWnd(bool fullscreen) {
    if (fullscreen) {
        Log("restore from fullscreen", "glKillWnd");
        if (Win.Window) SDL_SetWindowFullscreen(Win.Window, 0);
        SDL_ShowCursor(SDL_ENABLE);
    }
    // SDL's teardown calls report nothing except releasing the context; steps for handles
    // that were never made are skipped.
    if (Win.Context) {
        if (SDL_GL_MakeCurrent(Win.Window, nullptr) != 0)
            ShowErrorBox("Release of DC and RC failed!");
        SDL_GL_DeleteContext(Win.Context);
        Win.Context = nullptr;
    }
    if (Win.Window) {
        SDL_DestroyWindow(Win.Window);
        Win.Window = nullptr;
    }
    WorldState.SwapBuffers = nullptr;
    WorldState.MessageBox = nullptr;
    WorldState.Beep = nullptr;
    SetPackageReadWaiter(nullptr);
    Win.TimerRunning = false;
    Win.Posted.clear();
    if (Win.VideoUp) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Win.VideoUp = false;
    }
}

void ApplyFullscreen() {
    if (!Win.Window) return;
    const bool now = (SDL_GetWindowFlags(Win.Window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (now == WorldState.Fullscreen) return;
    if (SDL_SetWindowFullscreen(Win.Window,
                                WorldState.Fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log(std::string("full screen: ") + SDL_GetError(), "engine");
        if (WorldState.Fullscreen) ShowErrorBox("Unable to switch to fullscreen!");
        WorldState.Fullscreen = now;
    }
}

void ResizeScene(int32_t width, int32_t height) {
    if (height == 0) height = 1;
    // The picture keeps its 4:3 shape in the middle of the window, black bars around it.
    SetScreenSize(width, height);
    const TPixelRect& v = WorldState.Viewport;
    glViewport(v.X, v.Y, v.Width, v.Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(v.Width) / static_cast<double>(v.Height), 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::string FpsText(int32_t frames) {
    // nearbyint rounds ties to even in the default rounding mode.
    const double fps = std::nearbyint(static_cast<double>(frames) * 1000.0 / 1500.0);
    return std::to_string(static_cast<int64_t>(fps)) + " FPS";
}

int64_t WndProc(const TMessage& message) {
    switch (message.Kind) {
    case TMessageKind::Size:
        ResizeScene(message.X, message.Y);
        return 0;
    case TMessageKind::Close:
        PostQuitMessage(0);
        return 0;
    case TMessageKind::KeyDown:
        if (message.Param == VK_F5 || message.Param == VK_F9) {
            // Held down, a key repeats: only the press saves or loads.
            if (WorldState.KeyDown[static_cast<uint8_t>(message.Param)] == 0)
                SaveKeyDown(message.Param);
            WorldState.KeyDown[static_cast<uint8_t>(message.Param)] = 1;
            return 0;
        }
        if (message.Param == VK_ESCAPE) {
            // Held down, Escape repeats: only the press counts.
            if (!Win.EscapeHeld) EscapePressed();
            Win.EscapeHeld = true;
            return 0;
        }
        if (message.Param == VK_F11 ||
            (message.Param == VK_RETURN && WorldState.KeyDown[VK_MENU] != 0)) {
            if (WorldState.KeyDown[static_cast<uint8_t>(message.Param)] == 0) {
                WorldState.Fullscreen = !WorldState.Fullscreen;
                ApplyFullscreen();
                UpdateSettingsWindow();
                SettingsChanged();
            }
        } else if (message.Param == VK_F3 &&
                   WorldState.KeyDown[static_cast<uint8_t>(message.Param)] == 0) {
            WorldState.ShowStats = !WorldState.ShowStats;
            UpdateSettingsWindow();
            SettingsChanged();
        }
        WorldState.KeyDown[static_cast<uint8_t>(message.Param)] = 1;
        WorldState.KeyPressed[static_cast<uint8_t>(message.Param)] = 1;
        return 0;
    case TMessageKind::KeyUp:
        if (message.Param == VK_ESCAPE) Win.EscapeHeld = false;
        WorldState.KeyDown[static_cast<uint8_t>(message.Param)] = 0;
        return 0;
    case TMessageKind::Timer:
        if (message.Param == WorldState.FpsTimerId) {
            WorldState.FpsText = FpsText(WorldState.FrameCounter);
            WorldState.FrameCounter = 0;
        }
        return 0;
    case TMessageKind::MouseMove:
        SetPointer(message.X, message.Y);
        // Dragging: a held button keeps pressing the interface.
        if (WorldState.Mouse.Button == 1) InterfacePress();
        return 0;
    case TMessageKind::LButtonDown:
        // A click on a bar is outside the game.
        if (!SetPointer(message.X, message.Y)) return 0;
        WorldState.Mouse.Button = 1;
        InterfacePress();
        PickItem();
        return 0;
    case TMessageKind::LButtonUp:
        WorldState.Mouse.Button = 0;
        InterfaceRelease();
        return 0;
    case TMessageKind::RButtonDown:
        if (!SetPointer(message.X, message.Y)) return 0;
        if (!DialogOpen() && !GamePaused()) OpenMainMenu();
        return 0;
    case TMessageKind::Create:
    case TMessageKind::Quit:
    case TMessageKind::Other:
        return 0;
    }
    return 0;
}

void PostQuitMessage(int32_t exitCode) {
    Win.Posted.push_back({TMessageKind::Quit, exitCode, 0, 0});
}

void ReadKeys() {
    // A key counts as held when it is down now or went down since the keys were last read:
    // a tap between two frames is seen once, a held key as before.
    std::array<bool, KeyCount> key{};
    for (size_t k = 0; k < key.size(); ++k)
        key[k] = WorldState.KeyDown[k] != 0 || WorldState.KeyPressed[k] != 0;
    WorldState.KeyPressed.fill(0);
    if (WorldState.Gui.MainMenu.Shown) return;
    WorldState.WalkStep = 0.0f;
    WorldState.TurnStep = 0.0f;
    WorldState.PitchStep = 0.0f;
    WorldState.StrafeStepPlus = 0.0f;
    WorldState.StrafeStepMinus = 0.0f;
    // Later lines win when opposite keys are held together. W, A, S and D do as the arrows.
    if (key[VK_UP] || key['W']) WorldState.WalkStep = 0.2f;
    if (key[VK_DOWN] || key['S']) WorldState.WalkStep = -0.2f;
    if (key[VK_LEFT] || key['A']) WorldState.TurnStep = 0.8f;
    if (key[VK_RIGHT] || key['D']) WorldState.TurnStep = -0.8f;
    if (key[VK_PRIOR]) WorldState.PitchStep = 0.8f;
    if (key[VK_NEXT]) WorldState.PitchStep = -0.8f;
    if (key[VK_SPACE]) WorldState.LevelView = true;
    // While the player talks or the game is paused, the world waits.
    if (DialogOpen() || GamePaused()) {
        WorldState.WalkStep = WorldState.TurnStep = WorldState.PitchStep = 0.0f;
        WorldState.LevelView = false;
    }
}

void ListenForRaise() {
    std::signal(SIGUSR1, AskForRaise);
}

void SetStartScene(const std::string& id) {
    StartSceneWanted = id;
}

bool GameWindowFailed() {
    return Win.Failed;
}

#ifdef __EMSCRIPTEN__
namespace {

TFramePacer WebPacer;

// One turn of the loop below per animation frame the browser gives: the messages that came,
// then a frame when one is due. The browser never lets the loop itself block.
void WebLoopTurn() {
    try {
        TMessage message;
        while (PeekGameMessage(message)) {
            if (message.Kind == TMessageKind::Quit) WorldState.Quit = true;
            else WndProc(message);
        }
        const uint64_t now = NowMicros();
        if (!WorldState.Quit && WebPacer.Due(now)) {
            WebPacer.Start(now);
            WorldState.FrameCounter += 1;
            DrawFrame();
            ReadKeys();
        }
    } catch (const std::exception& e) {
        Log(e.what(), "engine");
        ShowErrorBox(e.what());
        WorldState.Quit = true;
    }
    if (WorldState.Quit) {
        emscripten_cancel_main_loop();
        glKillWnd(WorldState.Fullscreen);
    }
}

} // namespace
#endif

int RunMainLoop() {
    WorldState.Quit = false;
    if (!CreateGameWindow(WorldState.WindowWidth, WorldState.WindowHeight, WorldState.Fullscreen,
                          WorldState.ColourBits))
        return 0;
    int exitCode = 0;
    try {
        StartSaving();
    } catch (...) {
        glKillWnd(WorldState.Fullscreen);
        throw;
    }
#ifdef __EMSCRIPTEN__
    // Hands the page back to the browser for good; WebLoopTurn carries on from here.
    emscripten_set_main_loop(WebLoopTurn, 0, 1);
#endif
    TFramePacer pacer;
    try {
        while (!WorldState.Quit) {
            if (RaiseWanted) {
                RaiseWanted = 0;
                SDL_RaiseWindow(Win.Window);
                SDL_SetWindowInputFocus(Win.Window);
            }
            TMessage message;
            if (PeekGameMessage(message)) {
                if (message.Kind == TMessageKind::Quit) {
                    WorldState.Quit = true;
                    exitCode = message.Param;
                } else {
                    WndProc(message);
                }
                continue;
            }
            const uint64_t now = NowMicros();
            if (!pacer.Due(now)) {
                // Sleep out the rest of the frame's period; input waits at most that long.
                // (SDL's own waiting for events wakes itself with messages to the window,
                // and one sent as the window goes away ends the program with an X error.)
                std::this_thread::sleep_for(std::chrono::microseconds(pacer.Remaining(now)));
                continue;
            }
            pacer.Start(now);
            WorldState.FrameCounter += 1;
            DrawFrame();
            ReadKeys();
        }
    } catch (...) {
        glKillWnd(WorldState.Fullscreen);
        throw;
    }
    glKillWnd(WorldState.Fullscreen);
    return exitCode;
}

namespace {

// Keys outside the letter, digit, function and keypad digit ranges.
constexpr std::pair<SDL_Keycode, uint8_t> VirtualKeys[] = {
    {SDLK_BACKSPACE, 8},      {SDLK_TAB, 9},           {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},      {SDLK_LSHIFT, 16},       {SDLK_RSHIFT, 16},
    {SDLK_LCTRL, 17},         {SDLK_RCTRL, 17},        {SDLK_LALT, 18},
    {SDLK_RALT, 18},          {SDLK_PAUSE, 19},        {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE},  {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_END, 35},          {SDLK_HOME, 36},
    {SDLK_LEFT, VK_LEFT},     {SDLK_UP, VK_UP},        {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},     {SDLK_INSERT, 45},       {SDLK_DELETE, 46},
    {SDLK_KP_0, 96},          {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107},
    {SDLK_KP_MINUS, 109},     {SDLK_KP_PERIOD, 110},   {SDLK_KP_DIVIDE, 111},
};

} // namespace

uint8_t VirtualKeyOf(int32_t sdlKeycode) {
    const SDL_Keycode k = sdlKeycode;
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint8_t>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<uint8_t>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<uint8_t>(112 + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<uint8_t>(97 + (k - SDLK_KP_1));
    for (const auto& [sdl, vk] : VirtualKeys) {
        if (sdl == k) return vk;
    }
    return 0;
}

bool TranslateEvent(const SDL_Event& event, TMessage& message) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const uint8_t vk = VirtualKeyOf(event.key.keysym.sym);
        if (vk == 0) return false;
        message = {event.type == SDL_KEYDOWN ? TMessageKind::KeyDown : TMessageKind::KeyUp, vk, 0,
                   0};
        return true;
    }
    case SDL_MOUSEMOTION:
        message = {TMessageKind::MouseMove, 0, event.motion.x, event.motion.y};
        return true;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT)
            message = {TMessageKind::LButtonDown, 0, event.button.x, event.button.y};
        else if (event.button.button == SDL_BUTTON_RIGHT)
            message = {TMessageKind::RButtonDown, 0, event.button.x, event.button.y};
        else
            return false;
        return true;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        message = {TMessageKind::LButtonUp, 0, event.button.x, event.button.y};
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // The picture is drawn in pixels, which a high-DPI window has more of than units.
            int w = event.window.data1, h = event.window.data2;
            if (SDL_Window* window = SDL_GetWindowFromID(event.window.windowID))
                SDL_GL_GetDrawableSize(window, &w, &h);
            message = {TMessageKind::Size, 0, w, h};
            return true;
        }
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            message = {TMessageKind::Close, 0, 0, 0};
            return true;
        }
        return false;
    case SDL_QUIT:
        // SDL's own quit request (the last window closing, an interrupt) is the close box.
        message = {TMessageKind::Close, 0, 0, 0};
        return true;
    default:
        return false;
    }
}

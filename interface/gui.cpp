#include "interface/gui.h"

#include "assets/Textures.h"
#include "common/Stream.h"
#include "engine/vengine.h"
#include "engine/vengineDocs.h"
#include "interface/guiDialog.h"
#include "interface/guiSaves.h"
#include "package/DataFile.h"
#include "xml/Utf8.h"

#include "render/GLSubset.h"
#include <algorithm>

namespace {

TGuiState& Gui() {
    return WorldState.Gui;
}

// One quad of a batch: x and y ranges in the current frame, s and t ranges of the skin.
void Quad(float x0, float x1, float y0, float y1, float s0, float s1, float t0, float t1,
          float z = 0.0f) {
    glTexCoord2f(s0, t0);
    glVertex3f(x0, y0, z);
    glTexCoord2f(s1, t0);
    glVertex3f(x1, y0, z);
    glTexCoord2f(s1, t1);
    glVertex3f(x1, y1, z);
    glTexCoord2f(s0, t1);
    glVertex3f(x0, y1, z);
}

constexpr int32_t MessageLineStep = 18;
// Room kept between a caption and its button's edges, and a text and its window's frame.
constexpr int32_t CaptionMargin = 4;
constexpr int32_t TitleBarHeight = 27;
constexpr int32_t CloseBoxRoom = 24; // from the window's right edge
// More than a window with its children and widgets takes in depth.
constexpr float WindowLift = 0.15f;

float F(int32_t v) {
    return static_cast<float>(v);
}

// Title bar, borders, bottom, client area and close box, in the window's frame.
void DrawFrame(const TOGLWindow& w) {
    const float W = F(w.Width), H = F(w.Height);
    glBegin(GL_QUADS);
    Quad(0, 63, 0, -27, 0, 0.5f, 1, 0.7890625f);
    Quad(63, W - 32, 0, -27, 0.5f, 0.75f, 1, 0.7890625f);
    Quad(W - 32, W, 0, -27, 0.75f, 1, 1, 0.7890625f);
    Quad(0, 6, -27, 27 - H, 0, 0.046875f, 0.7890625f, 0.2109375f);
    Quad(0, 63, 27 - H, -H, 0, 0.5f, 0.2109375f, 0);
    Quad(63, W - 32, 27 - H, -H, 0.5f, 0.75f, 0.2109375f, 0);
    Quad(W - 32, W, 27 - H, -H, 0.75f, 1, 0.2109375f, 0);
    Quad(W - 7, W, -27, 27 - H, 0.9453125f, 1, 0.7890625f, 0.2109375f);
    Quad(6, W - 7, -25, 25 - H, 0.0703125f, 0.3046875f, 0.75f, 0.5f);
    Quad(W - 22, W - 6, -8, -24, 0.8125f, 0.9375f, 0.75f, 0.625f, 0.01f);
    glEnd();
}

// Nine quads with 10-unit borders, so that the panel's frame keeps its width at any size.
void DrawPanel(const TOGLPanel& p) {
    if (!p.Shown) return;
    const float xs[4] = {F(p.X), F(p.X) + 10, F(p.X + p.Width) - 10, F(p.X + p.Width)};
    const float ss[4] = {0.0625f, 0.140625f, 0.234375f, 0.3125f};
    const float ys[4] = {-F(p.Y), -F(p.Y) - 10, 10 - F(p.Y) - F(p.Height), -F(p.Y) - F(p.Height)};
    const float ts[4] = {0.5f, 0.421875f, 0.328125f, 0.25f};
    glBegin(GL_QUADS);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            Quad(xs[col], xs[col + 1], ys[row], ys[row + 1], ss[col], ss[col + 1], ts[row],
                 ts[row + 1]);
    glEnd();
}

void DrawButton(const TOGLButton& b) {
    if (!b.Shown) return;
    const bool down = b.Pressed || b.Highlighted;
    const float x = F(b.X), w = F(b.Width), y0 = -F(b.Y), y1 = -F(b.Y) - F(b.Height);
    const float s[4] = {down ? 0.4453125f : 0.3203125f, down ? 0.484375f : 0.359375f,
                        down ? 0.515625f : 0.390625f, down ? 0.5546875f : 0.4296875f};
    const float xs[4] = {x, x + 6, x + w - 6, x + w};
    glBegin(GL_QUADS);
    for (int i = 0; i < 3; ++i)
        Quad(xs[i], xs[i + 1], y0, y1, s[i], s[i + 1], 0.7421875f, 0.546875f);
    glEnd();
}

// A caption or text from CaptionBoxes; a pressed caption moves one unit right and down, a
// disabled one is grey.
void DrawCaption(const TCaptionBox& box, float alpha) {
    const bool pressed = box.Button && box.Button->Pressed;
    if (box.Button && box.Button->Disabled) glColor4f(0.55f, 0.55f, 0.55f, alpha);
    DrawText(box.X + (pressed ? 1 : 0), -box.Y - FontGlyphHeight - (pressed ? 1 : 0), box.Text);
    if (box.Button && box.Button->Disabled) glColor4f(1.0f, 1.0f, 1.0f, alpha);
}

void DrawInterfaceLines() {
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    DrawText(10, 10, WorldState.StatusText);
    // A long message is wrapped, its last line where a one-line message stands.
    const std::vector<std::string> lines = WrapText(WorldState.MessageText, OverlayWidth - 20);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawText(10, 30 + MessageLineStep * static_cast<int32_t>(lines.size() - 1 - i), lines[i]);
    if (!WorldState.ShowStats) return;
    DrawText(10, 400, WorldState.FpsText);
    DrawText(10, 430, WorldState.ObjectsDrawnText);
}

// The pointer's picture has its top-left corner (the arrow's tip) at the pointer.
void DrawPointer() {
    const float px = F(WorldState.Mouse.X), py = F(WorldState.Mouse.Y);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    Quad(px, px + PointerSize, py, py - PointerSize, 0.3125f, 0.5625f, 0.5f, 0.25f, 1.0f);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

bool Between(int32_t low, int32_t v, int32_t high) {
    return low < v && v < high;
}

// The pointer in window units: x as it is, y counted down from the top.
int32_t PointerX() {
    return WorldState.Mouse.X;
}
int32_t PointerY() {
    return InterfaceHeight - WorldState.Mouse.Y - TitleOffset;
}

} // namespace

void InitWindow(TOGLWindow& window, int32_t x, int32_t y, int32_t height, int32_t width) {
    window.X = x;
    window.Y = y;
    window.Height = height;
    window.Width = width;
    window.Shown = true;
    window.Depth = 0.0f;
    window.Alpha = 0.9f;
}

TOGLButton& AddButton(TOGLWindow& window, int32_t x, int32_t y, const std::string& caption,
                      int32_t height, int32_t width) {
    TOGLButton& b = window.Buttons.emplace_back();
    b.X = x;
    b.Y = y;
    b.Caption = caption;
    b.Height = height;
    b.Width = width;
    b.Owner = &window;
    b.Index = static_cast<int32_t>(window.Buttons.size()) - 1;
    // Good until the next button is added: the list may move then (owners stay right).
    return b;
}

TOGLText& AddText(TOGLWindow& window, int32_t x, int32_t y, const std::string& text) {
    return window.Texts.emplace_back(TOGLText{x, y, text, &window});
}

TOGLPanel& AddPanel(TOGLWindow& window, int32_t x, int32_t y, int32_t height, int32_t width) {
    return window.Panels.emplace_back(TOGLPanel{x, y, width, height, true, &window});
}

void AddChild(TOGLWindow& window, TOGLWindow& child) {
    window.Children.push_back(&child);
}

void DrawWindow(const TOGLWindow& window) {
    if (!window.Shown) return;
    glColor4f(1.0f, 1.0f, 1.0f, window.Alpha);
    glPushMatrix();
    glTranslatef(F(window.X), F(InterfaceHeight - TitleOffset - window.Y), window.Depth);
    DrawFrame(window);
    glTranslatef(0.0f, 0.0f, 0.01f);
    for (const TOGLPanel& p : window.Panels) DrawPanel(p);
    glTranslatef(0.0f, 0.0f, 0.01f);
    for (const TOGLButton& b : window.Buttons) DrawButton(b);
    for (const TCaptionBox& box : CaptionBoxes(window)) DrawCaption(box, window.Alpha);
    glPopMatrix();

    glPushMatrix();
    glTranslatef(0.0f, 0.0f, 0.1f);
    for (const TOGLWindow* child : window.Children) DrawWindow(*child);
    glPopMatrix();
}

void DrawInterface() {
    if (!Gui().Built) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glFrontFace(GL_CW);
    glDisable(GL_LIGHTING);
    if (WorldState.InterfaceOn) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, OverlayWidth, 0, OverlayHeight, 0, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    glTranslatef(0.0f, 0.0f, -1.0f);
    glEnable(GL_TEXTURE_2D);
    // The glyphs rebind the skin after each text, but the first window may come before any.
    glBindTexture(GL_TEXTURE_2D, Gui().SkinTexture);
    if (Gui().MainMenu.Shown) Gui().VerbMenu.Shown = false;

    UpdateDialogWindow();
    DrawInterfaceLines();
    // Each shown window lies above the ones before it, its buttons and texts included; the
    // pointer (at z 1) stays above them all.
    float lift = 0.0f;
    for (const TOGLWindow* w : TopWindows(Gui())) {
        if (!w->Shown) continue;
        glPushMatrix();
        glTranslatef(0.0f, 0.0f, lift);
        // The Save and Load window draws its slots' pictures over itself.
        if (w == &Gui().SlotWindow)
            DrawSlotWindow();
        else
            DrawWindow(*w);
        glPopMatrix();
        lift += WindowLift;
    }
    DrawPointer();

    glFrontFace(GL_CCW);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

bool WindowPress(TOGLWindow& w) {
    TGuiState& gui = Gui();
    if (!w.Shown) return false;
    if (gui.Dragging) {
        gui.DraggedWindow->X = gui.DragOffsetX + WorldState.Mouse.X;
        gui.DraggedWindow->Y = gui.DragOffsetY + InterfaceHeight - WorldState.Mouse.Y;
        return true;
    }
    for (TOGLWindow* child : w.Children) {
        if (WindowPress(*child)) return true;
    }
    const int32_t mx = PointerX(), my = PointerY();
    if (!Between(w.X, mx, w.X + w.Width) || !Between(w.Y, my, w.Y + w.Height)) return false;
    if (Between(w.X + w.Width - 22, mx, w.X + w.Width - 6) && Between(w.Y + 8, my, w.Y + 24)) {
        w.Shown = false;
        return true;
    }
    if (Between(w.Y + 1, my, w.Y + 26)) {
        gui.Dragging = true;
        gui.DragOffsetX = w.X - mx;
        gui.DragOffsetY = w.Y + WorldState.Mouse.Y - InterfaceHeight;
        gui.DraggedWindow = &w;
        return true;
    }
    for (TOGLButton& b : w.Buttons) {
        b.Pressed = false;
        if (Between(b.X, mx - w.X, b.X + b.Width) && Between(b.Y, my - w.Y, b.Y + b.Height)) {
            if (b.Disabled) return true;
            b.Pressed = true;
            gui.PressedWindow = &w;
            gui.PressedButton = b.Index;
            gui.LastPressedIndex = b.Index;
            return true;
        }
    }
    return true;
}

void InterfacePress() {
    if (SlotWindowPress()) return;
    TGuiState& gui = Gui();
    // While the game is paused only the topmost of its windows answers.
    for (TOGLWindow* w : {&gui.QuitQuestion, &gui.SettingsWindow, &gui.PauseMenu}) {
        if (w->Shown) {
            WindowPress(*w);
            return;
        }
    }
    // The dialog window lies over the others.
    UpdateDialogWindow();
    if (WindowPress(gui.DialogWindow)) return;
    WindowPress(gui.MainMenu);
    WindowPress(gui.VerbMenu);
}

void InterfaceRelease() {
    TGuiState& gui = Gui();
    gui.Dragging = false;
    WorldState.Mouse.Button = 0;
    if (!gui.PressedWindow) return;
    const size_t index = static_cast<size_t>(gui.PressedButton);
    if (index >= gui.PressedWindow->Buttons.size()) return;
    TOGLButton& b = gui.PressedWindow->Buttons[index];
    if (!b.Pressed) return;
    b.Pressed = false;
    if (b.OnRelease) b.OnRelease(b);
}

void OpenMainMenu() {
    Gui().MainMenu.Shown = true;
    KeepOnScreen(Gui().MainMenu);
}

std::vector<TOGLWindow*> TopWindows(TGuiState& gui) {
    return {&gui.MainMenu,       &gui.VerbMenu,     &gui.DialogWindow, &gui.PauseMenu,
            &gui.SettingsWindow, &gui.QuitQuestion, &gui.SlotWindow};
}

bool GamePaused() {
    const TGuiState& gui = Gui();
    return gui.PauseMenu.Shown || gui.SettingsWindow.Shown || gui.QuitQuestion.Shown ||
           gui.SlotWindow.Shown;
}

void KeepOnScreen(TOGLWindow& w) {
    // Window y counts down from overlay y 574; the overlay's top is at window y 94.
    const int32_t top = InterfaceHeight - TitleOffset - OverlayHeight;
    w.X = std::clamp(w.X, 0, std::max(0, OverlayWidth - w.Width));
    w.Y = std::clamp(w.Y, top, std::max(top, InterfaceHeight - TitleOffset - w.Height));
}

std::vector<TCaptionBox> CaptionBoxes(const TOGLWindow& w) {
    std::vector<TCaptionBox> boxes;
    for (const TOGLButton& b : w.Buttons) {
        if (!b.Shown || b.Caption.empty()) continue;
        TCaptionBox box;
        box.Text = FitText(b.Caption, b.Width - 2 * CaptionMargin);
        box.Width = TextWidth(box.Text);
        box.X = b.X + (b.Width - box.Width) / 2;
        box.Y = b.Y + (b.Height - FontGlyphHeight) / 2;
        box.Height = FontGlyphHeight;
        box.Button = &b;
        boxes.push_back(std::move(box));
    }
    for (const TOGLText& t : w.Texts) {
        if (t.Text.empty()) continue;
        const int32_t right = t.Y < TitleBarHeight ? w.Width - CloseBoxRoom : w.Width - 7;
        TCaptionBox box;
        box.Text = FitText(t.Text, right - CaptionMargin - t.X);
        box.Width = TextWidth(box.Text);
        box.X = t.X;
        box.Y = t.Y;
        box.Height = FontGlyphHeight;
        boxes.push_back(std::move(box));
    }
    return boxes;
}

void CloseMainMenu() {
    Gui().MainMenu.Shown = false;
}

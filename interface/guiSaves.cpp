/*
 * Builds and runs the Save and Load window from the shared slot state. OpenSlotWindow resets that
 * state, lists the slots, uploads each usable save's picture as its own texture and builds the
 * window. Every press on a cell or button changes the state and then rebuilds the whole window
 * from it with Build. ChooseSlot records a slot, and Act saves into it or loads from it; a load
 * asks once for confirmation while UnsavedProgress reports unsaved work. The picture textures are
 * held in the state, freed on reopening and closing, and drawn by DrawSlotWindow over the window
 * after DrawWindow.
 */
#include "interface/guiSaves.h"

#include "engine/vengine.h"
#include "interface/gui.h"
#include "log/Logger.h"
#include "logic/Dialogs.h"
#include "logic/GameSaves.h"
#include "logic/vlogic.h"

#include "render/GLSubset.h"
#include <algorithm>

using namespace slotwindow;

namespace {

// The pictures' texture: a power of two on each side, as OpenGL 1.1 wants.
constexpr int32_t TextureWidth = 256, TextureHeight = 128;
// The picture is drawn inside a cell 140 wide and centred in it: (140 - 4 - 96) / 2 = 20 units
// from the cell's left edge.
constexpr int32_t CellPictureWidth = 96, CellPictureHeight = 72;
// Vertical distance between the lines of text under a cell's picture.
constexpr int32_t LineStep = 15;

TGuiState& Gui() {
    return WorldState.Gui;
}
TSlotWindowState& State() {
    return WorldState.Gui.Slots;
}

// One unit of spacing is added after each glyph; this is the measure FitText uses for every text
// this window shortens.
int32_t Advance(unsigned char c) {
    return Gui().Font.Widths[c] + 1;
}

std::string Fit(const std::string& text, int32_t width) {
    return FitText(text, width, Advance);
}

// Entries of 0 stand for slots without a picture and have no texture to delete.
void FreePictures() {
    for (uint32_t& texture : State().Pictures) {
        if (texture != 0) glDeleteTextures(1, &texture);
    }
    State().Pictures.clear();
}

// Returns 0, meaning no picture, when there is none or it is larger than the texture. Otherwise
// row y is copied into the top-left corner of a zeroed 256 x 128 RGB buffer at byte y * 768. For a
// 160-wide picture, row 1 starts at byte 480 of the source and at byte 768 of the buffer.
uint32_t UploadPicture(const TSavePicture& picture) {
    if (picture.Rgb.empty() || picture.Width > TextureWidth || picture.Height > TextureHeight)
        return 0;
    std::vector<uint8_t> texels(static_cast<size_t>(TextureWidth) * TextureHeight * 3, 0);
    for (int32_t y = 0; y < picture.Height; ++y)
        std::copy_n(picture.Rgb.begin() + static_cast<ptrdiff_t>(y) * picture.Width * 3,
                    picture.Width * 3,
                    texels.begin() + static_cast<ptrdiff_t>(y) * TextureWidth * 3);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, TextureWidth, TextureHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 texels.data());
    // The skin texture is bound again, as DrawSlotWindow also does, so interface drawing after
    // this call keeps the skin.
    glBindTexture(GL_TEXTURE_2D, Gui().SkinTexture);
    return texture;
}

std::string SlotName(const TSlot& slot) {
    std::string title = SlotTitle(slot);
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
    return title;
}

// What the window says about the chosen slot.
std::string Details(const TSlotEntry& entry) {
    // Three cases: an unused slot, a save that cannot be loaded (its Problem text), or the slot
    // with its scene and date.
    if (!entry.Used) return SlotName(entry.Slot) + " is empty.";
    if (!entry.Usable) return entry.Problem;
    return SlotName(entry.Slot) + ": " + entry.Save.SceneName + ", saved " + entry.Save.Date;
}

void Build();

// Tag is the entry's index, set by AddCell. Choosing a slot clears a pending confirmation, so
// "Load anyway" applies only to the slot it was asked about.
void ChooseSlot(TOGLButton& button) {
    TSlotWindowState& state = State();
    state.Chosen = button.Tag;
    state.Confirming = false;
    state.Note = Details(state.Entries[static_cast<size_t>(button.Tag)]);
    Build();
}

void Cancel(TOGLButton&) {
    CloseSlotWindow();
}

// On success the game's message text reports the save and the window closes. On EVrwError the
// window stays open and shows the reason.
void SaveChosen(const TSlotEntry& entry) {
    try {
        WorldState.MessageText = SaveToSlot(entry.Slot);
        CloseSlotWindow();
    } catch (const EVrwError& e) {
        Log(std::string("save failed: ") + e.what(), "SaveWindow");
        State().Note = std::string("The game could not be saved: ") + e.what();
        Build();
    }
}

// A first press while there is unsaved progress only sets Confirming, which makes the button read
// "Load anyway". The next press passes this check. Only ESaveRefused is caught here.
void LoadChosen(const TSlotEntry& entry) {
    TSlotWindowState& state = State();
    if (!entry.Usable) {
        state.Note = Details(entry);
        Build();
        return;
    }
    if (!state.Confirming && UnsavedProgress()) {
        state.Confirming = true;
        state.Note = "Loading throws away what you have done since you last saved.";
        Build();
        return;
    }
    try {
        WorldState.MessageText = LoadFromSlot(entry.Slot);
        CloseSlotWindow();
    } catch (const ESaveRefused& e) {
        // The game goes on as it was; the window says why.
        state.Confirming = false;
        state.Note = e.what();
        Build();
    }
}

void Act(TOGLButton&) {
    TSlotWindowState& state = State();
    // Guards the index into Entries, both before any slot is chosen and when it is out of range.
    if (state.Chosen < 0 || state.Chosen >= static_cast<int32_t>(state.Entries.size())) {
        state.Note = "Choose a slot first.";
        Build();
        return;
    }
    const TSlotEntry entry = state.Entries[static_cast<size_t>(state.Chosen)];
    if (state.Mode == TSlotWindowMode::Save)
        SaveChosen(entry);
    else
        LoadChosen(entry);
}

void AddCell(TOGLWindow& w, const TSlotEntry& entry, int32_t index) {
    // For example, index 5 with 4 columns is column 1, row 1: cx = 12 + 140 = 152 and cy = 32 +
    // 124 = 156.
    const int32_t cx = Margin + index % Columns * CellWidth;
    const int32_t cy = GridTop + index / Columns * CellHeight;
    const int32_t room = CellWidth - 16;
    // The highlight panel for the chosen cell is added before the cell's text and button.
    if (index == State().Chosen) AddPanel(w, cx, cy, CellHeight - 4, CellWidth - 4);
    std::string first = SlotName(entry.Slot), second, third;
    if (!entry.Used) {
        second = "(empty)";
    } else if (!entry.Usable) {
        second = "(cannot be loaded)";
    } else {
        first += "  " + PlayTimeText(entry.Save.PlaySeconds);
        second = entry.Save.SceneName;
        third = entry.Save.Date;
    }
    // The text begins below the picture: 6 from the cell top (the same offset DrawSlotWindow
    // uses), plus the 72-unit picture, plus 2.
    const int32_t textTop = cy + 6 + CellPictureHeight + 2;
    AddText(w, cx + 8, textTop, Fit(first, room));
    AddText(w, cx + 8, textTop + LineStep, Fit(second, room));
    if (!third.empty()) AddText(w, cx + 8, textTop + 2 * LineStep, Fit(third, room));
    // Not drawn: the whole cell takes the press.
    TOGLButton& b = AddButton(w, cx, cy, "", CellHeight - 4, CellWidth - 4);
    b.Tag = index;
    b.OnRelease = ChooseSlot;
}

void AddBottomRow(TOGLWindow& w) {
    const TSlotWindowState& state = State();
    const std::string action = state.Mode == TSlotWindowMode::Save ? "Save"
                               : state.Confirming                  ? "Load anyway"
                                                                   : "Load";
    // Both buttons are right-aligned: cancelX = 584 - 12 - 110 = 462 and actX = 462 - 8 - 110 =
    // 344, which leaves the note 344 - 24 = 320 units.
    const int32_t cancelX = Width - Margin - ButtonWidth;
    const int32_t actX = cancelX - 8 - ButtonWidth;
    AddText(w, Margin, BottomRowTop + 5, Fit(state.Note, actX - 2 * Margin));
    TOGLButton& act = AddButton(w, actX, BottomRowTop, action, ButtonHeight, ButtonWidth);
    act.Shown = true;
    act.OnRelease = Act;
    TOGLButton& cancel = AddButton(w, cancelX, BottomRowTop, "Cancel", ButtonHeight, ButtonWidth);
    cancel.Shown = true;
    cancel.OnRelease = Cancel;
}

void Build() {
    TOGLWindow& w = Gui().SlotWindow;
    // The window is reset to empty before everything is added again, so repeated rebuilds do not
    // pile up elements.
    w = TOGLWindow();
    InitWindow(w, X, Y, Height, Width);
    AddText(w, Margin, 6, State().Mode == TSlotWindowMode::Save ? "Save game" : "Load game");
    const std::vector<TSlotEntry>& entries = State().Entries;
    for (size_t i = 0; i < entries.size(); ++i) AddCell(w, entries[i], static_cast<int32_t>(i));
    AddBottomRow(w);
}

} // namespace

void OpenSlotWindow(TSlotWindowMode mode) {
    TSlotWindowState& state = State();
    FreePictures();
    // The old pictures are freed before the state is reset; otherwise the reset would drop their
    // texture names without deleting them.
    state = TSlotWindowState();
    state.Mode = mode;
    state.Entries = ListSlots(RunningSavesFolder(), RunningGameId());
    // The quicksave and the autosave are written by the game itself, not from this window.
    if (mode == TSlotWindowMode::Save) state.Entries.resize(SlotCount);
    for (const TSlotEntry& entry : state.Entries)
        state.Pictures.push_back(entry.Usable ? UploadPicture(entry.Save.Picture) : 0);
    state.Note =
        mode == TSlotWindowMode::Save ? "Choose a slot to save into." : "Choose a save to load.";
    CloseMainMenu();
    CloseVerbMenu();
    Build();
    Log(std::string(mode == TSlotWindowMode::Save ? "save" : "load") + " window opened",
        "SaveWindow");
}

void CloseSlotWindow() {
    Gui().SlotWindow.Shown = false;
    FreePictures();
}

bool SlotWindowOpen() {
    return Gui().SlotWindow.Shown;
}

std::string SlotWindowNote() {
    return State().Note;
}

bool SlotWindowPress() {
    if (!SlotWindowOpen()) return false;
    WindowPress(Gui().SlotWindow);
    // While it is open, nothing else takes a press.
    return true;
}

void DrawSlotWindow() {
    const TOGLWindow& w = Gui().SlotWindow;
    if (!w.Shown) return;
    DrawWindow(w);
    const std::vector<uint32_t>& pictures = State().Pictures;
    glPushMatrix();
    // Moves to the window's origin. Interface y grows downward from the top, hence InterfaceHeight
    // - TitleOffset - w.Y. The small depth step puts the pictures just in front of the window.
    glTranslatef(static_cast<float>(w.X), static_cast<float>(InterfaceHeight - TitleOffset - w.Y),
                 w.Depth + 0.03f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Only the corner of the texture that UploadPicture filled is sampled, as a fraction of 256 x
    // 128.
    const float s1 = static_cast<float>(SavePictureWidth) / TextureWidth;
    const float t1 = static_cast<float>(SavePictureHeight) / TextureHeight;
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i] == 0) continue;
        const auto index = static_cast<int32_t>(i);
        const float x0 = static_cast<float>(Margin + index % Columns * CellWidth +
                                            (CellWidth - 4 - CellPictureWidth) / 2);
        // The value is negative because cells lie downward from the translated origin. The 6
        // matches the text offset used in AddCell.
        const float y0 = -static_cast<float>(GridTop + index / Columns * CellHeight + 6);
        const float x1 = x0 + CellPictureWidth, y1 = y0 - CellPictureHeight;
        glBindTexture(GL_TEXTURE_2D, pictures[i]);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(x0, y0);
        glTexCoord2f(s1, 0);
        glVertex2f(x1, y0);
        glTexCoord2f(s1, t1);
        glVertex2f(x1, y1);
        glTexCoord2f(0, t1);
        glVertex2f(x0, y1);
        glEnd();
    }
    glBindTexture(GL_TEXTURE_2D, Gui().SkinTexture);
    glPopMatrix();
}

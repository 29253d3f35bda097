/*
 * Keeps the dialog window in step with WorldState.OpenDialog. Each change to the open dialog bumps
 * its Changes counter, UpdateDialogWindow compares it with the count the window was last built
 * for, and BuildWindow then lays the whole window out anew. The button actions only change the
 * dialog (page numbers, chosen topic, close), so their effect shows at the next update.
 */
#include "interface/guiDialog.h"

#include "engine/vengine.h"
#include "interface/gui.h"
#include "log/Logger.h"
#include "logic/Dialogs.h"
#include "logic/vlogic.h"
#include "xml/Utf8.h"

#include <algorithm>

using namespace dialogwindow;

namespace {

TGuiState& Gui() {
    return WorldState.Gui;
}

int32_t Advance(uint32_t c) {
    return GlyphAdvance(c);
}

// A caption that lies inside a button of width w both as the button centres it (six units a
// character) and as the font draws it.
std::string FitCaption(const std::string& text, int32_t w) {
    // Shrinks the room six units at a time until the fitted caption, centred at six units a
    // character, starts at least 2 units in and ends 2 units short of the edge as the font
    // measures it. For example, w = 80 and a 5-character caption give a start of (80 - 30) / 2 =
    // 25. When nothing fits, the caption is empty and no caption is drawn.
    for (int32_t room = w - 12; room > 0; room -= 6) {
        const std::string caption = FitText(text, room, Advance);
        const int64_t start = (w - 6 * static_cast<int64_t>(Utf8Length(caption))) / 2;
        if (start >= 2 && start + TextWidth(caption, Advance) <= w - 2) return caption;
    }
    return std::string();
}

// Rounds up and never returns less than 1: 11 lines at 8 a page give 2 pages, and 0 lines give 1.
int32_t Pages(size_t count, int32_t perPage) {
    return std::max<int32_t>(1, static_cast<int32_t>((count + perPage - 1) / perPage));
}

void ChooseTopic(TOGLButton& button) {
    ChooseDialogTopic(static_cast<size_t>(button.Tag));
}

void ContinueAnswer(TOGLButton&) {
    ++WorldState.OpenDialog.AnswerPage;
    ++WorldState.OpenDialog.Changes;
}

void NextTopicPage(TOGLButton&) {
    ++WorldState.OpenDialog.TopicPage;
    ++WorldState.OpenDialog.Changes;
}

void Bye(TOGLButton&) {
    CloseDialog();
}

TOGLButton& Button(TOGLWindow& w, int32_t x, int32_t y, int32_t width, const std::string& caption,
                   TReleaseAction action) {
    TOGLButton& b = AddButton(w, x, y, FitCaption(caption, width), ButtonHeight, width);
    b.Shown = true;
    b.OnRelease = action;
    return b;
}

// The topics that are on, a page at a time.
void AddTopicButtons(TOGLWindow& w, TOpenDialog& open) {
    const std::vector<const TDialogTopic*> shown = TopicsShown(open.Dialog, WorldState.Dialogs);
    // What the player is offered, for whoever follows a session in the log.
    std::string offered;
    for (const TDialogTopic* t : shown) offered += (offered.empty() ? "" : " | ") + t->Line;
    Log("dialog " + std::to_string(open.Number) + " offers: " + offered, "Dialog");
    const int32_t pages = Pages(shown.size(), TopicsPerPage);
    // A page out of range falls back to the first. With 3 pages, "More..." on page 3 moves the
    // count to 3, and the next build shows page 1 again.
    if (open.TopicPage >= pages || open.TopicPage < 0) open.TopicPage = 0;
    const size_t first = static_cast<size_t>(open.TopicPage * TopicsPerPage);
    for (size_t i = first; i < shown.size() && i < first + TopicsPerPage; ++i) {
        const int32_t row = static_cast<int32_t>(i - first);
        TOGLButton& b = Button(w, Margin, TopicsTop + row * TopicStep, Width - 2 * Margin,
                               shown[i]->Line, ChooseTopic);
        // Tag holds the topic's position in the dialog's topic list, found by pointer difference,
        // which ChooseTopic passes to ChooseDialogTopic.
        b.Tag = static_cast<int32_t>(shown[i] - open.Dialog.Topics.data());
    }
    if (pages > 1)
        Button(w, Margin, BottomRowTop, MoreWidth,
               "More... (" + std::to_string(open.TopicPage + 1) + "/" + std::to_string(pages) + ")",
               NextTopicPage);
}

void BuildWindow(TOpenDialog& open) {
    TOGLWindow& w = Gui().DialogWindow;
    // A window the player has dragged stays where it was put, as far as it lies on the
    // overlay.
    const bool kept = w.Shown;
    const int32_t x = kept ? std::clamp(w.X, 0, OverlayWidth - Width) : X;
    const int32_t y = kept ? std::clamp(w.Y, InterfaceHeight - TitleOffset - OverlayHeight,
                                        InterfaceHeight - TitleOffset - Height)
                           : Y;
    // Replacing the record drops every old button, text and panel, so nothing from the last layout
    // remains.
    w = TOGLWindow();
    InitWindow(w, x, y, Height, Width);
    AddText(w, Margin, 6, FitText(open.Dialog.Name, Width - 2 * Margin - 30, Advance));
    AddPanel(w, Margin, PanelTop, PanelHeight, Width - 2 * Margin);

    const std::vector<std::string> lines = DialogAnswerLines();
    const int32_t pages = Pages(lines.size(), LinesPerPage);
    if (open.AnswerPage >= pages || open.AnswerPage < 0) open.AnswerPage = 0;
    const size_t first = static_cast<size_t>(open.AnswerPage * LinesPerPage);
    for (size_t i = first; i < lines.size() && i < first + LinesPerPage; ++i)
        AddText(w, Margin + 10, PanelTop + 10 + static_cast<int32_t>(i - first) * LineHeight,
                lines[i]);

    // Topics are offered only on the answer's last page; before that, "Continue" takes their
    // place.
    if (open.AnswerPage + 1 < pages)
        Button(w, Margin, TopicsTop, Width - 2 * Margin, "Continue", ContinueAnswer);
    else
        AddTopicButtons(w, open);
    Button(w, Width - Margin - ByeWidth, BottomRowTop, ByeWidth, "Bye", Bye);
}

} // namespace

std::vector<std::string> DialogAnswerLines() {
    return WrapText(WorldState.OpenDialog.Answer, Width - 2 * Margin - 24, Advance);
}

void UpdateDialogWindow() {
    TGuiState& gui = Gui();
    // The close box hides the window: the player has left the dialog as with "Bye".
    if (DialogOpen() && gui.DialogWindowChanges == WorldState.OpenDialog.Changes &&
        !gui.DialogWindow.Shown)
        CloseDialog();
    TOpenDialog& open = WorldState.OpenDialog;
    if (gui.DialogWindowChanges == open.Changes) return;
    gui.DialogWindowChanges = open.Changes;
    // Dialog number 0 means no dialog is open.
    if (open.Number == 0)
        gui.DialogWindow.Shown = false;
    else
        BuildWindow(open);
}

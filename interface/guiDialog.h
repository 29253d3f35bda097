#pragma once
// The dialog window: the open dialog (WorldState.OpenDialog) in the interface skin. Its name
// in the title bar, the answer in a panel above, the topics that are on as buttons below, a
// page at a time, and "Bye". An answer longer than the panel is shown a page at a time with
// "Continue" in the topics' place. The window is laid out for the 640 x 480 overlay and lies
// wholly on it.
#include <cstdint>
#include <string>
#include <vector>

struct TOGLWindow;

namespace dialogwindow {
constexpr int32_t X = 80, Y = 100, Width = 480, Height = 410;
constexpr int32_t Margin = 12;
constexpr int32_t PanelTop = 32;
constexpr int32_t LineHeight = 18;
constexpr int32_t LinesPerPage = 8;
constexpr int32_t PanelHeight = LinesPerPage * LineHeight + 20;
constexpr int32_t TopicsTop = PanelTop + PanelHeight + 8;
constexpr int32_t ButtonHeight = 25;
constexpr int32_t TopicStep = 29;
constexpr int32_t TopicsPerPage = 5;
constexpr int32_t BottomRowTop = TopicsTop + TopicsPerPage * TopicStep + 4;
constexpr int32_t ByeWidth = 80;
constexpr int32_t MoreWidth = 120;
} // namespace dialogwindow

// Builds the window anew when the open dialog has changed since the last build, shows or hides
// it, and closes the dialog when the player has hidden the window with its close box. Called
// before each overlay is drawn and before each press is handled.
void UpdateDialogWindow();

// The open dialog's answer wrapped into the panel's lines with the interface font.
std::vector<std::string> DialogAnswerLines();

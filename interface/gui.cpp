#include "interface/gui.h"

#include "engine/vengine.h"

// The overlay, its windows and its buttons come with the interface. Until then nothing is
// drawn and no window opens: an open menu that cannot be drawn or closed would swallow the
// keys (the loop ignores them while the main menu is shown) and every later click.
void BuildInterface() {}

void BuildVerbMenu() {}

void DrawInterface() {}

void InterfacePress() {}

void InterfaceRelease() {}

void OpenMainMenu() {}

void CloseMainMenu() {
    WorldState.MainMenuShown = false;
}

void DisableVerbButtons() {}

void OpenVerbMenu(int, int) {}

void CloseVerbMenu() {
    WorldState.VerbMenuShown = false;
}

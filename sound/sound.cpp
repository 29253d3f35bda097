#include "sound/sound.h"

// The device is opened by the sound code when it joins the runtime; until then the game is
// silent and there is nothing to open or close.
void OpenSoundDevice() {}

void CloseSoundDevice() {}

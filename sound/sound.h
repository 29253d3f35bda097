#pragma once
// Unit sound: the OpenAL device, opened once when the game is loaded and closed when it is
// freed, and the WAV reader (soundWav.h).
#include "sound/soundWav.h"

// Opens the default device, creates a context on it with no attributes and makes it
// current. When no device or context can be had it logs one line and leaves sound off:
// every sound object is then silent and the game goes on without sound.
void OpenSoundDevice();
// Destroys the current context and closes its device; nothing when sound is off.
void CloseSoundDevice();
// Whether a context is current, that is, whether sound objects made now will be heard.
bool SoundDeviceOpen();

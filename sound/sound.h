#pragma once
// Unit sound: the OpenAL device, opened once when the game is loaded and closed when it is
// freed, and the WAV reader (soundWav.h).
#include "sound/soundWav.h"

// The sources a context is asked for: one per sound effect a scene may hold.
constexpr int SoundSourcesWanted = 4096;

// Opens the default device, creates a context on it with SoundSourcesWanted sources (or the
// device's default where it refuses that) and makes it current. When no device or context can be
// had it logs one line and leaves sound off: every sound object is then silent and the game goes on
// without sound.
void OpenSoundDevice();
// Destroys the current context and closes its device; nothing when sound is off.
void CloseSoundDevice();
// Puts the listener at (x, y, z), at rest, facing along -z with +y up: it follows the camera's
// position, not its turning. Nothing when sound is off.
void PlaceListener(float x, float y, float z);
// Whether a context is current, that is, whether sound objects made now will be heard.
bool SoundDeviceOpen();
// The loudness of everything heard, 0 (silent) to 1 (as recorded); kept for a device opened
// later.
void SetMasterVolume(float gain);

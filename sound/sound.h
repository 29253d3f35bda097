#pragma once
// The sound device: opened once when the game is loaded, closed when it is freed.
void OpenSoundDevice();
void CloseSoundDevice();

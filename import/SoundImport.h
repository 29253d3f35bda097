#pragma once
// Sounds from the files libsndfile reads (WAV, Ogg Vorbis, FLAC, MP3, AIFF and more), stored
// as the 16-bit PCM WAV the player reads; for music, Ogg Vorbis is kept as it is once it has
// been decoded whole.
#include "import/AssetImport.h"

#include <cstdint>
#include <span>
#include <string>

// The entry "soundfx/NAME.wav". More than two channels are mixed down to one; a sound whose
// WAV would exceed what the package holds in an entry is refused.
TImportedEntry ImportSound(const std::string& fileName, std::span<const uint8_t> bytes);

// Ogg Vorbis that decodes to its end: the file's own bytes as "music/NAME.ogg". Anything
// else as ImportSound makes it, in folder "music".
TImportedEntry ImportMusic(const std::string& fileName, std::span<const uint8_t> bytes);

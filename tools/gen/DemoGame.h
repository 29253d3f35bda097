#pragma once
// The demo game: a walled courtyard with a locked gate. The player finds a key on a crate,
// unlocks the gate with it, and in the garden behind sets a crystal on a pedestal; a humming
// machine can be switched off and on, a note and a swinging sign can be read, and a draughty
// corner speaks up when walked into. A gardener talks with the player; his topics change as the
// game goes on, and he shows the way down to a second scene, a cellar, whose steps lead back.
#include "tools/gen/Assets.h"
#include "tools/gen/GameDocuments.h"
#include "tools/gen/ScenePreview.h"

TGame DemoGame();

// The demo's textures and meshes as pictures and models, for previews.
TSceneAssets DemoSceneAssets(const TFonts& fonts);

#pragma once
// A game started in the headless context from a package written for the test, with the eye
// at a given place, moved frame by frame.
#include "engine/vengine.h"
#include "tests/support/GLContext.h"
#include "tests/support/GamePackage.h"
#include "tests/support/TempDir.h"

#include <string>

class TStartedGameTest : public TGLTest {
protected:
    // Items close below the eye are out of a level view: tests of near items look down.
    void Start(const std::string& items, float x = 0, float y = 2, float z = 5,
               float pitch = 0.0f) {
        Package.World(items);
        Package.Set("xml", "scenes.xml",
                    TGamePackage::ScenesXml("1", "world1.xml", std::to_string(x), std::to_string(y),
                                            std::to_string(z), "0"));
        Package.Write(Dir / "game.vrw");
        WorldState.PackageFileName = Dir / "game.vrw";
        LoadGame();
        LoadScene(WorldState.StartSceneId);
        StartGame();
        WorldState.Camera->Rotation.Pitch = pitch;
        WorldState.Camera->Apply();
    }
    void Frames(int n, float walk = 0.0f) {
        WorldState.WalkStep = walk;
        for (int i = 0; i < n; ++i) DrawFrame();
    }
    const TCameraPosition& Eye() const { return WorldState.Camera->Position; }
    void TearDown() override {
        if (WorldState.Package) FreeGame();
        TGLTest::TearDown();
    }

    TTempDir Dir;
    TGamePackage Package;
};

/*
 * Builds the starter game in memory: one scene holding three world items with ids 1 to 3, and one
 * event that greets the player. Numbers tie the parts together: StartScene equals the scene's Id,
 * and OnStartEvent equals the event's first field, all 1.
 */
#include "tools/gen/StarterGame.h"

TGame StarterGame() {
    TWorldItem light;
    light.Id = 1;
    light.Name = "Light";
    light.Type = ItemType::Light;
    light.Position = {20, 80, 90};

    TWorldItem floor;
    floor.Id = 2;
    floor.Name = "Floor";
    floor.Type = ItemType::Plane;
    // Turned to face up; the plane is drawn half a unit in front of its position, so its
    // top lies at height 0.
    floor.Position = {0, -0.5, 0};
    floor.Rotate = TXyz{-90, 0, 0};
    floor.Scale = TXyz{20, 20, 0};
    floor.Texture = TTextureRef{DemoTexture::Tiles, 5, 5};
    floor.Collideable = floor.Walkable = true;

    TWorldItem block;
    block.Id = 3;
    block.Name = "cubenr3";
    block.Type = ItemType::Cube;
    block.Position = {0, 1, -4};
    block.Scale = TXyz{2, 2, 2};
    block.Color =
        TMaterial{{90, 140, 200, 255}, {110, 170, 230, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, 0};
    block.Collideable = true;

    TScene scene;
    scene.Id = 1;
    scene.Name = "Start";
    scene.Description = "The first scene of a new game.";
    scene.World = 1;
    scene.Start = {0, 3.3, 6};
    scene.OnStartEvent = 1;
    // The items are copied into the scene here, so changing light, floor or block after this line
    // would not reach it.
    scene.Items = {light, floor, block};

    TGame game;
    game.Description = "A new Mossgate game.";
    game.Author = "";
    game.StartScene = 1;
    game.Scenes = {scene};
    // The fields in order are id, name, description, then the list of actions.
    game.Events = {{1,
                    "Welcome",
                    "Runs when the game starts.",
                    {{Action::DisplayText, std::string("Welcome to your new Mossgate game!")}}}};
    return game;
}

#include "tools/gen/DemoGame.h"

#include "tools/gen/Models.h"
#include "tools/gen/Textures.h"

#include <deque>
#include <string>

namespace {

// World items are numbered in document order, as the editor numbers new ones. A deque, so
// that the references Add returns stay valid while more items are added.
class TWorldBuilder {
public:
    std::deque<TWorldItem> Items;

    std::vector<TWorldItem> List() const { return {Items.begin(), Items.end()}; }

    TWorldItem& Add(const char* type, const std::string& name, TXyz position) {
        TWorldItem item;
        item.Id = static_cast<int>(Items.size()) + 1;
        item.Type = type;
        item.Name = name;
        item.Position = position;
        Items.push_back(item);
        return Items.back();
    }
    // A box of bricks that the player cannot walk through.
    TWorldItem& Wall(const std::string& name, TXyz position, TXyz size, double turn = 0) {
        TWorldItem& w = Add(ItemType::Cube, name, position);
        w.Scale = size;
        if (turn != 0) w.Rotate = TXyz{0, turn, 0};
        // One repeat of the bricks every 3.5 units.
        w.Texture = TTextureRef{DemoTexture::Bricks, size.X / 3.5, size.Y / 3.5};
        w.Collideable = true;
        return w;
    }
    // A tree standing on the ground at base: an upright cylinder for the trunk, a pyramid
    // of leaves (the grass texture tinted darker) for the crown.
    void Tree(const std::string& name, TXyz base) {
        TWorldItem& trunk = Add(ItemType::Cylinder, name + " trunk", {base.X, base.Y + 2, base.Z});
        trunk.Rotate = TXyz{-90, 0, 0};
        trunk.Scale = TXyz{0.8, 0.8, 4};
        trunk.Color =
            TMaterial{{95, 65, 40, 255}, {120, 82, 50, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, 0};
        trunk.Collideable = true;
        TWorldItem& crown = Add(ItemType::Pyramid, name, {base.X, base.Y + 6.5, base.Z});
        crown.Scale = TXyz{4.5, 6, 4.5};
        crown.Texture = TTextureRef{DemoTexture::Grass, 1.5, 1.5};
        crown.Color = TMaterial{
            {150, 200, 140, 255}, {170, 220, 150, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, 0};
    }
    // A plane laid flat (turned -90 degrees about x, so that it faces up) whose top lies at
    // height, as the plane is drawn half a unit in front of its position.
    TWorldItem& Ground(const std::string& name, TXyz centre, double width, double depth,
                       const char* texture, double tile) {
        TWorldItem& g = Add(ItemType::Plane, name, {centre.X, centre.Y - 0.5, centre.Z});
        g.Rotate = TXyz{-90, 0, 0};
        g.Scale = TXyz{width, depth, 0};
        g.Texture = TTextureRef{texture, width / tile, depth / tile};
        return g;
    }
};

TMaterial Brass() {
    // The player leaves normals unnormalised, and a flat box's scale stretches them (the
    // key's top normal comes out about four times too long): a dark diffuse keeps its lit
    // faces golden instead of saturating to white, ambient and emission carry the colour.
    TMaterial m;
    m.Ambient = {235, 165, 40, 255};
    m.Diffuse = {70, 50, 12, 255};
    m.Specular = {40, 30, 10, 255};
    m.Emission = {60, 34, 0, 255};
    m.Shininess = 80;
    return m;
}

TMaterial Glass(int glow) {
    TMaterial m;
    m.Ambient = {90, 150, 255, 255};
    m.Diffuse = {110, 180, 255, 170};
    m.Specular = {50, 50, 60, 255};
    m.Emission = {glow / 3, glow / 2, glow, 255};
    m.Shininess = 120;
    return m;
}

TMaterial Stone() {
    TMaterial m;
    m.Ambient = {170, 165, 150, 255};
    m.Diffuse = {190, 184, 170, 255};
    return m;
}

// Item-events numbers of the courtyard's items.
enum {
    KeyItem = 1,
    GateItem,
    CrateItem,
    NoteItem,
    MachineItem,
    SignItem,
    CrystalItem,
    PedestalItem,
    GlowingCrystalItem,
    CornerItem,
    GardenerItem,
    StepsItem,
};

// Event numbers.
enum {
    WelcomeEvent = 1,
    LookKeyEvent,
    TakeKeyEvent,
    UnlockGateEvent,
    LookGateEvent,
    LookCrateEvent,
    ReadNoteEvent,
    LookMachineEvent,
    MachineOffEvent,
    MachineOnEvent,
    LookSignEvent,
    DraughtEvent,
    LookCrystalEvent,
    TakeCrystalEvent,
    PlaceCrystalEvent,
    LookPedestalEvent,
    LookGlowingCrystalEvent,
    CellarEvent,
    LookGardenerEvent,
    TalkGardenerEvent,
    AdviceEvent,
    ToCellarEvent,
    ClimbStepsEvent,
    KeyRemarkEvent,
    KeyOnCrateEvent,
    PedestalHintEvent,
    SteadySignEvent,
    GardenerPleasedEvent,
};

// The gardener's dialogs and their topics: the first until the player has told him of the open
// gate, the second afterwards.
enum { GardenerDialog = 1, PleasedGardenerDialog };
enum { WhoTopic = 1, AdviceTopic, CellarTopic, GateTopic };
enum { AgainCellarTopic = 1, AgainByeTopic };

std::string Topic(int topic) {
    return TopicRefText({GardenerDialog, topic});
}

TAction Act(int code) {
    return {code, std::nullopt};
}
TAction Act(int code, int item) {
    return {code, std::to_string(item)};
}
TAction Say(const std::string& text) {
    return {Action::DisplayText, text};
}
TAction Act(int code, const std::string& parameter) {
    return {code, parameter};
}

TScene Courtyard(std::vector<TItemEvents>& items) {
    TWorldBuilder w;
    // The light first: the editor leaves a world's first item alone. A directional light
    // from above and behind the player's start, so that the gate wall faces it.
    w.Add(ItemType::Light, "Sunlight", {20, 80, 90});
    TWorldItem& grass = w.Ground("Grass", {0, 0, -7}, 30, 44, DemoTexture::Grass, 4);
    grass.Collideable = grass.Walkable = true;
    // A tiled path from the start to the gate, a little above the grass.
    w.Ground("Path", {0, 0.02, -2}, 3.5, 24, DemoTexture::Tiles, 3.5);

    // The walls enclose the courtyard (z from -14 to 14) and the garden behind the gate wall
    // (z from -28 to -14). Side walls are turned so that their textured face looks inwards.
    w.Wall("West wall", {-14.5, 3.5, -7}, {42, 7, 1}, 90);
    w.Wall("East wall", {14.5, 3.5, -7}, {42, 7, 1}, -90);
    w.Wall("South wall", {0, 3.5, 14.5}, {30, 7, 1});
    w.Wall("North wall", {0, 3.5, -28.5}, {30, 7, 1});
    // The gate wall leaves a six-unit opening: the player stays 1.7 units from walls, so
    // the passage is wide enough to walk through without aiming.
    w.Wall("Gate wall west", {-8.5, 3.5, -14}, {11, 7, 1});
    w.Wall("Gate wall east", {8.5, 3.5, -14}, {11, 7, 1});
    w.Wall("Lintel", {0, 6, -14}, {6, 2, 1}).Collideable = false;

    TWorldItem& gate = w.Add(ItemType::Cube, "Iron gate", {0, 2.5, -14});
    gate.Scale = TXyz{6, 5, 0.3};
    gate.Texture = TTextureRef{DemoTexture::Fence, 3, 1};
    gate.Color = TMaterial{};
    gate.Color->Diffuse.A = 250; // drawn after the opaque items, so the bars show what is behind
    gate.Collideable = true;
    gate.Sound = DemoSound::Door;

    TWorldItem& sign = w.Add(ItemType::Mesh, "Signpost", {-5, 2.2, -9});
    sign.MeshName = DemoMesh::Sign;
    sign.Collideable = true;
    sign.Animation = std::make_pair(1, SignFrames);

    TWorldItem& note = w.Add(ItemType::Plane, "Note", {-9, 3.3, -13.98});
    note.Scale = TXyz{1.6, 1.6, 0};
    note.Texture = TTextureRef{DemoTexture::Note, 1, 1};

    TWorldItem& crate = w.Add(ItemType::Mesh, "Old crate", {3.8, 1, -7});
    crate.MeshName = DemoMesh::Crate;
    crate.Collideable = true;

    TWorldItem& key = w.Add(ItemType::Cube, "Brass key", {3.8, 2.08, -7});
    key.Scale = TXyz{1.1, 0.14, 0.45};
    key.Color = Brass();

    TWorldItem& base = w.Add(ItemType::Cube, "Machine base", {10, 1, 6});
    base.Scale = TXyz{3, 2, 2.4};
    base.Texture = TTextureRef{DemoTexture::Metal, 1.5, 1};
    base.Collideable = true;
    // An upright cylinder: turned -90 degrees about x, its axis points up.
    TWorldItem& machine = w.Add(ItemType::Cylinder, "Humming machine", {10, 3.25, 6});
    machine.Rotate = TXyz{-90, 0, 0};
    machine.Scale = TXyz{1.8, 1.8, 2.5};
    machine.Texture = TTextureRef{DemoTexture::Metal, 2, 2};
    // Painted green: the material tints the texture.
    machine.Color = TMaterial{
        {120, 170, 130, 255}, {140, 200, 150, 255}, {30, 30, 30, 255}, {0, 0, 0, 255}, 40};
    machine.Collideable = true;
    machine.Sound = DemoSound::Hum;
    machine.SoundPlaying = true;

    // Invisible, its box reaching a little above the grass, so that a player standing on the
    // grass is within its reach and its collide event fires.
    TWorldItem& corner = w.Add(ItemType::Trigger, "Draughty corner", {-11, -0.3, 11});
    corner.Scale = TXyz{4, 0.5, 4};
    corner.Collideable = corner.Walkable = true;
    corner.Sound = DemoSound::Wind;

    w.Tree("Oak", {10.5, 0, -10.5});
    w.Tree("Garden tree", {9, 0, -24});

    TWorldItem& pedestal = w.Add(ItemType::Cylinder, "Stone pedestal", {0, 1, -22});
    pedestal.Rotate = TXyz{-90, 0, 0};
    pedestal.Scale = TXyz{1.6, 1.6, 2};
    pedestal.Color = Stone();
    pedestal.Collideable = true;

    TWorldItem& crystal = w.Add(ItemType::Pyramid, "Glass crystal", {-6, 0.6, -21});
    crystal.Scale = TXyz{0.8, 1.2, 0.8};
    crystal.Color = Glass(60);

    // The gardener stands beside the path, in view from the start: a red coat and a straw
    // hat, both glowing a little so that they show in any light. The coat is the one to talk
    // to: the dialog he is in is kept by item.
    TWorldItem& gardener = w.Add(ItemType::Cylinder, "Gardener", {-3, 0.9, -4});
    gardener.Rotate = TXyz{-90, 0, 0};
    gardener.Scale = TXyz{0.9, 0.9, 1.8};
    gardener.Color =
        TMaterial{{150, 20, 20, 255}, {170, 25, 25, 255}, {0, 0, 0, 255}, {120, 10, 10, 255}, 0};
    gardener.Collideable = true;
    TWorldItem& hat = w.Add(ItemType::Pyramid, "Straw hat", {-3, 2.2, -4});
    hat.Scale = TXyz{1.1, 0.8, 1.1};
    hat.Color =
        TMaterial{{220, 190, 90, 255}, {230, 200, 100, 255}, {0, 0, 0, 255}, {90, 75, 20, 255}, 0};

    TWorldItem& glowing = w.Add(ItemType::Pyramid, "Glowing crystal", {0, 2.7, -22});
    glowing.Scale = TXyz{1, 1.4, 1};
    glowing.Color = Glass(200);
    glowing.Visible = false;
    glowing.Sound = DemoSound::Chime;

    auto item = [&](int number, const TWorldItem& world, const std::string& description,
                    TVerbs verbs) {
        items.push_back({number, 1, world.Id, world.Name, description, verbs});
    };
    item(KeyItem, key, "A small brass key, warm from the sun.",
         {LookKeyEvent, 0, TakeKeyEvent, 0, UnlockGateEvent, 0});
    item(GateItem, gate,
         "A locked iron gate. To use something you carry: right-click, Inventory, pick it, "
         "then click the gate.",
         {LookGateEvent, 0, 0, 0, 0, 0});
    item(CrateItem, crate, "An old wooden crate bound with iron bands.",
         {LookCrateEvent, 0, 0, 0, 0, 0});
    item(NoteItem, note, "A note pinned to the wall: \"The key lies on the old crate.\"",
         {ReadNoteEvent, 0, 0, 0, 0, 0});
    item(MachineItem, machine, "A rusty generator, humming away. A lever sticks out of its side.",
         {LookMachineEvent, MachineOffEvent, 0, MachineOnEvent, 0, 0});
    item(SignItem, sign, "MOSSGATE, says the sign, creaking as it swings.",
         {LookSignEvent, SteadySignEvent, 0, 0, 0, 0});
    item(CrystalItem, crystal, "A glass crystal, cold and heavy. It would fit a pedestal.",
         {LookCrystalEvent, 0, TakeCrystalEvent, 0, PlaceCrystalEvent, 0});
    item(PedestalItem, pedestal, "A stone pedestal with a hollow on top.",
         {LookPedestalEvent, 0, 0, 0, 0, 0});
    item(GlowingCrystalItem, glowing, "The crystal glows softly on its pedestal.",
         {LookGlowingCrystalEvent, 0, 0, 0, 0, 0});
    item(CornerItem, corner, "A draughty corner.", {0, 0, 0, 0, 0, DraughtEvent});
    item(GardenerItem, gardener, "An old gardener in a red coat, leaning on a rake.",
         {LookGardenerEvent, 0, 0, TalkGardenerEvent, 0, 0});

    TScene scene;
    scene.Id = 1;
    scene.Name = "The courtyard";
    scene.Description = "A walled courtyard with a locked gate and a garden behind it.";
    scene.World = 1;
    // Standing on the path, looking north along it at the gate.
    scene.Start = {0, 3.3, 10};
    scene.OnStartEvent = WelcomeEvent;
    scene.Music = DemoMusic::Garden;
    scene.Items = w.List();
    return scene;
}

TScene Cellar(std::vector<TItemEvents>& items) {
    TWorldBuilder w;
    w.Add(ItemType::Light, "Lamp light", {-30, 90, 60});
    TWorldItem& floor = w.Ground("Tiled floor", {0, 0, 0}, 16, 16, DemoTexture::Tiles, 4);
    floor.Collideable = floor.Walkable = true;
    w.Wall("West wall", {-8.5, 3, 0}, {16, 6, 1}, 90);
    w.Wall("East wall", {8.5, 3, 0}, {16, 6, 1}, -90);
    w.Wall("South wall", {0, 3, 8.5}, {16, 6, 1});
    w.Wall("North wall", {0, 3, -8.5}, {16, 6, 1});
    TWorldItem& crate = w.Add(ItemType::Mesh, "Crate", {3, 1, -6});
    crate.MeshName = DemoMesh::Crate;
    crate.Collideable = true;
    TWorldItem& barrel = w.Add(ItemType::Cylinder, "Barrel", {-3, 1.25, -6});
    barrel.Rotate = TXyz{-90, 0, 0};
    barrel.Scale = TXyz{1.6, 1.6, 2.5};
    barrel.Color =
        TMaterial{{120, 80, 45, 255}, {150, 100, 55, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, 0};
    barrel.Collideable = true;
    // The steps back up: walked into, they lead to the courtyard. Their box reaches a little
    // above the floor, so that a player standing on the floor is within their reach.
    TWorldItem& steps = w.Add(ItemType::Trigger, "Steps up", {0, -0.3, -2});
    steps.Scale = TXyz{4, 0.5, 4};
    steps.Collideable = steps.Walkable = true;
    items.push_back({StepsItem,
                     2,
                     steps.Id,
                     steps.Name,
                     "Stone steps up to the courtyard.",
                     {0, 0, 0, 0, 0, ClimbStepsEvent}});

    TScene scene;
    scene.Id = 2;
    scene.Name = "The cellar";
    scene.Description = "A cellar below the courtyard; the gardener shows the way down.";
    scene.World = 2;
    scene.Start = {0, 3.3, 6};
    scene.OnStartEvent = CellarEvent;
    scene.Music = DemoMusic::Cellar;
    scene.Items = w.List();
    return scene;
}

std::vector<TEvent> Events() {
    using namespace Action;
    return {
        {WelcomeEvent,
         "Welcome",
         "Greets the player when the courtyard opens.",
         {Say("Welcome to Mossgate! Click things to act on them; right-click opens the menu.")}},
        {LookKeyEvent, "Look at the key", "", {Act(DisplayDescription)}},
        {TakeKeyEvent,
         "Take the key",
         "Moves the key from the crate into the inventory.",
         {Act(PlaceInInventory), Act(RemoveFromWorld), Say("You take the brass key.")}},
        {UnlockGateEvent,
         "Unlock the gate",
         "The key, used on the gate, opens it; the gardener has news to hear and no more advice "
         "to give.",
         {Act(IsUsedWith, GateItem), Act(RemoveFromWorld, GateItem), Act(PlaySoundOnce, GateItem),
          Act(RemoveFromInventory), Act(SubjectItemOn, Topic(GateTopic)),
          Act(SubjectItemOff, Topic(AdviceTopic)),
          Say("The key turns with a creak, and the gate swings open.")}},
        {LookGateEvent, "Look at the gate", "", {Act(DisplayDescription)}},
        {LookCrateEvent,
         "Look at the crate",
         "Mentions the key while it lies there.",
         {Act(DisplayDescription), Act(GotoEvent, KeyOnCrateEvent)}},
        {ReadNoteEvent, "Read the note", "", {Act(DisplayDescription)}},
        {LookMachineEvent, "Look at the machine", "", {Act(DisplayDescription)}},
        {MachineOffEvent,
         "Switch the machine off",
         "",
         {Act(StopSound), Act(StopMusic),
          Say("You pull the lever. The machine shudders, and the whole courtyard falls silent.")}},
        {MachineOnEvent,
         "Switch the machine on",
         "The kick sets the sign swinging again.",
         {Act(PlaySound), Act(PlayAnimation, SignItem), Act(PlayMusic, DemoMusic::Garden),
          Say("You give the machine a kick. It hums back to life.")}},
        {LookSignEvent, "Look at the sign", "", {Act(DisplayDescription)}},
        {DraughtEvent,
         "Feel the draught",
         "Fires while the player stands in the corner.",
         {Act(CheckScript, DemoScript::Draught), Act(PlaySoundOnce),
          Say("A cold draught whistles through a crack in the wall.")}},
        {LookCrystalEvent, "Look at the crystal", "", {Act(DisplayDescription)}},
        {TakeCrystalEvent,
         "Take the crystal",
         "",
         {Act(PlaceInInventory), Act(RemoveFromWorld), Say("You pick up the glass crystal.")}},
        {PlaceCrystalEvent,
         "Place the crystal",
         "The crystal, used on the pedestal, completes the game.",
         {Act(IsUsedWith, PedestalItem), Act(PlaceInWorld, GlowingCrystalItem),
          Act(RemoveFromInventory), Act(PlaySoundOnce, GlowingCrystalItem),
          Say("The crystal settles into the pedestal and glows. A chime rings out - well done!")}},
        {LookPedestalEvent,
         "Look at the pedestal",
         "Hints at the crystal while the player can still place it.",
         {Act(DisplayDescription), Act(GotoEvent, PedestalHintEvent)}},
        {LookGlowingCrystalEvent, "Look at the glowing crystal", "", {Act(DisplayDescription)}},
        {CellarEvent,
         "Enter the cellar",
         "Greets the player in the second scene.",
         {Say("A damp cellar. The steps ahead lead back up."),
          Act(ExecuteScript, DemoScript::Visits)}},
        {LookGardenerEvent, "Look at the gardener", "", {Act(DisplayDescription)}},
        {TalkGardenerEvent,
         "Talk to the gardener",
         "Opens the gardener's dialog, with a word about the key if the player carries it.",
         {Act(GotoEvent, KeyRemarkEvent), Act(StartSubject, GardenerDialog)}},
        {AdviceEvent,
         "The gardener's advice",
         "After his advice the gardener offers to show the cellar.",
         {Act(SubjectItemOn, Topic(CellarTopic))}},
        {ToCellarEvent,
         "Down to the cellar",
         "",
         {Say("The gardener leads you down the steps."), Act(GotoScene, 2)}},
        {ClimbStepsEvent, "Climb the steps", "", {Act(GotoScene, 1)}},
        {KeyRemarkEvent,
         "The gardener sees the key",
         "",
         {Act(IsInInventory, KeyItem), Say("\"Ah, you found my old key!\" says the gardener.")}},
        {KeyOnCrateEvent,
         "The key on the crate",
         "",
         {Act(IsInWorld, KeyItem), Say("An old wooden crate. A brass key lies on top.")}},
        {PedestalHintEvent,
         "A hint at the pedestal",
         "",
         {Act(IsAvailable, CrystalItem),
          Say("A stone pedestal with a hollow on top. The glass crystal would fit it.")}},
        {SteadySignEvent,
         "Steady the sign",
         "",
         {Act(StopAnimation, SignItem), Say("You steady the sign. It stops creaking.")}},
        {GardenerPleasedEvent,
         "The gardener is pleased",
         "From now on the gardener greets the player as a friend.",
         {Act(SetSubject, PleasedGardenerDialog)}},
    };
}

std::vector<TDialog> Dialogs() {
    TDialog gardener;
    gardener.Number = GardenerDialog;
    gardener.Name = "The gardener";
    gardener.Opening = "Ah, a visitor! Mind the roses.\r\nWhat brings you to Mossgate?";
    gardener.Topics = {
        {WhoTopic, "Who are you?",
         "I keep this courtyard, and the garden behind the gate. Forty years now.", "", 0, true,
         false},
        {AdviceTopic, "Any advice?",
         "Keys lie where nobody looks: try the old crate. And there is a cellar below us, if "
         "you care for damp.",
         "", AdviceEvent, true, true},
        {CellarTopic, "Show me the cellar.", "Follow me down the steps, then.", "", ToCellarEvent,
         false, false},
        {GateTopic, "I opened the gate!",
         "Well done! The crystal in the garden belongs on the pedestal.", DemoSound::Chime,
         GardenerPleasedEvent, false, true},
    };
    TDialog pleased;
    pleased.Number = PleasedGardenerDialog;
    pleased.Name = "The gardener, pleased";
    pleased.Opening = "Back again, friend? The garden is yours now.";
    pleased.Topics = {
        {AgainCellarTopic, "Show me the cellar.", "Follow me down the steps, then.", "",
         ToCellarEvent, true, false},
        {AgainByeTopic, "How are the roses?", "Thriving, thank you. Mind the thorns.", "", 0, true,
         false},
    };
    return {gardener, pleased};
}

} // namespace

TGame DemoGame() {
    TGame game;
    game.Description = "Mossgate demo: find the key and open the gate.";
    game.Author = "The Mossgate team";
    game.GameId = "mossgate-demo";
    game.StartScene = 1;
    game.Scenes = {Courtyard(game.Items), Cellar(game.Items)};
    game.Events = Events();
    game.Dialogs = Dialogs();
    game.Scripts = {
        {DemoScript::Visits,
         "-- Counts the player's visits to the cellar; from the second on it greets them so.\n"
         "local visits = (game.get(\"cellar_visits\") or 0) + 1\n"
         "game.set(\"cellar_visits\", visits)\n"
         "if visits > 1 then\n"
         "  game.say(\"The damp cellar again (visit \" .. visits .. \"). The steps lead back "
         "up.\")\n"
         "end\n"},
        {DemoScript::Draught,
         "-- The draught is remarked on the first three times the player stands in it.\n"
         "local felt = (game.get(\"draughts\") or 0) + 1\n"
         "game.set(\"draughts\", felt)\n"
         "return felt <= 3\n"},
    };
    return game;
}

TSceneAssets DemoSceneAssets(const TFonts& fonts) {
    TSceneAssets assets;
    for (TTextureAsset& t : DemoTextures(fonts)) assets.Textures[t.Name] = std::move(t.Image);
    assets.Meshes3ds[DemoMesh::Crate] = CrateModel(DemoTexture::Crate);
    assets.MeshesMs[DemoMesh::Sign] = SignModel(DemoTexture::Sign);
    return assets;
}

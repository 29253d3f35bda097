#pragma once
// The runtime's world state and the game operations the player's loop (and the editor's scene
// view) drive: open the game and its start scene, show the loading screen and build the
// scene, draw one frame, pick an item with the mouse, release everything.
#include "assets/gl3ds.h"
#include "common/Errors.h"
#include "engine/Camera.h"
#include "engine/Frustum.h"
#include "engine/LogicalScreen.h"
#include "engine/vengineItems.h"
#include "interface/gui.h"
#include "logic/Dialogs.h"
#include "logic/GameVariables.h"
#include "logic/Scripts.h"
#include "sound/music.h"
#include "sound/oooal.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TDataFile;
class TXMLNode;

// The game's documents hold something the player cannot go on with: a required element that
// is missing, a number that does not convert, a start scene that names no scene. The message
// names the package entry and the element.
class EGameDataError : public EVrwError {
public:
    using EVrwError::EVrwError;
};

// Per item, in document order: the radius for frustum culling and the box edge lengths
// before rotation for collision.
struct ItemBounds {
    float Radius = 1.0f;
    float SizeX = 0.0f;
    float SizeY = 0.0f;
    float SizeZ = 0.0f;
};

// One entry of the mesh cache. An entry whose model could not be loaded keeps a null Model,
// so that it is tried (and logged) once however many items name it.
struct TCachedMesh {
    std::string Name;
    std::unique_ptr<TAll3DSMesh> Model;
};
using TMeshCache = std::vector<TCachedMesh>;

struct TMousePointer {
    int32_t X = 0;
    int32_t Y = 0;      // bottom-up: 0 is the lowest row of the picture
    int32_t Button = 0; // 1 while the left button is held
};

struct TPoint3f {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
};

constexpr int SelectBufferSize = 256;
constexpr int CircleSegments = 36;
constexpr int KeyCount = 256;

// Virtual-key codes of the keys the loop reads.
enum TVirtualKey : uint8_t {
    VK_SPACE = 32,
    VK_PRIOR = 33, // Page Up
    VK_NEXT = 34,  // Page Down
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_ESCAPE = 27,
    VK_RETURN = 13,
    VK_MENU = 18, // Alt
    VK_F3 = 114,
    VK_F5 = 116,
    VK_F9 = 120,
    VK_F11 = 122,
};

// Changes of scene that events ask for. A change waits for the next frame, so that the event
// asking for it finishes in the scene it began in. The worlds of the scenes the player has left
// are kept as the player left them (an item taken stays taken), in plain documents that a save
// can write out.
struct TSceneChangeState {
    std::string PendingScene; // the id of the scene to go to; "" for none
    // World entry name in lower case -> the world document's root.
    std::map<std::string, std::unique_ptr<TXMLNode>> LeftWorlds;
};

// Saving: the play time the save last loaded brought and when this stretch of play began, and
// what the game held when it was last started, saved or loaded (to know whether a load would
// throw progress away).
struct TSaveSession {
    int64_t PlaySecondsBefore = 0;
    std::chrono::steady_clock::time_point Since = std::chrono::steady_clock::now();
    std::string SavedProgress;
};

// One process-wide record shared by all runtime code: one thread, no locks. Tests reset it
// with ResetWorldState.
struct TWorldState {
    TWorldState();
    ~TWorldState();
    TWorldState(const TWorldState&) = delete;
    TWorldState& operator=(const TWorldState&) = delete;
    TWorldState& operator=(TWorldState&&) noexcept;

    // Configuration, set by the program entry before anything else runs.
    std::string PackageFileName = "engine.vrw";
    std::string WindowTitle = "v-Engine TryOut";
    int32_t WindowWidth = 640;
    int32_t WindowHeight = 480;
    bool Fullscreen = false;
    int32_t ColourBits = 32;
    bool CursorVisibleInWindow = false;
    bool InterfaceWanted = true;
    int32_t FpsTimerId = 1;
    int32_t FpsTimerInterval = 1500; // ms
    int32_t ScreenWidth = 640;       // the camera's viewport
    int32_t ScreenHeight = 480;
    // The player's drawable pixels and the 4:3 picture in them (SetScreenSize); the rest is
    // bars. The interface keeps WindowWidth x WindowHeight logical units inside the picture.
    int32_t DrawableWidth = 640;
    int32_t DrawableHeight = 480;
    TPixelRect Viewport;
    bool EditorViewMode = false;
    // Shows the finished picture; the window unit (player or editor) installs it. Without
    // one, frames are drawn and not shown (tests read the back buffer).
    std::function<void()> SwapBuffers;
    // A message box with a caption, and the system beep; the window unit installs them.
    // Without them the message goes to the log only and the beep is not heard.
    std::function<void(const std::string& text, const std::string& caption)> MessageBox;
    std::function<void()> Beep;
    // Called when an event's scene change has started a new scene (the player autosaves).
    std::function<void()> SceneStarted;
    // Called after the player changed a setting in the settings window: the player applies
    // and keeps it.
    std::function<void()> SettingsChanged;

    // Documents and package. Each tree is owned by its root; the pointers are the top
    // elements.
    std::unique_ptr<TDataFile> Package;
    std::unique_ptr<TXMLNode> GameDocument;
    std::unique_ptr<TXMLNode> ScenesDocument;
    std::unique_ptr<TXMLNode> WorldDocument;
    TXMLNode* Game = nullptr;
    TXMLNode* Scenes = nullptr;
    TXMLNode* World = nullptr;
    std::unique_ptr<TXMLNode> Inventory;
    std::string StartSceneId;
    std::string GameDescription;
    std::string GameTitle;     // the window's title while the game plays
    int32_t CurrentScene = -1; // position among the children of Scenes
    std::string CurrentWorldEntry;

    // Scene runtime data.
    // The items of World as drawing, collision and picking read them (vengineItems.h).
    TItemRecords ItemRecords;
    std::vector<int32_t> DrawOrder;
    std::vector<ItemBounds> Bounds;
    // The items' sounds, one object per sound entry name, kept until FreeGame.
    TSoundList Sounds;
    // The scene's music, which plays on across scene changes, and when it was last brought up
    // to date (fades run in time, not in frames).
    TMusicPlayer Music;
    std::chrono::steady_clock::time_point MusicClock{};
    // The models of the mesh items, one per entry name, shared by every item that names it
    // and kept until FreeGame.
    TMeshCache Meshes;
    std::array<float, 4> LightPosition{100.0f, 100.0f, 100.0f, 0.0f};
    bool LightDefined = false;
    std::unique_ptr<TFirstPersonCamera> Camera;
    std::unique_ptr<TFrustum> Frustum;
    TPoint3f PlayerStart;
    TCameraPosition PreviousPosition;
    TCameraRotation PreviousRotation;
    TCameraPosition WorkingPosition;
    float FallStep = 0.1f;
    bool OnWalkable = false;
    // The items the player touched in the last frame: a collide event runs when a contact
    // begins, not again while it lasts.
    std::set<int32_t> Contacts;
    int32_t CurrentItem = 0; // the item ApplyMaterial reads
    int32_t CurrentTexture = 0;
    std::array<float, 3> TextureScale{1.0f, 1.0f, 1.0f};
    std::array<float, CircleSegments> CircleX{};
    std::array<float, CircleSegments> CircleY{};
    bool Selecting = false;
    // The first frame after StartGame warms the selection path up (vengineFrame.cpp); while
    // it does, DrawScene lets no sound follow and no model animate.
    bool PickWarmUpPending = false;
    bool PickWarmUp = false;
    int32_t PickX = 0;
    int32_t PickY = 0;
    std::array<uint32_t, SelectBufferSize> SelectBuffer{};
    int32_t HitCount = 0;

    // Input.
    std::array<uint8_t, KeyCount> KeyDown{};
    // 1 from a key-down until the keys have been read once after it, so that a key pressed
    // and released between two frames is still seen.
    std::array<uint8_t, KeyCount> KeyPressed{};
    TMousePointer Mouse;
    float WalkStep = 0.0f;
    float TurnStep = 0.0f;
    float PitchStep = 0.0f;
    float StrafeStepPlus = 0.0f;
    float StrafeStepMinus = 0.0f;
    bool LevelView = false;
    bool Quit = false;
    // When the game was last saved (steady clock, ms); -1: not in this session. Quitting
    // asks first unless it was within the last minute.
    int64_t LastSaveMillis = -1;
    // The frame rate and object count lines (the player's settings, F3).
    bool ShowStats = false;
    int32_t MasterVolume = 100; // percent

    // Texts the interface shows.
    std::string StatusText;
    std::string MessageText;
    std::string FpsText;
    std::string ObjectsDrawnText;
    std::string SubjectName;
    int32_t SubjectId = 0;
    std::string PickedItemName;
    int32_t FrameCounter = 0;

    // The event interpreter's state.
    int32_t EventNumber = 0;       // event to run; 0 = none
    int32_t CurrentItemNumber = 0; // item-events document whose verbs are loaded; 0 = none
    std::string ResultText;        // the event's text; callers copy it to MessageText
    std::string ItemDescription;   // of the current item
    std::string ItemName;
    int32_t UseWithNumber = 0; // item-events number of the inventory entry being used
    int32_t LookEvent = 0, UseEvent = 0, GetEvent = 0, TalkEvent = 0, InventoryEvent = 0,
            CollideEvent = 0;
    std::string SelectedInventoryId; // Id of the inventory entry the player selected; "" = none

    // Dialogs: what the game has done with them, the one on screen and the sound of its last
    // answer.
    TDialogState Dialogs;
    TOpenDialog OpenDialog;
    std::unique_ptr<TAlObject> DialogSound;
    TSceneChangeState SceneChange;
    TSaveSession Saving;
    // What scripts keep between runs (saves keep it too), and the runner whose memory budget
    // all the game's scripts share.
    TGameVariables Variables;
    TScriptRunner Scripts;

    // The in-game interface: built when it is on (the player turns it on at start).
    bool InterfaceOn = false;
    TGuiState Gui;
};

extern TWorldState WorldState;

// Back to a fresh record, releasing whatever the old one held.
void ResetWorldState();

// Opens the package and reads the game document and the scene list.
void LoadGame();
// The game's name for the title bar: game's `title` element, else the first line of its
// description, else the package file's name without its extension.
std::string GameTitle(const TXMLNode& game, const std::string& packageFile);
// Selects the scene whose id is sceneId and reads its world document.
void LoadScene(const std::string& sceneId);
// Loading screen, GL state, objects, light, camera and the scene's start event.
void StartGame();
// One frame: movement from the steps, collision, the scene, the interface, the swap.
void DrawFrame();
// Mouse selection at the pointer on a left click.
void PickItem();
// The drawable is width x height pixels: the picture becomes its largest centred 4:3
// rectangle, and the camera draws there from the next frame.
void SetScreenSize(int32_t width, int32_t height);
// Releases everything LoadGame, LoadScene and StartGame built.
void FreeGame();
// Carries out a scene change an event asked for (SceneChange.PendingScene), if any: the
// scene left keeps its world, its sounds stop, and the new scene starts as the start scene
// does (its world, the player at its start position, its start event). The player's frame
// calls it first thing.
void ChangeScenePending();
// Deletes the texture objects of the current world's items, before it is let go.
void DeleteWorldTextures();
// Music (vengineMusic.cpp). Plays track (an entry of the "music" folder), cross-fading from
// the one playing unless it is the same; a missing or damaged track is logged and changes
// nothing.
void PlayMusic(const std::string& track);
// The current scene's music: its "music" element names the track; a scene without one fades
// the music out.
void StartSceneMusic();
// Refills the music's buffers and moves its fades on; the player's frame calls it.
void UpdateMusic();

// Runs the current scene's start event without a picked item and shows its text; source
// names the caller in the log.
void RunSceneStartEvent(const char* source);

// Reads a package entry of the open game and parses it; returns the tree's root and sets top
// to the root's first child named topName. A missing entry (namedBy, when given, says what
// names it), damaged text or a missing top element raises EGameDataError naming the entry.
std::unique_ptr<TXMLNode> ReadDocument(const std::string& folder, const std::string& entry,
                                       const std::string& topName, TXMLNode*& top,
                                       const std::string& namedBy = {});

// Scene objects and drawing.
void InitTexturesAndObjects();
void DrawScene();
void BuildCircleTable();
void ApplyMaterial();
void DrawPlane();
void DrawCube();
void DrawPyramid();
void DrawCylinder();

// Keeps the player out of collideable items and on walkable ones; runs once per frame after
// the camera has moved.
void CheckCollisions();

// An offset from the player's feet to an item, turned into the item's own frame by its
// rotation (degrees), so that a rotated box collides along its own axes. With a y rotation
// and another one, the x and z angles trade places first.
struct TOffset {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
};
TOffset OffsetInItemFrame(float rx, float ry, float rz, TOffset d);

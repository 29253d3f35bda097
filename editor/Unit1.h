#pragma once
// The editor's main form: the game management tree on the left, the pages that edit the
// package's documents in the middle. Handlers carry the names they are known by (the tree's
// click, a page's show and exit); they read their widgets and hand the work to the plain
// functions of EditorDocs.
#include "editor/PackageClaim.h"
#include "editor/PackageWrites.h"
#include "editor/ProblemList.h"
#include "editor/SceneCamera.h"

#include <QMainWindow>
#include <QPointF>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QAction;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QTableWidget;
class QTimer;
class TAlObject;
enum class TLibrary;
class TMeshPreviewBox;
class TSelect3DMesh;
class TSelectTexture;
class TTexturePreviewBox;
class Tselectsoundfx;
class QFrame;
class QKeyEvent;
class QListWidget;
class QMouseEvent;
class QSlider;
class QUndoStack;
class QWheelEvent;
class TGLPanel;
class TXMLNode;
struct TPrimitiveKind;
struct TBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class TPageExits;
class TScriptEdit;
class TMusicPlayer;
class QDockWidget;
class QProcess;
class QTemporaryDir;
class TLogTail;

// The game tree's top-level nodes, in order.
enum TTreeNode : int {
    NodeGame,
    NodeScenes,
    NodeItems,
    NodeEvents,
    NodeDialogs,
    NodeMusic,
    NodeSoundFX,
    NodeTextures,
    Node3DMeshes,
    NodeScripts,
    TreeNodeCount
};

// Tree node data: the package entry of an item or event node, the scene's position for a
// scene node, and every node's index into the image strip.
constexpr int NodeDataRole = Qt::UserRole;
constexpr int ImageIndexRole = Qt::UserRole + 1;

// A tree node that outlives a rebuild of the tree: its top-level index, and for a child its
// node data.
struct TNodeKey {
    int Top = -1;
    QVariant Data;
    bool operator==(const TNodeKey& other) const { return Top == other.Top && Data == other.Data; }
};

// The game tree tells its form when the keyboard has moved the selection, so that keyboard
// users open pages as mouse users do.
class TGameManagementTree : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
signals:
    void KeyboardSelected();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Opens a package file, as the open dialog and the command line do. False when it could
    // not be opened (the user has been told).
    bool OpenPackage(const QString& path);

public slots:
    void FormCreate();
    void FormDestroy();
    void OpenExecute();
    void Exit1Click();
    void About1Click();

    void BuildTree();
    void GameManagementTreeClick();
    void PopupMenuGameManagementTreePopup();
    void PmDelete1Click();

    void TSGeneralShow();
    void TSGeneralExit();
    void CBGameStartSceneChange(int index);
    void TSAuthorShow();
    void TSAuthorExit();
    void PCGameInfoExit();
    void TabSheet4Show();
    void TabSheet4Exit();
    void TSItGeneralShow();
    void TSItGeneralExit();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Layout, by area.
    void CreateMenus();
    void CreateToolBars();
    void CreatePages();
    QWidget* CreateWelcomePage();
    QWidget* CreateGamePage();
    QWidget* CreateScenesPage();
    QWidget* CreateItemsPage();
    QWidget* CreateEventsPage();
    void CreateTree();
    void WirePages();
    // Runs handler (errors shown) when page is left after it was entered.
    void TrackExit(QWidget* page, void (TForm1::*handler)());

    // Runs action; an error goes to the standard error box and the log. False on error.
    bool Guarded(const std::function<void()>& action);
    void ShowError(const std::string& message);
    // Memo and edit changes made by the user enter their page.
    void EnterOnEdit(QLineEdit* edit);
    void EnterOnEdit(QPlainTextEdit* memo);
    void ShowPage(QWidget* page);
    // Shows tab page of tabs and runs its show handler, also when it is shown already.
    void ShowTab(QTabWidget* tabs, QWidget* page);
    void RunShowHandler(QWidget* page);

    // The tree without the page it shows: nodes, children, start-scene list. The selected
    // node stays selected when it still exists.
    void FillTree();
    void FillTopNodes();
    QTreeWidgetItem* TopNode(TTreeNode node) const;
    TNodeKey KeyOf(const QTreeWidgetItem* node) const;
    void SelectNode(const TNodeKey& key);
    // The top-level index of node's parent, or -1 for a top-level node.
    int ParentIndex(const QTreeWidgetItem* node) const;
    // Shows the page of the selected node.
    void RouteTreeClick();
    void ShowChildPage(const QTreeWidgetItem& node);
    void ShowTopPage();
    void TreeContextMenu(const QPoint& pos);
    void RequestTreeClick();

public:
    // The form's controls; each carries its name here as its objectName.
    QMenuBar* MainMenu1 = nullptr;
    QAction* Open = nullptr;
    QAction* New1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Index1 = nullptr;
    QAction* About1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QToolButton* ToolButton5 = nullptr;
    TGameManagementTree* GameManagementTree = nullptr;
    QMenu* PopupMenuGameManagementTree = nullptr;
    QAction* PmDelete1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTabWidget* MainEditScreen = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    std::vector<QIcon> MainButtonBar;

    QWidget* TSWelcome = nullptr;
    QWidget* TSGame = nullptr;
    QWidget* TSItems = nullptr;
    QWidget* TSEvents = nullptr;
    QWidget* TSScenes = nullptr;
    QWidget* TSCreateEvent = nullptr;
    QWidget* TS3DMeshes = nullptr;
    QWidget* TSTextures = nullptr;
    QWidget* tssoundfx = nullptr;

    QTabWidget* PCGameInfo = nullptr;
    QWidget* TSGeneral = nullptr;
    QWidget* TSAuthor = nullptr;
    QWidget* TSUserInterface = nullptr;
    QLineEdit* EGameTitle = nullptr;
    QPlainTextEdit* MGameDescription = nullptr;
    QComboBox* CBGameStartScene = nullptr;
    QLineEdit* EGameAuthorName = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;

    QTabWidget* PCScenes = nullptr;
    QWidget* TabSheet4 = nullptr;
    QWidget* TabSheet5 = nullptr;
    QWidget* TSScenesEdit = nullptr;
    QLineEdit* GSName = nullptr;
    QPlainTextEdit* GSDescription = nullptr;
    QGroupBox* GBCamera = nullptr;
    QLineEdit* CamXpos = nullptr;
    QLineEdit* CamYpos = nullptr;
    QLineEdit* CamZpos = nullptr;
    QComboBox* WorldStartEvent = nullptr;
    QComboBox* PlayerItem = nullptr;

    QTabWidget* PCItems = nullptr;
    QWidget* TSItGeneral = nullptr;
    QWidget* TsItInfo = nullptr;
    QWidget* TsItEvents = nullptr;
    QLineEdit* ItName = nullptr;
    QPlainTextEdit* ItDescription = nullptr;
    QLabel* ItXMLnr = nullptr;
    QPushButton* DeleteItem = nullptr;

    QTabWidget* PCEvents = nullptr;
    QWidget* TsEvGeneral = nullptr;
    QPushButton* DeleteEventB = nullptr;

    // ---- Events and actions, resource libraries and pickers (Unit1Events.cpp,
    // Unit1Library.cpp). The pickers are made once with the form and reused.
public slots:
    void neweventBClick();
    void TsEvGeneralShow();
    void TsEvGeneralExit();
    void TsEvActionsShow();
    void TsEvActionsExit();
    void Iteminworld2Click();
    void Itemininventory2Click();
    void Iteminworld1Click();
    void Itemininventory1Click();
    void Name1Click();
    void Description1Click();
    void Ifitemisinworld1Click();
    void Ifitemusedwithis1Click();
    void Sound1Click();
    void Ifscriptistrue1Click();
    void Script1Click();
    void Music1Click();
    void Music2Click();
    void SoundOnce1Click();
    void Sound2Click();
    void Ifitemisavailable1Click();
    void Ifitemisininventory1Click();
    void Event1Click();
    void World1Click();
    void Animation1Click();
    void Animation2Click();
    void Setsubject1Click();
    void Enablesubjectitem1Click();
    void Disablesubjectitem1Click();
    void Startsubject1Click();
    void Delete2Click();
    void GeActionsDrawCell();
    void ItemComboBoxExit();
    void Edit1Exit();
    void TsItEventsShow();
    void TsItEventsExit();

    void TS3DMeshesShow();
    void TSTexturesShow();
    void tssoundfxShow();
    void B3DMeshAddClick();
    void BTextureAddClick();
    void BSoundFXAddClick();
    void B3DMeshDeleteClick();
    void BTextureDeleteClick();
    void BSoundFXDeleteClick();
    void List3DMeshesClick();
    void LVTexturesClick();
    void BSoundFXPlayClick();
    void Timer1Timer();

private:
    QWidget* CreateCreateEventPage();
    QWidget* CreateItemEventsTab();
    QWidget* CreateActionsTab();
    QWidget* CreateMeshesPage();
    QWidget* CreateTexturesPage();
    QWidget* CreateSoundFXPage();
    void CreatePickers();
    void WireEventPages();
    void WireLibraryPages();
    void RunLibraryShow(QWidget* page);
    // Appends an action of code to the current event and its grid row.
    void AddActionRow(int code);
    void SetGridRow(int row, const std::string& code, const std::string& name,
                    const std::string& parameter);
    // Runs the text editor's exit handler when it holds a change not stored yet.
    void CommitInPlaceEditors();
    void HideInPlaceEditors();
    // A text too long for its cell is edited in a multi-line editor (ActionTextDialog).
    void EditLongText(int row);
    // Shows the parameter of the action in row as the grid shows it.
    void SetParameterCell(int row, const std::string& name, const std::string& parameter);
    // Shows the current event's node again after the tree was rebuilt.
    void ReselectEventNode();
    // Imports a file chosen in the library's file dialog and refills list; a file the
    // library does not take is ignored.
    void ImportInto(TLibrary library, QTreeWidget* list);
    QFileDialog* ImportDialogOf(TLibrary library);
    void DeleteFrom(TLibrary library, QTreeWidget* list);
    // Sound and preview objects that belong to the package open now.
    void ReleaseLibraryObjects();
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    QWidget* TsEvInfo = nullptr;
    QWidget* TsEvDependency = nullptr;
    QWidget* TsEvActions = nullptr;
    QLineEdit* neweventE = nullptr;
    QPushButton* neweventB = nullptr;
    QLineEdit* GEName = nullptr;
    QPlainTextEdit* GEDescription = nullptr;
    QComboBox* GEInRoom = nullptr;
    QComboBox* GENearItem = nullptr;
    QTableWidget* GeActions = nullptr;
    QComboBox* ItemComboBox = nullptr;
    QLineEdit* Edit1 = nullptr;
    QMenu* ActionMenu = nullptr;
    QMenu* PopupMenuGeAction = nullptr;
    QAction* Delete2 = nullptr;
    // The action menu's commands by objectName (Iteminworld2, Name1, ...), and the tool bar
    // buttons that drop its groups down.
    std::map<std::string, QAction*> ActionCommands;
    std::vector<QToolButton*> ActionButtons;
    QComboBox* ItEvLook = nullptr;
    QComboBox* ItEvGet = nullptr;
    QComboBox* ItEvUse = nullptr;
    QComboBox* ItEvTalk = nullptr;
    QComboBox* ItEvInventory = nullptr;
    QComboBox* ItEvCollide = nullptr;

    QTreeWidget* List3DMeshes = nullptr;
    QPushButton* B3DMeshAdd = nullptr;
    QPushButton* B3DMeshDelete = nullptr;
    TMeshPreviewBox* MeshPreview = nullptr;
    TGLPanel* GLMeshPreview = nullptr;
    QTreeWidget* LVTextures = nullptr;
    QPushButton* BTextureAdd = nullptr;
    QPushButton* BTextureDelete = nullptr;
    TTexturePreviewBox* TexturePreviewBox = nullptr;
    QLabel* TexturePreview = nullptr;
    QTreeWidget* ListSoundFX = nullptr;
    QPushButton* BSoundFXAdd = nullptr;
    QPushButton* BSoundFXDelete = nullptr;
    QPushButton* BSoundFXPlay = nullptr;
    QLabel* SoundFXNote = nullptr;
    // The import dialogs, made on first use (ImportDialogOf).
    QFileDialog* Open3DS = nullptr;
    QFileDialog* OpenTextureImage = nullptr;
    QFileDialog* OpenSFX = nullptr;
    QTimer* Timer1 = nullptr;

    TSelectTexture* SelectTexture = nullptr;
    TSelect3DMesh* Select3DMesh = nullptr;
    Tselectsoundfx* selectsoundfx = nullptr;

private:
    // The row the in-place editors were placed over; -1 while they are hidden.
    int FEditorRow = -1;
    // The sound the Play button plays, until the next one or another package.
    std::unique_ptr<TAlObject> FPlayedSound;
    // ---- end of events, libraries and pickers
    // ---- The scene's Edit tab: the scene view GLPanel3 with its navigation, the object list,
    // the object property tabs and undo. Built and handled in Unit1Scene.cpp (layout, list,
    // insertion, selection), Unit1SceneView.cpp (mouse and keys in the view, moving objects,
    // the object commands) and Unit1SceneTabs.cpp (the property tabs); the world logic is in
    // SceneObjects and ScenePlacement, the camera's in SceneCamera, the undo commands in
    // SceneUndo. ----
public:
    void TSScenesEditShow();
    void ScenesEditExit();
    // The tab is drawn and answering before the preparation starts.
    static constexpr int IdleStartMs = 250;
    void PrepareWorldWhenIdle(int delayMs = IdleStartMs);
    void GLPanel3GLPrep();
    void GLPanel2GLDraw();
    void GLPanel2Resize();
    void GLPanel3MouseMove(QMouseEvent* event);
    void GLPanel3MouseDown(QMouseEvent* event);
    void GLPanel3MouseUp(QMouseEvent* event);
    void GLPanel3KeyDown(QKeyEvent* event);
    void GLPanel3KeyUp(QKeyEvent* event);
    void GLPanel3Click();
    void ToolButton6Click();
    void ToolButton7Click();
    void ToolButton8Click();
    void ToolButton9Click();
    void FormKeyDown(QKeyEvent* event);
    void GLPanel3Wheel(QWheelEvent* event);

    void SEMINPlaneClick();
    void SEMINCubeClick();
    void Pyramid1Click();
    void Cylinder1Click();
    void SEMINtriggerClick();
    void SEMIN3DSClick();
    void SEMPropertiesClick();
    void lbitemnamesClick();
    void Panel5Resize();
    void SEBApplyClick();
    void SEBApplyNameClick();
    void SEBNameChange();
    void TabSheet3Show();
    void SEBWorldToItemClick();
    void SEBDeleteItemClick();
    void SEBLoadTextureClick();
    void SEBTextureApplyClick();
    void PickColorAmbientBClick();
    void PickColorDiffuseBClick();
    void PickColorSpecularBClick();
    void PickColorEmissionBClick();
    void ApplyColorClick();
    void SEBAnimationApplyClick();
    void SoundFXSelectClick();
    void SoundFXApplyClick();
    void ObjectPropertiesExit();
    // The scene view's object commands: frame the selection in the view, delete it, duplicate
    // it, copy it to the clipboard, paste the clipboard's object in front of the camera.
    void SEMFrameClick();
    void SEMDeleteClick();
    void SEMDuplicateClick();
    void SEMCopyClick();
    void SEMPasteClick();

    // The undo stack that the scene's edits go through.
    QUndoStack* EditUndoStack() const { return UndoStack; }

    // The property panel's height (150 shown, 1 hidden, 0 collapsed); a change runs
    // Panel5Resize. Its toggle T (0 shown, 1 hidden).
    void SetPanel5Height(int height);
    int Panel5Height() const { return FPanel5Height; }
    int Panel5Toggle() const { return FPanel5Toggle; }
    // The pickers the Edit tab asks for a texture, mesh or sound: each returns the picked
    // entry name, or an empty text when cancelled. The form fills them with its picker
    // dialogs; tests may replace them.
    std::function<QString()> PickTexture;
    std::function<QString()> PickMesh;
    std::function<QString()> PickSound;

    TGLPanel* GLPanel3 = nullptr;
    QToolButton* ToolButton6 = nullptr;
    QToolButton* ToolButton7 = nullptr;
    QToolButton* ToolButton8 = nullptr;
    QToolButton* ToolButton9 = nullptr;
    QToolButton* SEInsertButton = nullptr;
    QToolButton* SEPropertiesButton = nullptr;
    // Moves made with the mouse snap to the grid while it is down.
    QToolButton* SESnap = nullptr;
    // The view (with the object list) above, the property panel below.
    QSplitter* SESplitter = nullptr;
    QSplitter* SEViewSplitter = nullptr;
    QMenu* SceneEditMenu = nullptr;
    QMenu* SEMInsert = nullptr;
    QAction* SEMINPlane = nullptr;
    QAction* SEMINCube = nullptr;
    QAction* Pyramid1 = nullptr;
    QAction* Cylinder1 = nullptr;
    QAction* SEMIN3DS = nullptr;
    QAction* Sphere1 = nullptr;
    QAction* SEMINtrigger = nullptr;
    QAction* Light1 = nullptr;
    QAction* SEMProperties = nullptr;
    QAction* SEMFrame = nullptr;
    QAction* SEMDelete = nullptr;
    QAction* SEMDuplicate = nullptr;
    QAction* SEMCopy = nullptr;
    QAction* SEMPaste = nullptr;
    QListWidget* lbitemnames = nullptr;
    QWidget* Panel5 = nullptr;
    QLabel* ObjectNameLabel = nullptr;
    QTabWidget* ObjectProperties = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* Color = nullptr;
    QWidget* Animation = nullptr;
    QWidget* SoundFX = nullptr;
    QLineEdit* SEBExpos = nullptr;
    QLineEdit* SEBEypos = nullptr;
    QLineEdit* SEBEzpos = nullptr;
    QLabel* SEBExposLabel = nullptr;
    QLabel* SEBEyposLabel = nullptr;
    QLabel* SEBEzposLabel = nullptr;
    QLineEdit* SEBxrot = nullptr;
    QLineEdit* SEByrot = nullptr;
    QLineEdit* SEBzrot = nullptr;
    QLineEdit* SEBxscale = nullptr;
    QLineEdit* SEByscale = nullptr;
    QLineEdit* SEBzscale = nullptr;
    QPushButton* SEBApply = nullptr;
    QLabel* SEBTextureimage = nullptr;
    QCheckBox* SEBRepeatTexture = nullptr;
    QPushButton* SEBLoadTexture = nullptr;
    QLineEdit* SEBscaleTextureX = nullptr;
    QLineEdit* SEBscaleTextureY = nullptr;
    QLineEdit* SEBscaleTextureZ = nullptr;
    QPushButton* SEBTextureApply = nullptr;
    QLineEdit* SEBName = nullptr;
    QPushButton* SEBApplyName = nullptr;
    QCheckBox* SEBCollideable = nullptr;
    QCheckBox* SEBWalkable = nullptr;
    QPushButton* SEBWorldToItem = nullptr;
    QPushButton* SEBDeleteItem = nullptr;
    QFrame* AmbientPreview = nullptr;
    QFrame* DiffusePreview = nullptr;
    QFrame* SpecularPreview = nullptr;
    QFrame* EmissionPreview = nullptr;
    QPushButton* PickColorAmbientB = nullptr;
    QPushButton* PickColorDiffuseB = nullptr;
    QPushButton* PickColorSpecularB = nullptr;
    QPushButton* PickColorEmissionB = nullptr;
    QSlider* DiffuseAlpha = nullptr;
    QSlider* Power = nullptr;
    QPushButton* ApplyColor = nullptr;
    QLineEdit* SEBafrom = nullptr;
    QLineEdit* SEBaTo = nullptr;
    QCheckBox* SEBaPlaying = nullptr;
    QPushButton* SEBAnimationApply = nullptr;
    QLabel* SoundFXName = nullptr;
    QCheckBox* SoundFXPlaying = nullptr;
    QPushButton* SoundFXSelect = nullptr;
    QPushButton* SoundFXApply = nullptr;
    QColorDialog* ColorDialog1 = nullptr;
    QMenu* EditMenu = nullptr;
    QUndoStack* UndoStack = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateSceneEdit();
    QWidget* CreateObjectProperties();
    void CreatePlacementTab();
    void CreateTextureTab();
    void CreateItemTab();
    void CreateColorTab();
    void CreateAnimationTab();
    void CreateSoundFXTab();
    void WireSceneEdit();
    void WireObjectProperties();
    // Runs a scene command: errors go to the error box.
    void SceneCommand(void (TForm1::*handler)());
    void InsertPrimitiveClick(const TPrimitiveKind& kind);
    void AfterInsertion(int index);
    void FillObjectList();
    void PanelToggleRule();
    // One step of the camera, as the tool buttons and the form's arrow keys make it.
    void StepCamera(float walk, float turn);
    // The object the tabs edit (the child at SelectedObjectIndex), or nullptr without a world.
    TXMLNode* SelectedObject();
    void ShowTexturePreview(const std::string& bitmap);
    void SetSwatch(QFrame* swatch, const QColor& colour);
    QColor Swatch(const QFrame* swatch) const;
    void PickSwatchColour(QFrame* swatch);
    // Records the change just made to the object at index as an undo command: its copies
    // from before and after the change (nullptr before an insertion, after a removal).
    void RecordObjectChange(const QString& text, int index, std::unique_ptr<TXMLNode> before,
                            std::unique_ptr<TXMLNode> after);
    // The same for a change of the selected object; before is its copy from before.
    void RecordSelectedChange(const QString& text, std::unique_ptr<TXMLNode> before);
    // After an undo or redo: the engine's per-object data, the list, the tabs, the view. The
    // list is refilled, or after a change of one object (ObjectChanged) follows it.
    void WorldChanged(bool refillList = true);
    void ObjectChanged(int index, const TXMLNode* removed, const TXMLNode* inserted);
    // The engine's draw order, bounds, textures, meshes and sounds for the world as it is.
    void RefreshSceneData();
    // The selected object's index among the world's children, or -1 without a selection.
    int SelectedIndex() const;
    // Makes the object at index the selection, loading it into the tabs.
    void SelectObject(int index);
    void ShowSelectionInList();
    void ShowPlacement(const TXMLNode& object);
    // Whether the object at index already has an item document, and the button that makes
    // one enabled (with a tooltip saying why it is not).
    void UpdateWorldToItem();
    // Appends a new object (inserted, duplicated or pasted) as one undo step, writes the world
    // and selects the object.
    void AddNewObject(const QString& text, std::unique_ptr<TXMLNode> object);
    void CreateObjectCommands();
    // The object commands are enabled while there is something for them to act on.
    void UpdateObjectCommands();
    TViewSize ViewSize() const;
    // Where a new object of that shape goes: in front of the camera, on the grid when snap
    // is on.
    TVec3 NewObjectPlace(const TBox& shape) const;
    // The scene view's mouse: looking around (right button), panning (middle button) and
    // moving the selected object (left button).
    void TrackPointer(QMouseEvent* event);
    void BeginDrag(QMouseEvent* event);
    void DragTo(QMouseEvent* event);
    void EndDrag();
    void FlyStep();
    bool FInsertingMesh = false;
    struct TObjectDrag {
        bool Pending = false; // the left button went down on the selection
        bool Moving = false;  // and has moved far enough to move it
        int Index = 0;
        QPoint Pressed;
        bool Vertical = false;
        TVec3 Start{};
        TVec3 Grab{};
        std::unique_ptr<TXMLNode> Before;
    };
    TObjectDrag FDrag;
    bool FLooking = false;
    bool FPanning = false;
    QPointF FLastMouse;
    // The keys that fly the camera while the right button is held, and the timer that moves
    // it while they are held.
    std::set<int> FFlyKeys;
    QTimer* FFlyTimer = nullptr;
    bool FClipboardHasObject = false;
    // The objects of the shown world that have an item document, by id, with its entry.
    std::optional<std::map<int32_t, std::string>> FItemDocuments;
    // FItemDocuments, read when first asked for after the world was shown.
    std::map<int32_t, std::string>& ItemDocumentsShown();
    int FPanel5Height = 150;
    int FPanel5Toggle = 0;
    // ---- end of the scene's Edit tab ----

    // ---- Dialogs (Unit1Dialogs.cpp): the create page and the dialog page; the documents are
    // DialogDocs'. ----
public slots:
    void newdialogBClick();
    void TSDialogsShow();
    void TSDialogsExit();
    void DlgTopicsClick();
    void DlgTopicAddClick();
    void DlgTopicRemoveClick();
    void DlgTopicUpClick();
    void DlgTopicDownClick();
    void DlgTopicChange();

public:
    QWidget* TSCreateDialog = nullptr;
    QLineEdit* newdialogE = nullptr;
    QPushButton* newdialogB = nullptr;
    QWidget* TSDialogs = nullptr;
    QLineEdit* DlgName = nullptr;
    QPlainTextEdit* DlgOpening = nullptr;
    QListWidget* DlgTopics = nullptr;
    QPushButton* DlgTopicAdd = nullptr;
    QPushButton* DlgTopicRemove = nullptr;
    QPushButton* DlgTopicUp = nullptr;
    QPushButton* DlgTopicDown = nullptr;
    QGroupBox* DlgTopic = nullptr;
    QLabel* DlgTopicRef = nullptr;
    QLineEdit* DlgTopicLine = nullptr;
    QPlainTextEdit* DlgTopicAnswer = nullptr;
    QComboBox* DlgTopicSound = nullptr;
    QComboBox* DlgTopicEvent = nullptr;
    QCheckBox* DlgTopicOn = nullptr;
    QCheckBox* DlgTopicOnce = nullptr;
    QPushButton* DeleteDialogB = nullptr;

private:
    void CreateDialogPages();
    void WireDialogPages();
    // The topic list and the topic's fields from the dialog being edited; index is the topic
    // to select (-1: none).
    void FillTopicList(int index);
    void ShowTopicFields();
    // The topic shown in the fields, or -1.
    int FTopic = -1;
    // ---- end of dialogs ----

    // ---- The package as a file (Unit1File.cpp): new, save, save as, recent packages, what
    // the title and the bar say of the package, and edits that could not be written. ----
public slots:
    void New1Click();
    void Save1Click();
    void SaveAs1Click();

public:
    QAction* SaveAs1 = nullptr;
    QMenu* RecentFiles = nullptr;
    QToolBar* PackageBar = nullptr;
    QLabel* PackageNote = nullptr;
    QFileDialog* NewDialog1 = nullptr;
    QFileDialog* SaveAsDialog1 = nullptr;
    // The packages opened last, newest first.
    QStringList RecentPackages() const;
    // The title and the bar say what is true of the open package now.
    void UpdatePackageState();
    // Shows the Edit tab of the scene whose id is id; false when the package has none.
    bool OpenSceneEdit(const std::string& id);

private:
    void CreateFileCommands();
    void FillRecentFiles();
    void RememberRecent(const QString& path);
    // After a package was opened: whether this editor may write it.
    void ClaimOpenedPackage(const QString& path);
    TConflictChoice AskConflict(const TEntryConflict& conflict);
    // Reads the open package again, keeping the node shown.
    void ReloadPackage();
    // Asks what becomes of edits that are not written before the package is left; true when
    // it may be left. doing says what leaves it ("Closing", "Opening another game").
    bool ConfirmLeavePackage(const QString& doing, bool stored);
    // Asks for a file name in dialog; empty when cancelled.
    QString AskFileName(QFileDialog* dialog);
    std::unique_ptr<TPackageClaim> FClaim;
    QString FPackagePath;
    QString FReadOnlyNote;
    QTimer* FStateTimer = nullptr;
    bool FReloadQueued = false;
    // On the window's thread after the writer thread finished a write: settles what it could
    // not write and refreshes what waited for the writes.
    void PackageWritesFinished();
    // ---- end of the package as a file ----

    // ---- Export (Unit1Export.cpp): File > Export... makes the game a folder that players run
    // without the kit. ----
public slots:
    void Export1Click();

public:
    QAction* Export1 = nullptr;
    QFileDialog* ExportDialog1 = nullptr;

private:
    void CreateExport();
    // ---- end of export ----

    // ---- Music and scripts (Unit1Media.cpp): the "Music" and "Scripts" library pages; the
    // documents are MediaDocs'. ----
public slots:
    void TSMusicShow();
    void BMusicAddClick();
    void BMusicDeleteClick();
    void BMusicPlayClick();
    void BMusicStopClick();
    void TSScriptsShow();
    void ListScriptsClick();
    void BScriptNewClick();
    void BScriptSaveClick();
    void BScriptDeleteClick();

public:
    QWidget* TSMusic = nullptr;
    QTreeWidget* ListMusic = nullptr;
    QPushButton* BMusicAdd = nullptr;
    QPushButton* BMusicDelete = nullptr;
    QPushButton* BMusicPlay = nullptr;
    QPushButton* BMusicStop = nullptr;
    QLabel* MusicNote = nullptr;
    QFileDialog* OpenMusicDialog = nullptr;
    QWidget* TSScripts = nullptr;
    QTreeWidget* ListScripts = nullptr;
    TScriptEdit* ScriptEdit = nullptr;
    QPushButton* BScriptNew = nullptr;
    QPushButton* BScriptSave = nullptr;
    QPushButton* BScriptDelete = nullptr;
    QLabel* ScriptProblem = nullptr;
    // The scene's track, on its General tab.
    QComboBox* SceneMusic = nullptr;

private:
    void CreateMediaPages();
    void WireMediaPages();
    void ReleaseMediaObjects();
    std::unique_ptr<TMusicPlayer> FMusicPreview;
    QTimer* FMusicTimer = nullptr;
    // The script in the editor; "" for none.
    std::string FScriptName;
    // ---- end of music and scripts ----

    // ---- Trying the game and fixing it: Play with its output panel (Unit1Play.cpp), the
    // problems panel (Unit1Problems.cpp), and the one undo stack for everything written into
    // the package (Unit1Undo.cpp). ----
public slots:
    void PlayClick();
    void ProblemsListDblClick();
    void Undo1Click();
    void Redo1Click();

public:
    // Checks the open package again and fills the problems panel and the status bar's counts.
    void RefreshProblems();

    QAction* Play1 = nullptr;
    QToolButton* PlayButton = nullptr;
    QDockWidget* OutputPanel = nullptr;
    QPlainTextEdit* OutputText = nullptr;
    QProcess* PlayerProcess = nullptr;
    // The player program Play starts; found beside the editor when empty.
    QString PlayerProgram;
    QDockWidget* ProblemsPanel = nullptr;
    QTreeWidget* ProblemsList = nullptr;
    QLabel* ProblemCounts = nullptr;

private:
    void CreateWorkflow();
    void CreatePlay();
    void CreateProblems();
    void CreateUndo();
    // Refreshes the problems once the work under way (a save writes several entries) is done.
    // The check reads every document of the package, seconds for thousands of objects and
    // documents: it runs on a thread of its own with its own store of the package, after the
    // queued writes, and the list shows the last check that finished.
    void RequestProblems();
    void CheckProblemsBehind();
    void ProblemsChecked(const std::string& path, const std::vector<TProblem>& problems);
    void ShowProblems(const std::vector<TProblem>& problems);
    bool FProblemsPending = false;
    bool FProblemsAfterWrites = false;
    bool FProblemsAgain = false;
    bool FCheckingProblems = false;
    std::thread FProblemCheck;
    int FProblemCount = 0;
    void AppendOutput(const QString& line);
    void ReadPlayerOutput();
    void PlayerFinished(int exitCode, int exitStatus);
    // After undo or redo put an entry back: the documents and the page that show it.
    void EntryRestored(const std::string& folder, const std::string& name);
    void RefreshShownPage();
    // The scene page's scene, when a scene page is shown.
    std::string SceneBeingEdited() const;
    std::unique_ptr<TLogTail> FPlayerLog;
    std::unique_ptr<QTemporaryDir> FPlayDir;
    QTimer* FPlayerLogTimer = nullptr;
    // ---- end of play, problems and undo ----

private:
    TPageExits* FExits = nullptr;
    // Show handlers of the tabs, by tab page.
    std::map<QWidget*, std::function<void()>> FShowHandlers;
    // Set while a show handler fills its controls: those changes are not the user's edits.
    bool FFilling = false;
    bool FClickPending = false;
    // The node whose page is shown.
    TNodeKey FRouted;
    // The documents the last tree build left out, each naming its entry and element.
    std::vector<std::string> FTreeProblems;
};

// Document text is UTF-8 in memory; the widgets hold Unicode.
QString QText(const std::string& text);
std::string DocText(const QString& text);

// An element's "name" and "description" on a General tab, and back (the memo's lines end in
// CR LF in the document).
void ShowNameAndDescription(const TXMLNode& element, QLineEdit* name, QPlainTextEdit* description);
void StoreNameAndDescription(TXMLNode& element, const QLineEdit* name,
                             const QPlainTextEdit* description);

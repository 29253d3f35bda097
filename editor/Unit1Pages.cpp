// The page area: the pages of the main edit screen, and the game, scene and item pages with
// their show and exit handlers.
#include "editor/EditorDocs.h"
#include "editor/FormWidgets.h"
#include "editor/MediaDocs.h"
#include "editor/PageExits.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "xml/Strlib.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace formwidgets;

// Builds the main screen and its pages. Dialog and media pages go in after the nine listed here,
// and the screen opens on the welcome page.
void TForm1::CreatePages() {
    MainEditScreen = PageControl("MainEditScreen");
    // Pages are switched by the program only.
    MainEditScreen->tabBar()->hide();
    MainEditScreen->setDocumentMode(true);
    const std::pair<QWidget*, const char*> pages[] = {
        {CreateWelcomePage(), "Welcome"},   {CreateGamePage(), "Game"},
        {CreateItemsPage(), "Items"},       {CreateEventsPage(), "Events"},
        {CreateScenesPage(), "Scenes"},     {CreateCreateEventPage(), "TSCreateEvent"},
        {CreateMeshesPage(), "TS3DMeshes"}, {CreateTexturesPage(), "TSTextures"},
        {CreateSoundFXPage(), "tssoundfx"},
    };
    for (const auto& [page, caption] : pages) MainEditScreen->addTab(page, caption);
    // These four creators do not store their page, so each is read back by its index in the array
    // above, where the sixth entry has index 5. Reordering the array means changing these indices
    // to match.
    TSCreateEvent = MainEditScreen->widget(5);
    TS3DMeshes = MainEditScreen->widget(6);
    TSTextures = MainEditScreen->widget(7);
    tssoundfx = MainEditScreen->widget(8);
    CreateDialogPages();
    CreateMediaPages();
    MainEditScreen->setCurrentWidget(TSWelcome);
}

QWidget* TForm1::CreateWelcomePage() {
    TSWelcome = NamedPage("TSWelcome");
    auto* layout = new QVBoxLayout(TSWelcome);
    QLabel* heading = Header("Mossgate Editor");
    QFont font = heading->font();
    // Only the heading is enlarged, to 24 pixels; the lines below it are bold at the normal size.
    font.setPixelSize(24);
    heading->setFont(font);
    layout->addWidget(heading);
    for (const char* line :
         {"Welcome to the Mossgate editor.",
          "Open a game with File > Open, or start one from the starter game with File > New.",
          "Each page is written into the game's package when you leave it; File > Save writes "
          "the page you are on.",
          "Help > Index opens it; F1 opens the part about a page."}) {
        auto* label = new QLabel(line);
        // The lines fit the page, whatever its width.
        label->setWordWrap(true);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        layout->addWidget(label);
    }
    // The stretch keeps the heading and lines at the top of the page.
    layout->addStretch(1);
    return TSWelcome;
}

QWidget* TForm1::CreateGamePage() {
    PCGameInfo = PageControl("PCGameInfo");
    TSGame = HeadedPage("TSGame", "EDIT Game", PCGameInfo);

    TSGeneral = AddTab(PCGameInfo, "TSGeneral", "General");
    auto* general = new QFormLayout(TSGeneral);
    EGameTitle = Named(new QLineEdit, "EGameTitle");
    AddRow(general, "Title:", EGameTitle);
    MGameDescription = Memo("MGameDescription", "Game description");
    AddRow(general, "Description:", MGameDescription);
    CBGameStartScene = DropDown("CBGameStartScene", "Select scene where game has to begin");
    AddRow(general, "Startscene:", CBGameStartScene);

    TSAuthor = AddTab(PCGameInfo, "TSAuthor", "Author");
    auto* author = new QFormLayout(TSAuthor);
    EGameAuthorName = Named(new QLineEdit, "EGameAuthorName");
    AddRow(author, "Name:", EGameAuthorName);

    TSUserInterface = AddTab(PCGameInfo, "TSUserInterface", "User Interface");
    auto* ui = new QFormLayout(TSUserInterface);
    ComboBox2 = DropDown("ComboBox2", "Select skin file for user interface");
    AddRow(ui, "Skin:", ComboBox2);
    ComboBox1 = DropDown("ComboBox1", "Select game type");
    ComboBox1->addItems({"First-person adventure", "Puzzle adventure", "Exploration"});
    // With the index at -1, none of the three types shows until one is picked.
    ComboBox1->setCurrentIndex(-1);
    AddRow(ui, "Type:", ComboBox1);
    ComboBox1->setEnabled(false);
    ComboBox2->setEnabled(false);
    return TSGame;
}

QWidget* TForm1::CreateScenesPage() {
    PCScenes = PageControl("PCScenes");
    TSScenes = HeadedPage("TSScenes", "EDIT Scene", PCScenes);

    TabSheet4 = AddTab(PCScenes, "TabSheet4", "General");
    auto* general = new QFormLayout(TabSheet4);
    AddNameRows(general, GSName, "GSName", GSDescription, "GSDescription", "Scene description");
    GBCamera = Named(new QGroupBox("Camera:"), "GBCamera");
    auto* camera = new QFormLayout(GBCamera);
    // The camera fields start at "0.0" until TabSheet4Show fills them from a scene.
    CamXpos = Named(new QLineEdit("0.0"), "CamXpos");
    CamYpos = Named(new QLineEdit("0.0"), "CamYpos");
    CamZpos = Named(new QLineEdit("0.0"), "CamZpos");
    AddRow(camera, "X:", CamXpos);
    AddRow(camera, "Y:", CamYpos);
    AddRow(camera, "Z:", CamZpos);
    general->addRow(GBCamera);
    WorldStartEvent = DropDown("WorldStartEvent");
    AddRow(general, "World Start Event", WorldStartEvent);
    PlayerItem = DropDown("PlayerItem");
    AddRow(general, "Player", PlayerItem);
    SceneMusic = DropDown("SceneMusic");
    AddRow(general, "Music", SceneMusic);

    // The Info and Edit tabs are created empty here.
    TabSheet5 = AddTab(PCScenes, "TabSheet5", "Info");
    TSScenesEdit = AddTab(PCScenes, "TSScenesEdit", "Edit");
    return TSScenes;
}

QWidget* TForm1::CreateItemsPage() {
    PCItems = PageControl("PCItems");
    TSItems = HeadedPage("TSItems", "EDIT Items", PCItems);

    TSItGeneral = AddTab(PCItems, "TSItGeneral", "General");
    auto* general = new QFormLayout(TSItGeneral);
    AddNameRows(general, ItName, "ItName", ItDescription, "ItDescription", "Item description");
    ItXMLnr = Named(new QLabel, "ItXMLnr");
    general->addRow(ItXMLnr);
    DeleteItem = Named(new QPushButton("Delete"), "DeleteItem");
    general->addRow(DeleteItem);

    TsItInfo = AddTab(PCItems, "TsItInfo", "Info");
    // The events tab is built by its own function and added directly, not through AddTab.
    TsItEvents = CreateItemEventsTab();
    PCItems->addTab(TsItEvents, "Events");
    return TSItems;
}

void TForm1::WirePages() {
    // Each exit handler runs through TrackExit, which wraps it in Guarded.
    auto exit = [this](QWidget* page, void (TForm1::*handler)()) { TrackExit(page, handler); };
    exit(TSGeneral, &TForm1::TSGeneralExit);
    exit(TSAuthor, &TForm1::TSAuthorExit);
    // PCGameInfo is tracked as well as its tabs; its handler saves the whole game document.
    exit(PCGameInfo, &TForm1::PCGameInfoExit);
    exit(TabSheet4, &TForm1::TabSheet4Exit);
    exit(TSItGeneral, &TForm1::TSItGeneralExit);

    // The show handlers are keyed by page, and RunShowHandler looks them up there.
    FShowHandlers = {{TSGeneral, [this] { TSGeneralShow(); }},
                     {TSAuthor, [this] { TSAuthorShow(); }},
                     {TabSheet4, [this] { TabSheet4Show(); }},
                     {TSItGeneral, [this] { TSItGeneralShow(); }}};
    // The main screen is watched with no show callback; the library pages refresh through their
    // own connection in WireLibraryPages.
    FExits->WatchTabs(MainEditScreen, nullptr);
    for (QTabWidget* tabs : {PCGameInfo, PCScenes, PCItems, PCEvents})
        FExits->WatchTabs(tabs, [this](QWidget* page) { RunShowHandler(page); });

    for (QLineEdit* edit : {EGameTitle, EGameAuthorName, GSName, CamXpos, CamYpos, CamZpos, ItName})
        EnterOnEdit(edit);
    for (QPlainTextEdit* memo : {MGameDescription, GSDescription, ItDescription}) EnterOnEdit(memo);
    // QComboBox::activated is emitted only for a user's pick, so filling the list in TabSheet4Show
    // does not report an edit.
    connect(WorldStartEvent, &QComboBox::activated, this,
            [this] { FExits->Enter(WorldStartEvent); });
    connect(CBGameStartScene, &QComboBox::activated, this, &TForm1::CBGameStartSceneChange);
    // Both delete buttons run the same handler, PmDelete1Click.
    for (QPushButton* button : {DeleteItem, DeleteEventB})
        connect(button, &QPushButton::clicked, this,
                [this] { Guarded([this] { PmDelete1Click(); }); });
    // WireLibraryPages also creates the pickers and wires the media pages.
    WireEventPages();
    WireLibraryPages();
    WireDialogPages();
}

void TForm1::TrackExit(QWidget* page, void (TForm1::*handler)()) {
    FExits->Track(page,
                  [this, handler] { return Guarded([this, handler] { (this->*handler)(); }); });
}

void TForm1::EnterOnEdit(QLineEdit* edit) {
    // textEdited is emitted only for a user's typing, not for setText, so line edits need no check
    // of FFilling.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { FExits->Enter(edit); });
}

void TForm1::EnterOnEdit(QPlainTextEdit* memo) {
    // textChanged also fires for setPlainText. FFilling, set while a show handler fills the page,
    // keeps a fill from counting as an edit.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
        if (!FFilling) FExits->Enter(memo);
    });
}

void TForm1::ShowPage(QWidget* page) {
    MainEditScreen->setCurrentWidget(page);
}

void TForm1::ShowTab(QTabWidget* tabs, QWidget* page) {
    // setCurrentWidget emits no change for the page already current, so in that case the handler
    // is run directly.
    if (tabs->currentWidget() == page)
        RunShowHandler(page);
    else
        tabs->setCurrentWidget(page); // the tab widget's change runs the show handler
}

void TForm1::RunShowHandler(QWidget* page) {
    // A page with no entry in the map has no show handler, and nothing happens.
    const auto handler = FShowHandlers.find(page);
    if (handler == FShowHandlers.end()) return;
    FFilling = true;
    Guarded(handler->second);
    FFilling = false;
}

void TForm1::TSGeneralShow() {
    // Without a game, the fields keep their previous text.
    if (!WorldState.Game) return;
    EGameTitle->setText(QText(WorldState.Game->ChildValue("title")));
    MGameDescription->setPlainText(QText(WorldState.Game->ChildValue("description")));
    CBGameStartScene->setCurrentIndex(StartSceneIndex());
}

void TForm1::TSGeneralExit() {
    if (!WorldState.Game) return;
    // A game without a title gets one only when one is typed.
    if (!EGameTitle->text().isEmpty() || WorldState.Game->FindChild("title"))
        WorldState.Game->SetChildValue("title", DocText(EGameTitle->text()));
    // The description is always written, after MemoToDocument converts it; an empty memo stores an
    // empty value.
    WorldState.Game->SetChildValue("description",
                                   MemoToDocument(DocText(MGameDescription->toPlainText())));
}

void TForm1::CBGameStartSceneChange(int index) {
    // An index below 0, which means no entry is chosen, is ignored. Otherwise the edit is reported
    // before the game document is changed.
    if (!WorldState.Game || index < 0) return;
    FExits->Enter(CBGameStartScene);
    WorldState.Game->SetChildValue("startscene", StartSceneValue(index));
}

void TForm1::TSAuthorShow() {
    if (!WorldState.Game) return;
    EGameAuthorName->setText(QText(WorldState.Game->ChildValue("author/name")));
}

void TForm1::TSAuthorExit() {
    if (!WorldState.Game) return;
    WorldState.Game->SetChildValue("author/name", DocText(EGameAuthorName->text()));
}

void TForm1::PCGameInfoExit() {
    SaveGameDocument();
}

void TForm1::TabSheet4Show() {
    Log(EditorState.CurrentSceneId, "scene data");
    WorldStartEvent->clear();
    WorldStartEvent->addItem(NoEventChoice);
    const std::vector<TEventChoice> choices = ReadEventChoices();
    for (const TEventChoice& choice : choices) WorldStartEvent->addItem(QText(choice.Text));
    WorldStartEvent->setCurrentIndex(-1);
    const TXMLNode* scene = CurrentScene();
    // Without a scene, the event list is refilled, but the other fields and the music list keep
    // their previous contents.
    if (!scene) return;
    if (const TXMLNode* start = scene->FindChild("onstartevent")) {
        const int found = FindEventChoice(choices, start->Value);
        // The list starts with the no-event entry, so each choice sits one place further down: a
        // match at choice 2 selects index 3. With no match, the index stays at -1 and the box
        // shows nothing.
        if (found >= 0) WorldStartEvent->setCurrentIndex(found + 1);
    }
    const TScenePage page = ReadScenePage(*scene);
    CamXpos->setText(QText(page.X));
    CamYpos->setText(QText(page.Y));
    CamZpos->setText(QText(page.Z));
    GSDescription->setPlainText(QText(page.Description));
    GSName->setText(QText(page.Name));
    // The first choice is no music.
    SceneMusic->clear();
    SceneMusic->addItem(NoMusicChoice);
    const std::string track = SceneTrack(*scene);
    for (const std::string& name : ListMediaEntries(MusicFolder)) {
        SceneMusic->addItem(QText(name));
        // Adding the first item to the emptied box makes index 0, the no-music entry, current, so
        // a track that is not found leaves no music selected.
        if (SameText(name, track)) SceneMusic->setCurrentIndex(SceneMusic->count() - 1);
    }
}

void TForm1::TabSheet4Exit() {
    TXMLNode* scene = CurrentScene();
    if (!scene) return;
    // The old name is read before ApplyScenePage writes the new one, so the two can be compared
    // below.
    const std::string oldName = scene->ChildValue("name");
    const TScenePage page{
        DocText(GSName->text()), MemoToDocument(DocText(GSDescription->toPlainText())),
        DocText(CamXpos->text()), DocText(CamYpos->text()), DocText(CamZpos->text())};
    ApplyScenePage(*scene, page, DocText(WorldStartEvent->currentText()));
    // Filled by the show handler: before it ran, the scene keeps its track.
    if (SceneMusic->count() > 0)
        SetSceneTrack(*scene, SceneMusic->currentIndex() > 0 ? DocText(SceneMusic->currentText())
                                                             : std::string());
    SaveScenesDocument();
    // The tree and the start-scene list show the new name at once: a node under the old name
    // would find no scene, and its click would show another scene's page.
    if (page.Name != oldName) FillTree();
}

void TForm1::TSItGeneralShow() {
    if (!EditorState.Item) return;
    ShowNameAndDescription(*EditorState.Item, ItName, ItDescription);
}

void TForm1::TSItGeneralExit() {
    // While SuppressPageSave is set, leaving the tab stores nothing.
    if (EditorState.SuppressPageSave || !EditorState.Item) return;
    StoreNameAndDescription(*EditorState.Item, ItName, ItDescription);
    // The Events tab stores the whole document, its verbs completed, and shows the item's
    // new name in the tree.
    TsItEventsShow();
    // The Events tab is shown first, so its fields hold the current item before its exit handler
    // stores them.
    TsItEventsExit();
}

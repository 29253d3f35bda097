// The game management tree: building it from the package, what a click on a node shows, the
// popup and deleting items and events.
#include "editor/DialogDocs.h"
#include "editor/EditorDocs.h"
#include "editor/ImageList.h"
#include "editor/PageExits.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "log/Logger.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

namespace {

// Builds the game management tree from the package's documents and turns a chosen node into the
// page that shows it. FillTree reads the whole game tree first. It then clears the tree and adds
// events, items, dialogs and complete scenes as children of fixed top nodes; each child's data is
// the document's entry or the scene's index. Clicks and keyboard moves are queued through
// RequestTreeClick, so GameManagementTreeClick runs after the tree has finished with the event.
// That method first leaves the shown page, which may rebuild the tree, then finds the chosen node
// again by its key and routes it to ShowChildPage or ShowTopPage. The popup's Delete removes an
// item, event or dialog and rebuilds the tree with page saving suppressed.
struct TTopNodeLook {
    const char* Text;
    int Picture;
};

// The nodes are added in this order, so a top node's row in the tree is its index here; TopNode
// and ParentIndex rely on the TTreeNode values matching these rows.
constexpr TTopNodeLook TopNodes[TreeNodeCount] = {
    {"Game", Picture::Game},        {"Scenes", Picture::Scenes},     {"Items", Picture::Items},
    {"Events", Picture::Events},    {"Dialogs", Picture::Dialogs},   {"Music", Picture::Music},
    {"Sound FX", Picture::SoundFX}, {"Textures", Picture::Textures}, {"3D Meshes", Picture::Meshes},
    {"Scripts", Picture::Scripts},
};

// Sets the flag for as long as it lives, also when an error ends the work early.
class TSuppressPageSave {
public:
    TSuppressPageSave() { EditorState.SuppressPageSave = true; }
    // The flag is set to false rather than to its earlier value, so when two of these are nested,
    // suppression ends as soon as the inner one is destroyed.
    ~TSuppressPageSave() { EditorState.SuppressPageSave = false; }
    TSuppressPageSave(const TSuppressPageSave&) = delete;
    TSuppressPageSave& operator=(const TSuppressPageSave&) = delete;
};

} // namespace

// KeyboardSelected is emitted only when the key really moved the current item, so a key that
// changes nothing does not route a page again; mouse choices arrive through itemClicked instead.
void TGameManagementTree::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    if (currentItem() != before) emit KeyboardSelected();
}

void TForm1::CreateTree() {
    GameManagementTree = new TGameManagementTree(this);
    GameManagementTree->setObjectName("GameManagementTree");
    GameManagementTree->setAccessibleName("Game management tree");
    GameManagementTree->setHeaderHidden(true);
    GameManagementTree->setFrameShape(QFrame::NoFrame);
    GameManagementTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FillTopNodes();
    // The tree starts with only its top nodes and stays disabled until FillTree has read the
    // package.
    GameManagementTree->setEnabled(false);

    PopupMenuGameManagementTree = new QMenu(this);
    PopupMenuGameManagementTree->setObjectName("PopupMenuGameManagementTree");
    PmDelete1 = PopupMenuGameManagementTree->addAction("Delete");
    PmDelete1->setObjectName("PmDelete1");
    connect(PopupMenuGameManagementTree, &QMenu::aboutToShow, this,
            &TForm1::PopupMenuGameManagementTreePopup);
    connect(PmDelete1, &QAction::triggered, this,
            [this] { Guarded([this] { PmDelete1Click(); }); });

    // Mouse and keyboard choices are carried out once the tree has finished with the event
    // that made them: the pages they leave may rebuild the tree.
    connect(GameManagementTree, &QTreeWidget::itemClicked, this, &TForm1::RequestTreeClick);
    connect(GameManagementTree, &TGameManagementTree::KeyboardSelected, this,
            &TForm1::RequestTreeClick);
    connect(GameManagementTree, &QWidget::customContextMenuRequested, this,
            &TForm1::TreeContextMenu);
    FExits->IgnoreFocusIn(GameManagementTree);
}

void TForm1::FillTopNodes() {
    for (const TTopNodeLook& look : TopNodes) {
        auto* node = new QTreeWidgetItem(GameManagementTree, {look.Text});
        node->setIcon(0, MainButtonBar[look.Picture]);
        node->setData(0, ImageIndexRole, look.Picture);
    }
}

QTreeWidgetItem* TForm1::TopNode(TTreeNode node) const {
    return GameManagementTree->topLevelItem(node);
}

int TForm1::ParentIndex(const QTreeWidgetItem* node) const {
    if (!node || !node->parent()) return -1;
    return GameManagementTree->indexOfTopLevelItem(node->parent());
}

// A node is identified by its top node's row and its stored data rather than by the item pointer,
// so a key still finds the same node after FillTree clears and rebuilds the tree; a top node's key
// has invalid data.
TNodeKey TForm1::KeyOf(const QTreeWidgetItem* node) const {
    if (!node) return {};
    const int top =
        node->parent()
            ? ParentIndex(node)
            : GameManagementTree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node));
    return {top, node->data(0, NodeDataRole)};
}

// If the top row is missing, or no child carries the key's data (for example after that document
// was deleted), the current item is left unchanged.
void TForm1::SelectNode(const TNodeKey& key) {
    QTreeWidgetItem* parent = GameManagementTree->topLevelItem(key.Top);
    if (!parent) return;
    if (!key.Data.isValid()) {
        GameManagementTree->setCurrentItem(parent);
        return;
    }
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->data(0, NodeDataRole) == key.Data) {
            GameManagementTree->setCurrentItem(parent->child(i));
            return;
        }
    }
}

// The current node's key and each top node's expanded state are saved before the clear and put
// back afterwards.
void TForm1::FillTree() {
    const TNodeKey selected = KeyOf(GameManagementTree->currentItem());
    std::vector<bool> expanded;
    for (int i = 0; i < GameManagementTree->topLevelItemCount(); ++i)
        expanded.push_back(GameManagementTree->topLevelItem(i)->isExpanded());
    // Everything is read before the tree changes: an error leaves it as it was.
    const TGameTree tree = ReadGameTree();
    FTreeProblems = tree.Problems;
    for (const std::string& problem : FTreeProblems) Log(problem, "buildtree");

    GameManagementTree->clear();
    FillTopNodes();
    GameManagementTree->setEnabled(true);
    // Game is made current before the old selection is sought, so if that node is gone, Game stays
    // current rather than nothing.
    GameManagementTree->setCurrentItem(TopNode(NodeGame));
    auto addChild = [](QTreeWidgetItem* parent, const std::string& text, const QVariant& value) {
        auto* node = new QTreeWidgetItem(parent, {QText(text)});
        node->setData(0, NodeDataRole, value);
    };
    for (const TTreeDocument& event : tree.Events)
        addChild(TopNode(NodeEvents), event.Name, QText(event.Entry));
    for (const TTreeDocument& item : tree.Items)
        addChild(TopNode(NodeItems), item.Name, QText(item.Entry));
    for (const TTreeDocument& dialog : tree.Dialogs)
        addChild(TopNode(NodeDialogs), dialog.Name, QText(dialog.Entry));
    CBGameStartScene->clear();
    // Every scene is added to the start-scene combo box, so the box's rows keep the scene indices;
    // only complete scenes get a tree node, which stores its index i.
    for (size_t i = 0; i < tree.Scenes.size(); ++i) {
        const TTreeScene& scene = tree.Scenes[i];
        if (scene.Complete) addChild(TopNode(NodeScenes), scene.Name, static_cast<int>(i));
        CBGameStartScene->addItem(QText(scene.Name));
    }
    // After a rebuild the combo box has no current entry.
    CBGameStartScene->setCurrentIndex(-1);
    // A rebuild after a save leaves the tree as the user had opened it.
    for (size_t i = 0; i < expanded.size() && i < TreeNodeCount; ++i)
        TopNode(static_cast<TTreeNode>(i))->setExpanded(expanded[i]);
    if (selected.Top >= 0) SelectNode(selected);
}

// Selects Game and routes it so the game page shows, then selects Game again, so Game is current
// however the routing ended.
void TForm1::BuildTree() {
    FillTree();
    SelectNode({NodeGame, {}});
    GameManagementTreeClick();
    SelectNode({NodeGame, {}});
}

void TForm1::RequestTreeClick() {
    // Several signals that arrive before the queued call runs give a single click, and that click
    // reads whichever node is current when it runs.
    if (FClickPending) return;
    FClickPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FClickPending = false;
            Guarded([this] { GameManagementTreeClick(); });
        },
        Qt::QueuedConnection);
}

void TForm1::GameManagementTreeClick() {
    const TNodeKey chosen = KeyOf(GameManagementTree->currentItem());
    // Nothing is routed when no node is current.
    if (chosen.Top < 0) return;
    // The page shown is stored first; storing an item rebuilds the tree, so the chosen node
    // is found again afterwards. A page that could not be stored stays in front.
    if (!FExits->Leave()) return;
    SelectNode(chosen);
    RouteTreeClick();
}

void TForm1::RouteTreeClick() {
    const QTreeWidgetItem* node = GameManagementTree->currentItem();
    if (!node) return;
    // FRouted records the node whose page is now shown; TreeContextMenu compares against it to
    // decide whether to route first.
    FRouted = KeyOf(node);
    if (node->parent())
        ShowChildPage(*node);
    else
        ShowTopPage();
}

void TForm1::ShowChildPage(const QTreeWidgetItem& node) {
    const std::string entry = DocText(node.data(0, NodeDataRole).toString());
    switch (FRouted.Top) {
    case NodeScenes: {
        // The scene is found by the node's text rather than its stored index, and the scene page
        // opens only once some scene is current.
        const int scene = FindSceneByName(DocText(node.text(0)));
        if (scene >= 0) SelectScene(scene);
        if (!EditorState.CurrentSceneId.empty()) {
            ShowPage(TSScenes);
            ShowTab(PCScenes, TabSheet4);
        }
        return;
    }
    case NodeItems:
        // Until the document has been read the page shows nothing of it.
        ShowPage(TSWelcome);
        SelectItem(entry);
        ItXMLnr->setText(QText(EditorState.CurrentItemEntry + ".xml"));
        ShowPage(TSItems);
        ShowTab(PCItems, TSItGeneral);
        return;
    case NodeEvents:
        ShowPage(TSWelcome);
        SelectEvent(entry);
        ShowPage(TSEvents);
        ShowTab(PCEvents, TsEvGeneral);
        return;
    case NodeDialogs:
        ShowPage(TSWelcome);
        SelectDialog(entry);
        ShowPage(TSDialogs);
        TSDialogsShow();
        return;
    default:
        return;
    }
}

// A top node with no case here, such as Scenes, leaves the shown page as it was.
void TForm1::ShowTopPage() {
    switch (FRouted.Top) {
    case NodeGame:
        ShowPage(TSGame);
        ShowTab(PCGameInfo, TSGeneral);
        break;
    case NodeItems:
        ShowPage(TSWelcome);
        break;
    case NodeEvents:
        ShowPage(TSCreateEvent);
        break;
    case NodeDialogs:
        ShowPage(TSCreateDialog);
        break;
    case NodeSoundFX:
        ShowPage(tssoundfx);
        break;
    case NodeTextures:
        ShowPage(TSTextures);
        break;
    case Node3DMeshes:
        ShowPage(TS3DMeshes);
        break;
    case NodeMusic:
        ShowPage(TSMusic);
        break;
    case NodeScripts:
        ShowPage(TSScripts);
        break;
    default:
        break;
    }
}

void TForm1::TreeContextMenu(const QPoint& pos) {
    QTreeWidgetItem* node = GameManagementTree->itemAt(pos);
    // The press has made the node current; its page comes up first, so that "Delete" acts on
    // the document the user sees.
    if (node && !(KeyOf(node) == FRouted)) {
        GameManagementTree->setCurrentItem(node);
        // If routing the node fails, no menu opens.
        if (!Guarded([this] { GameManagementTreeClick(); })) return;
    }
    PopupMenuGameManagementTree->popup(GameManagementTree->viewport()->mapToGlobal(pos));
}

void TForm1::PopupMenuGameManagementTreePopup() {
    const int parent = ParentIndex(GameManagementTree->currentItem());
    // Delete is enabled only on children of the items, events and dialogs nodes; a top node gives
    // a parent of -1, and a scene gives the scenes row.
    PmDelete1->setEnabled(parent == NodeItems || parent == NodeEvents || parent == NodeDialogs);
}

// Each branch deletes the document and rebuilds the tree without saving the page being left.
// BuildTree leaves Game current, so the click that follows routes Game again with saving allowed;
// the items and dialogs nodes are expanded again so their remaining children show.
void TForm1::PmDelete1Click() {
    const int parent = ParentIndex(GameManagementTree->currentItem());
    if (parent == NodeItems) {
        DeleteCurrentItem();
        {
            TSuppressPageSave suppress;
            BuildTree();
        }
        TopNode(NodeItems)->setExpanded(true);
        GameManagementTreeClick();
    } else if (parent == NodeEvents) {
        DeleteCurrentEvent();
        {
            TSuppressPageSave suppress;
            BuildTree();
        }
        GameManagementTreeClick();
        QApplication::beep();
    } else if (parent == NodeDialogs) {
        DeleteCurrentDialog();
        {
            TSuppressPageSave suppress;
            BuildTree();
        }
        TopNode(NodeDialogs)->setExpanded(true);
        GameManagementTreeClick();
    }
}

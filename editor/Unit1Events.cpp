// Events and actions: the create-event page, the event pages with the action grid and its
// in-place editors, the action menu, and the item's Events tab with its six verb boxes.
#include "editor/DialogDocs.h"
#include "editor/EditorDocs.h"
#include "editor/EditorTemplates.h"
#include "editor/EventDocs.h"
#include "editor/FormWidgets.h"
#include "editor/MediaDocs.h"
#include "editor/PageExits.h"
#include "editor/Unit1.h"
#include "log/Logger.h"
#include "logic/constevents.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formwidgets;

namespace {

// The commands of the action menu by tool bar group.
struct TActionCommand {
    // The group text that decides which submenu lists the command. The command appears only under
    // the entry of ActionGroups whose text equals this one.
    const char* Group;
    // The text the submenu entry shows.
    const char* Caption;
    // Becomes the QAction's object name and its key in ActionCommands, where WireEventPages looks
    // the action up to connect it. A name used twice would leave only the last action in the map.
    const char* Name;
    // Member function run when the menu entry is triggered. A row with a null handler gets no
    // connection.
    void (TForm1::*Handler)();
};

// Within each group, the order here is the order of the submenu's entries. Each handler appends
// one action row carrying its action code.
const TActionCommand ActionCommandTable[] = {
    {"Place", "Item in world", "Iteminworld2", &TForm1::Iteminworld2Click},
    {"Place", "Item in inventory", "Itemininventory2", &TForm1::Itemininventory2Click},
    {"Delete", "Item in world", "Iteminworld1", &TForm1::Iteminworld1Click},
    {"Delete", "Item in inventory", "Itemininventory1", &TForm1::Itemininventory1Click},
    {"Check", "If item is available", "Ifitemisavailable1", &TForm1::Ifitemisavailable1Click},
    {"Check", "If item is in world", "Ifitemisinworld1", &TForm1::Ifitemisinworld1Click},
    {"Check", "If item is in inventory", "Ifitemisininventory1",
     &TForm1::Ifitemisininventory1Click},
    {"Check", "Is item used with", "Ifitemusedwithis1", &TForm1::Ifitemusedwithis1Click},
    {"Check", "If script returns true", "Ifscriptistrue1", &TForm1::Ifscriptistrue1Click},
    {"Display", "Text", "Name1", &TForm1::Name1Click},
    {"Display", "Description", "Description1", &TForm1::Description1Click},
    {"Goto", "Event", "Event1", &TForm1::Event1Click},
    {"Goto", "World", "World1", &TForm1::World1Click},
    {"Goto", "Script", "Script1", &TForm1::Script1Click},
    {"Play", "Animation", "Animation1", &TForm1::Animation1Click},
    {"Play", "Sound", "Sound1", &TForm1::Sound1Click},
    {"Play", "Sound Once", "SoundOnce1", &TForm1::SoundOnce1Click},
    {"Play", "Music", "Music1", &TForm1::Music1Click},
    {"Dialog", "Start subject", "Startsubject1", &TForm1::Startsubject1Click},
    {"Dialog", "Set subject", "Setsubject1", &TForm1::Setsubject1Click},
    {"Dialog", "Enable subject item", "Enablesubjectitem1", &TForm1::Enablesubjectitem1Click},
    {"Dialog", "Disable subject item", "Disablesubjectitem1", &TForm1::Disablesubjectitem1Click},
    {"Stop", "Animation", "Animation2", &TForm1::Animation2Click},
    {"Stop", "Sound", "Sound2", &TForm1::Sound2Click},
    {"Stop", "Music", "Music2", &TForm1::Music2Click},
};

// Sets the left-to-right order of the tool buttons and of the submenus under ActionMenu.
constexpr const char* ActionGroups[] = {"Place", "Delete", "Check",  "Display",
                                        "Goto",  "Play",   "Dialog", "Stop"};

// Pixel widths of the code, name and parameter columns. The last one stretches to fill the grid
// anyway.
constexpr int GridColumnWidths[] = {24, 236, 148};
// Used as both the minimum and the default height, so every row keeps this fixed height.
constexpr int GridRowHeight = 21;
// Only this column gets an in-place editor. Columns 0 and 1 hold the action's code and its name.
constexpr int ParameterColumn = 2;

// Tag for the Log calls that trace each step of TsEvActionsExit.
constexpr const char* SaveTag = "ActionsExit";

// An item parameter shows the item it names, "(2) Key", as the item list offers it; a number
// that names no item shows as it is.
std::string ParameterText(const std::string& actionName, const std::string& parameter) {
    // Only parameters of actions that use the item list are translated. Empty parameters come back
    // unchanged.
    if (parameter.empty() || ParameterEditorFor(actionName) != TParameterEditor::ItemList)
        return parameter;
    // The item choices are read again on each call, so a grid of n rows reads them n times. A
    // choice matches when its bracketed number equals the stored parameter.
    for (const TEventChoice& item : ReadItemChoices())
        if (ChoiceNumber(item.Text) == parameter) return item.Text;
    // A number that matches no item, for example the number of a deleted item, is shown as stored.
    return parameter;
}

} // namespace

// Builds the page with a name field and a Create button. The button is connected in
// WireEventPages.
QWidget* TForm1::CreateCreateEventPage() {
    QWidget* page = NamedPage("TSCreateEvent");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Header("Create a new Event"));
    auto* form = new QFormLayout;
    // The field starts out holding a placeholder text. If the user leaves it unchanged, that text
    // becomes the new event's name.
    neweventE = Named(new QLineEdit("Event Name"), "neweventE");
    AddRow(form, "Name", neweventE);
    neweventB = Named(new QPushButton("Create"), "neweventB");
    form->addRow(neweventB);
    layout->addLayout(form);
    // The stretch keeps the form at the top of the page.
    layout->addStretch(1);
    return page;
}

// Builds the PCEvents page control with the General, Info, Dependency and Actions tabs, in that
// order. Returns the headed page that holds it.
QWidget* TForm1::CreateEventsPage() {
    PCEvents = PageControl("PCEvents");
    TSEvents = HeadedPage("TSEvents", "EDIT Events", PCEvents);
    TsEvGeneral = AddTab(PCEvents, "TsEvGeneral", "General");
    auto* general = new QFormLayout(TsEvGeneral);
    // Creates the GEName and GEDescription fields that TsEvGeneralShow fills and TsEvGeneralExit
    // stores.
    AddNameRows(general, GEName, "GEName", GEDescription, "GEDescription", "Event description");
    DeleteEventB = Named(new QPushButton("Delete"), "DeleteEventB");
    general->addRow(DeleteEventB);

    TsEvInfo = AddTab(PCEvents, "TsEvInfo", "Info");
    TsEvDependency = AddTab(PCEvents, "TsEvDependency", "Dependency");
    auto* dependency = new QFormLayout(TsEvDependency);
    GEInRoom = DropDown("GEInRoom");
    AddRow(dependency, "Has to be in room:", GEInRoom);
    GENearItem = DropDown("GENearItem");
    AddRow(dependency, "Has to be near item:", GENearItem);
    // Both drop-downs are created disabled, and nothing in these files fills them.
    GEInRoom->setEnabled(false);
    GENearItem->setEnabled(false);

    // The Actions tab is built separately and added last, which makes it the fourth tab.
    TsEvActions = CreateActionsTab();
    PCEvents->addTab(TsEvActions, "Actions");
    return TSEvents;
}

// For each group, builds a tool button that opens that group's submenu of ActionMenu. Below the
// bar sit the three-column action grid, its two in-place editors, and the grid's popup menu.
QWidget* TForm1::CreateActionsTab() {
    QWidget* tab = NamedPage("TsEvActions");
    auto* layout = new QVBoxLayout(tab);
    auto* bar = Named(new QToolBar, "ActionToolBar");
    // Parented to the form. The group submenus come from addMenu and belong to it.
    ActionMenu = Named(new QMenu(this), "ActionMenu");
    for (const char* group : ActionGroups) {
        QMenu* menu = ActionMenu->addMenu(group);
        menu->setObjectName(QString(group) + "Menu");
        for (const TActionCommand& command : ActionCommandTable) {
            // Compares the texts, not the pointers, so a group matches even when its string
            // literal is a different object.
            if (std::string(command.Group) != group) continue;
            QAction* action = menu->addAction(command.Caption);
            action->setObjectName(command.Name);
            // WireEventPages connects each command through this map, so the map must be filled
            // before that call.
            ActionCommands[command.Name] = action;
        }
        auto* button = new QToolButton;
        button->setObjectName(QString("TB") + group);
        button->setText(group);
        button->setMenu(menu);
        // A click anywhere on the button opens the menu at once, without a separate arrow.
        button->setPopupMode(QToolButton::InstantPopup);
        bar->addWidget(button);
        ActionButtons.push_back(button);
    }
    layout->addWidget(bar);

    // Starts with no rows. Rows come only from TsEvActionsShow and AddActionRow, and grid row i
    // stands for action i of the event.
    GeActions = Named(new QTableWidget(0, 3), "GeActions");
    GeActions->setAccessibleName("Actions");
    GeActions->horizontalHeader()->hide();
    GeActions->verticalHeader()->hide();
    for (int column = 0; column < 3; ++column)
        GeActions->setColumnWidth(column, GridColumnWidths[column]);
    GeActions->verticalHeader()->setMinimumSectionSize(GridRowHeight);
    GeActions->verticalHeader()->setDefaultSectionSize(GridRowHeight);
    // With the bar always shown, the columns keep their widths when the rows come to overflow the
    // grid.
    GeActions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The table's own editors never open. GeActionsDrawCell places ItemComboBox or Edit1 over the
    // cell instead.
    GeActions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GeActions->setSelectionMode(QAbstractItemView::SingleSelection);
    // Right-clicks emit customContextMenuRequested, and WireEventPages pops up PopupMenuGeAction
    // for them.
    GeActions->setContextMenuPolicy(Qt::CustomContextMenu);
    // The text column takes the room the grid has.
    GeActions->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(GeActions, 1);

    // The in-place editors exist once and are moved over the focused cell.
    ItemComboBox = Named(new QComboBox(GeActions->viewport()), "ItemComboBox");
    ItemComboBox->setAccessibleName("Item");
    ItemComboBox->hide();
    // Stays disabled while hidden. GeActionsDrawCell enables it only when it shows it.
    ItemComboBox->setEnabled(false);
    Edit1 = Named(new QLineEdit(GeActions->viewport()), "Edit1");
    Edit1->setAccessibleName("Text");
    Edit1->hide();

    // The right-click menu of the grid. Its only entry is Delete2.
    PopupMenuGeAction = Named(new QMenu(this), "PopupMenuGeAction");
    Delete2 = PopupMenuGeAction->addAction("Delete");
    Delete2->setObjectName("Delete2");
    return tab;
}

// Builds the six verb drop-downs, which appear top to bottom in the order Look, Get, Use, Talk,
// Inventory (use), Collide.
QWidget* TForm1::CreateItemEventsTab() {
    QWidget* tab = NamedPage("TsItEvents");
    auto* form = new QFormLayout(tab);
    // Each pair holds the row label and the address of the member, so the loop can set the member
    // itself.
    const std::pair<const char*, QComboBox**> boxes[] = {{"Look", &ItEvLook},
                                                         {"Get", &ItEvGet},
                                                         {"Use", &ItEvUse},
                                                         {"Talk", &ItEvTalk},
                                                         {"Inventory (use)", &ItEvInventory},
                                                         {"Collide", &ItEvCollide}};
    // Index-aligned with boxes: names[i] is the object name of the box for boxes[i].
    const char* names[] = {"ItEvLook", "ItEvGet",       "ItEvUse",
                           "ItEvTalk", "ItEvInventory", "ItEvCollide"};
    for (size_t i = 0; i < std::size(boxes); ++i) {
        *boxes[i].second = DropDown(names[i]);
        AddRow(form, boxes[i].first, *boxes[i].second);
    }
    return tab;
}

// Connects the widgets the Create functions made, so it must run after all of them. Each handler
// is run inside Guarded.
void TForm1::WireEventPages() {
    // Pairs each page with the method that stores it when it is left.
    TrackExit(TsEvGeneral, &TForm1::TsEvGeneralExit);
    TrackExit(TsEvActions, &TForm1::TsEvActionsExit);
    TrackExit(TsItEvents, &TForm1::TsItEventsExit);
    // Maps each page to the method that fills it when it is shown.
    FShowHandlers[TsEvGeneral] = [this] { TsEvGeneralShow(); };
    FShowHandlers[TsEvActions] = [this] { TsEvActionsShow(); };
    FShowHandlers[TsItEvents] = [this] { TsItEventsShow(); };
    EnterOnEdit(GEName);
    EnterOnEdit(GEDescription);

    connect(neweventB, &QPushButton::clicked, this,
            [this] { Guarded([this] { neweventBClick(); }); });
    for (const TActionCommand& command : ActionCommandTable) {
        // A row with a null handler would leave its action without a connection.
        if (!command.Handler) continue;
        // The member-function pointer is copied out so the lambda captures it by value and not the
        // table row.
        const auto handler = command.Handler;
        connect(ActionCommands[command.Name], &QAction::triggered, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    }
    connect(Delete2, &QAction::triggered, this, [this] { Guarded([this] { Delete2Click(); }); });
    // Runs on right-click in the grid, with pos in viewport coordinates.
    connect(GeActions, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The row under the pointer is the one the popup acts on.
        if (const QModelIndex index = GeActions->indexAt(pos); index.isValid())
            GeActions->setCurrentCell(index.row(), index.column());
        // With no current row, for example in an empty grid, Delete is shown but disabled.
        Delete2->setEnabled(GeActions->currentRow() >= 0);
        // The position is mapped from viewport to screen coordinates, so the popup opens under the
        // pointer.
        PopupMenuGeAction->popup(GeActions->viewport()->mapToGlobal(pos));
    });
    // Any move of the current cell commits and hides the open editor. It then opens a new editor
    // if the new cell is a parameter cell.
    connect(GeActions, &QTableWidget::currentCellChanged, this,
            [this] { Guarded([this] { GeActionsDrawCell(); }); });
    // A click on the cell that is current already (its editor closed) opens the editor again.
    connect(GeActions, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // While an editor is open on this row, FEditorRow equals row and the click is ignored.
        // After HideInPlaceEditors sets it to -1, the same click opens the editor again.
        if (column == ParameterColumn && FEditorRow != row)
            Guarded([this] { GeActionsDrawCell(); });
    });
    // Editors are placed by visualRect. Scrolling therefore commits and redraws them at the cell's
    // new position, instead of leaving them over the wrong row.
    connect(GeActions->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { Guarded([this] { GeActionsDrawCell(); }); });
    // activated comes only from a user's choice. Filling the list and the setCurrentIndex calls in
    // GeActionsDrawCell therefore store nothing.
    connect(ItemComboBox, &QComboBox::activated, this,
            [this] { Guarded([this] { ItemComboBoxExit(); }); });
    // Focus-out of the list is caught in eventFilter below.
    ItemComboBox->installEventFilter(this);
    // editingFinished comes on Return or on focus loss. Edit1Exit stores only text that was
    // changed.
    connect(Edit1, &QLineEdit::editingFinished, this, [this] { Guarded([this] { Edit1Exit(); }); });

    // A choice in a verb box only reports the box to FExits. The values are read and written in
    // TsItEventsExit.
    for (QComboBox* box : {ItEvLook, ItEvGet, ItEvUse, ItEvTalk, ItEvInventory, ItEvCollide})
        connect(box, &QComboBox::activated, this, [this, box] { FExits->Enter(box); });
}

// Watches only ItemComboBox for focus loss. Every other event passes through unchanged.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the item list stores its choice; its own drop-down list does not leave it.
    if (watched == ItemComboBox && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        Guarded([this] { ItemComboBoxExit(); });
    // The event is always passed on, so the list still handles its own focus change.
    return QMainWindow::eventFilter(watched, event);
}

// Creates the event document from the event template, under the name typed, and adds its node to
// the tree. Nothing here checks for a name that already exists.
void TForm1::neweventBClick() {
    const std::string name = DocText(neweventE->text());
    const std::string entry = CreateEventDocument(name, TemplateFile("event.xml"));
    // The node goes under the top-level "Events" node, whatever a scene or item is called.
    auto* node = new QTreeWidgetItem(TopNode(NodeEvents), {QText(name)});
    // The node's data holds the entry returned by CreateEventDocument, not the name shown.
    node->setData(0, NodeDataRole, QText(entry));
}

// With no event loaded, the fields keep whatever they showed before.
void TForm1::TsEvGeneralShow() {
    if (!EditorState.Event) return;
    ShowNameAndDescription(*EditorState.Event, GEName, GEDescription);
}

// Stores the name and description. It then runs the Actions page's exit, which saves the event
// document and rebuilds the tree.
void TForm1::TsEvGeneralExit() {
    if (EditorState.SuppressPageSave || !EditorState.Event) return;
    StoreNameAndDescription(*EditorState.Event, GEName, GEDescription);
    TsEvActionsExit();
}

// The order matters. Text typed in Edit1 but not yet finished is committed first, then the event
// is saved, and only then is the tree rebuilt from the saved state.
void TForm1::TsEvActionsExit() {
    // A delete that rebuilds the tree leaves the event's document gone: nothing to store.
    if (EditorState.SuppressPageSave) return;
    // Without this, text still being typed in Edit1 would be missing from the saved event.
    CommitInPlaceEditors();
    SaveCurrentEvent();
    Log("buildtree", SaveTag);
    // The page stays as the user has it; the tree shows the event's new name.
    FillTree();
    Log("select", SaveTag);
    ReselectEventNode();
    Log("done", SaveTag);
}

// Selects the event's node again after FillTree. FRouted is set to that node's key so a later
// ReloadPackage returns to it.
void TForm1::ReselectEventNode() {
    if (EditorState.CurrentEventEntry.empty()) return;
    // The node is found under the Events top node by the entry name plus ".xml".
    SelectNode({NodeEvents, QText(EditorState.CurrentEventEntry + ".xml")});
    FRouted = KeyOf(GameManagementTree->currentItem());
}

// Columns 0 and 1 get new items. The parameter cell goes through SetParameterCell, so every
// parameter shown gets the same translation and tooltip.
void TForm1::SetGridRow(int row, const std::string& code, const std::string& name,
                        const std::string& parameter) {
    const std::string cells[] = {code, name, parameter};
    // Stops before ParameterColumn, so cells[2] is never used by this loop.
    for (int column = 0; column < ParameterColumn; ++column)
        GeActions->setItem(row, column, new QTableWidgetItem(QText(cells[column])));
    SetParameterCell(row, name, parameter);
}

// Reuses the existing item where there is one and creates one only for a new row.
void TForm1::SetParameterCell(int row, const std::string& name, const std::string& parameter) {
    // Shows the display form, such as an item's list text, while the document keeps the bare
    // number.
    const QString text = QText(ParameterText(name, parameter));
    QTableWidgetItem* cell = GeActions->item(row, ParameterColumn);
    if (!cell) {
        cell = new QTableWidgetItem;
        GeActions->setItem(row, ParameterColumn, cell);
    }
    cell->setText(text);
    // The whole text, however narrow the column.
    cell->setToolTip(text);
}

// Rebuilds the grid from the loaded event. Editors are hidden first so none stays over a row that
// is being replaced.
void TForm1::TsEvActionsShow() {
    HideInPlaceEditors();
    // Blocks the grid's signals while rows are removed and inserted, so currentCellChanged does
    // not run GeActionsDrawCell on half-built rows.
    const QSignalBlocker quiet(GeActions);
    GeActions->clearContents();
    GeActions->setRowCount(0);
    if (!EditorState.Event) return;
    // One grid row per action, in document order. Delete2Click and the editors rely on grid row i
    // being action i.
    for (const TActionRow& row : ActionRows(*EditorState.Event)) {
        const int r = GeActions->rowCount();
        GeActions->insertRow(r);
        SetGridRow(r, row.Do, row.Name, row.Parameter);
    }
}

// Appends an action with this code to the document first, then adds the matching grid row. For
// example, with three rows shown the action is appended with number 4 and shown in grid row 3.
void TForm1::AddActionRow(int code) {
    // With no event loaded, the menu command does nothing.
    if (!EditorState.Event) return;
    const int row = GeActions->rowCount();
    const TActionRow added = AppendAction(*EditorState.Event, code, row + 1);
    GeActions->insertRow(row);
    SetGridRow(row, added.Do, added.Name, added.Parameter);
    FExits->Enter(GeActions);
}

// Each menu handler below adds one row with its own action code. ActionCommandTable ties each
// handler to its menu entry.
void TForm1::Iteminworld2Click() {
    AddActionRow(ActionCode::PlaceInWorld);
}
void TForm1::Itemininventory2Click() {
    AddActionRow(ActionCode::PlaceInInventory);
}
void TForm1::Iteminworld1Click() {
    AddActionRow(ActionCode::RemoveFromWorld);
}
void TForm1::Itemininventory1Click() {
    AddActionRow(ActionCode::RemoveFromInventory);
}
void TForm1::Name1Click() {
    AddActionRow(ActionCode::DisplayText);
}
void TForm1::Description1Click() {
    AddActionRow(ActionCode::DisplayDescription);
}
void TForm1::Ifitemisinworld1Click() {
    AddActionRow(ActionCode::IsInWorld);
}
void TForm1::Ifitemisavailable1Click() {
    AddActionRow(ActionCode::IsAvailable);
}
void TForm1::Ifitemisininventory1Click() {
    AddActionRow(ActionCode::IsInInventory);
}
void TForm1::Event1Click() {
    AddActionRow(ActionCode::GotoEvent);
}
void TForm1::World1Click() {
    AddActionRow(ActionCode::GotoScene);
}
void TForm1::Animation1Click() {
    AddActionRow(ActionCode::PlayAnimation);
}
void TForm1::Animation2Click() {
    AddActionRow(ActionCode::StopAnimation);
}
void TForm1::Setsubject1Click() {
    AddActionRow(ActionCode::SetSubject);
}
void TForm1::Enablesubjectitem1Click() {
    AddActionRow(ActionCode::SubjectItemOn);
}
void TForm1::Disablesubjectitem1Click() {
    AddActionRow(ActionCode::SubjectItemOff);
}
void TForm1::Startsubject1Click() {
    AddActionRow(ActionCode::StartSubject);
}
void TForm1::Ifitemusedwithis1Click() {
    AddActionRow(ActionCode::IsUsedWith);
}
void TForm1::Sound1Click() {
    AddActionRow(ActionCode::PlaySound);
}
void TForm1::SoundOnce1Click() {
    AddActionRow(ActionCode::PlaySoundOnce);
}
void TForm1::Sound2Click() {
    AddActionRow(ActionCode::StopSound);
}
void TForm1::Ifscriptistrue1Click() {
    AddActionRow(ActionCode::CheckScript);
}
void TForm1::Script1Click() {
    AddActionRow(ActionCode::ExecuteScript);
}
void TForm1::Music1Click() {
    AddActionRow(ActionCode::PlayMusic);
}
void TForm1::Music2Click() {
    AddActionRow(ActionCode::StopMusic);
}

// Deletes the current action from the document and, only if that succeeds, its grid row, so grid
// rows and actions stay aligned.
void TForm1::Delete2Click() {
    const int row = GeActions->currentRow();
    if (!EditorState.Event || row < 0) return;
    // Clears FEditorRow before the row goes, so a focus-out from an open editor cannot store into
    // the deleted row or into the row that moves up.
    HideInPlaceEditors();
    if (!DeleteAction(*EditorState.Event, row)) return;
    GeActions->removeRow(row);
    FExits->Enter(GeActions);
}

// Closes both in-place editors. It stores nothing itself: Edit1's text is committed by
// CommitInPlaceEditors before callers reach this.
void TForm1::HideInPlaceEditors() {
    // The row is forgotten first: hiding an editor with the focus makes it leave, and its
    // exit must not store into the row it was over.
    FEditorRow = -1;
    ItemComboBox->hide();
    ItemComboBox->setEnabled(false);
    Edit1->hide();
}

// Only Edit1 can hold an edit that has not been stored. A choice in ItemComboBox is stored as soon
// as it is activated. Unchanged or hidden text writes nothing.
void TForm1::CommitInPlaceEditors() {
    if (FEditorRow >= 0 && Edit1->isVisible() && Edit1->isModified()) Edit1Exit();
}

// Commits and closes any open editor. It then opens the editor that the current row's action name
// calls for, but only when the current cell is in the parameter column.
void TForm1::GeActionsDrawCell() {
    CommitInPlaceEditors();
    HideInPlaceEditors();
    // The list is emptied on every call and filled again below, so it always shows the current
    // choices.
    ItemComboBox->clear();
    ItemComboBox->setCurrentIndex(-1);

    const int row = GeActions->currentRow();
    if (!EditorState.Event || row < 0 || GeActions->currentColumn() != ParameterColumn) return;
    // The editor kind comes from the action name in column 1. A row with no name cell asks with an
    // empty name.
    const QTableWidgetItem* nameCell = GeActions->item(row, 1);
    const TParameterEditor editor =
        ParameterEditorFor(nameCell ? DocText(nameCell->text()) : std::string());
    // Actions without a parameter get no editor, and the cell stays read-only.
    if (editor == TParameterEditor::None) return;
    const QRect cell = GeActions->visualRect(GeActions->model()->index(row, ParameterColumn));
    // Null when the action has no parameter node. The editor then opens empty.
    const TXMLNode* parameter = ActionParameter(*EditorState.Event, row);
    // Set before the editor is shown, so the exit handlers store into this row.
    FEditorRow = row;
    if (editor != TParameterEditor::Text) {
        // One list editor for every kind of list: the bracketed number of the chosen entry
        // is what the parameter holds.
        std::vector<std::string> choices;
        // Picks the source of the choices. The default case serves the item list and any other
        // list kind not named here.
        switch (editor) {
        case TParameterEditor::SceneList:
            choices = SceneChoiceTexts();
            break;
        case TParameterEditor::EventList:
            choices = EventChoiceTexts();
            break;
        case TParameterEditor::DialogList:
            choices = DialogChoiceTexts();
            break;
        case TParameterEditor::TopicList:
            choices = TopicChoiceTexts();
            break;
        // Entry names in brackets, as the numbers of the other lists stand.
        case TParameterEditor::ScriptList:
            for (const std::string& name : ListMediaEntries(ScriptsFolder))
                choices.push_back("(" + name + ")");
            break;
        case TParameterEditor::MusicList:
            for (const std::string& name : ListMediaEntries(MusicFolder))
                choices.push_back("(" + name + ")");
            break;
        default:
            for (const TEventChoice& item : ReadItemChoices()) choices.push_back(item.Text);
            break;
        }
        // The first entry is blank, which shifts every choice down by one index.
        ItemComboBox->addItem("");
        for (const std::string& choice : choices) ItemComboBox->addItem(QText(choice));
        // Nothing is selected until the stored value is matched. While the index is -1,
        // ItemComboBoxExit stores nothing.
        ItemComboBox->setCurrentIndex(-1);
        ItemComboBox->setGeometry(cell);
        ItemComboBox->setEnabled(true);
        ItemComboBox->show();
        if (parameter) {
            Log("itcb:=" + parameter->Value + ".xml", "unit1");
            const int found = FindChoice(choices, parameter->Value);
            // For example, a value matching choices[0] selects list index 1, because of the blank
            // first entry. A value matching no choice leaves the list on no selection.
            if (found >= 0) ItemComboBox->setCurrentIndex(found + 1);
        }
        // One click on the cell is enough: the keys go to the list at once.
        ItemComboBox->setFocus();
    } else {
        const QString text = parameter ? QText(parameter->Value) : QString();
        // A text with a line break, or one wider than the cell less an 8-pixel margin, goes to a
        // dialog. For example, in a 200-pixel cell any text wider than 192 pixels opens the
        // dialog.
        if (text.contains('\n') ||
            Edit1->fontMetrics().horizontalAdvance(text) > cell.width() - 8) {
            // Not from inside the grid's own handling of the click that got here.
            QMetaObject::invokeMethod(
                this, [this, row] { Guarded([this, row] { EditLongText(row); }); },
                Qt::QueuedConnection);
            // FEditorRow stays set, but no editor is shown for this row.
            return;
        }
        Edit1->setGeometry(cell);
        // An action without a parameter shows an empty field, not the last row's text.
        Edit1->setText(text);
        // Cleared after setText so that Edit1Exit treats the field as unchanged until the user
        // types.
        Edit1->setModified(false);
        Edit1->show();
        // Typing goes into the field at once, not into the grid.
        Edit1->setFocus();
        // The text is selected, so typing replaces it.
        Edit1->selectAll();
    }
}

// Edits a long or multi-line parameter in a modal dialog. Cancel stores nothing. If the current
// row changed while the call was queued, nothing opens.
void TForm1::EditLongText(int row) {
    if (!EditorState.Event || row != GeActions->currentRow()) return;
    const TXMLNode* parameter = ActionParameter(*EditorState.Event, row);
    QDialog dialog(this);
    dialog.setObjectName("ActionTextDialog");
    dialog.setWindowTitle("Text");
    auto* layout = new QVBoxLayout(&dialog);
    auto* memo = Named(new QPlainTextEdit(&dialog), "ActionTextMemo");
    memo->setAccessibleName("Text");
    memo->setPlainText(parameter ? QText(parameter->Value) : QString());
    layout->addWidget(memo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(480, 240);
    // Anything but OK, including closing the dialog, leaves the parameter as it was.
    if (dialog.exec() != QDialog::Accepted) return;
    // The player breaks a long text into lines itself; line breaks typed here become spaces.
    const std::string text = DocText(memo->toPlainText().replace("\r\n", " ").replace('\n', ' '));
    // If the document refuses the value, the grid keeps its old text.
    if (!SetActionParameter(*EditorState.Event, row, text)) return;
    const QTableWidgetItem* nameCell = GeActions->item(row, 1);
    SetParameterCell(row, nameCell ? DocText(nameCell->text()) : std::string(), text);
    FExits->Enter(GeActions);
}

// Stores the bracketed part of the chosen text into the row the list was opened over. Hiding the
// list clears FEditorRow first, so a focus-out caused by closing the editor stores nothing.
void TForm1::ItemComboBoxExit() {
    // Nothing chosen (no entry selected) stores nothing.
    if (FEditorRow < 0 || !EditorState.Event || ItemComboBox->currentIndex() < 0) return;
    const std::string number = ChoiceNumber(DocText(ItemComboBox->currentText()));
    Log("itemcombobox:= " + number, "unit1");
    Log(number, "unit1");
    // FEditorRow is used, not the current row, because focus can leave after the current cell has
    // moved.
    if (!SetActionParameter(*EditorState.Event, FEditorRow, number)) return;
    const QTableWidgetItem* nameCell = GeActions->item(FEditorRow, 1);
    SetParameterCell(FEditorRow, nameCell ? DocText(nameCell->text()) : std::string(), number);
    FExits->Enter(GeActions);
}

// Stores the typed text into the row the field was opened over, and updates that cell.
void TForm1::Edit1Exit() {
    // Focus that only passed through the field changes nothing.
    if (FEditorRow < 0 || !EditorState.Event || !Edit1->isModified()) return;
    const std::string text = DocText(Edit1->text());
    if (!SetActionParameter(*EditorState.Event, FEditorRow, text)) return;
    // Cleared so that a second editingFinished, such as focus loss after Return, does not store
    // the same text again.
    Edit1->setModified(false);
    // An empty action name is passed. ParameterText translates a value only when the name calls
    // for the item list.
    SetParameterCell(FEditorRow, std::string(), text);
    FExits->Enter(GeActions);
}

namespace {

// The verb boxes in the order the events element is stored and logged.
struct TVerbBox {
    // The verb box whose current text is read.
    QComboBox* Box;
    // Text written before the box's number in the log.
    const char* LogPrefix;
};

} // namespace

// Fills each verb box with a no-event entry followed by every event, then selects the event the
// item's document names for that verb.
void TForm1::TsItEventsShow() {
    const std::vector<TEventChoice> events = ReadEventChoices();
    // This order (Look, Use, Get, ...) differs from the form's rows. boxes[i] pairs with
    // VerbElements[i] by index, and TsItEventsExit uses the same order.
    QComboBox* const boxes[] = {ItEvLook, ItEvUse, ItEvGet, ItEvTalk, ItEvInventory, ItEvCollide};
    for (size_t i = 0; i < VerbElements.size(); ++i) {
        QComboBox* box = boxes[i];
        box->clear();
        box->addItem(NoEventChoice);
        for (const TEventChoice& event : events) box->addItem(QText(event.Text));
        int found = -1;
        // With no item loaded, every box stays on the no-event entry.
        if (EditorState.Item) {
            if (const TXMLNode* verb =
                    EditorState.Item->FindPath(std::string("events/") + VerbElements[i]))
                found = FindEventChoice(events, verb->Value);
        }
        // found is -1 when the verb is missing or names no listed event, and +1 turns that into
        // index 0, the no-event entry. A match at events[3] selects index 4.
        box->setCurrentIndex(found + 1);
    }
}

// Reads all six boxes in the stored verb order, logs each number, and writes them to the item's
// document together. The item is then saved and the tree rebuilt.
void TForm1::TsItEventsExit() {
    if (EditorState.SuppressPageSave || !EditorState.Item) return;
    // Must list the boxes in the same order as TsItEventsShow, or the numbers would be applied to
    // the wrong verbs.
    const TVerbBox boxes[] = {{ItEvLook, "ItEvLook:= "},
                              {ItEvUse, "ItEvUse:= "},
                              {ItEvGet, "ItEvGet:= "},
                              {ItEvTalk, "ItEvTalk:= "},
                              {ItEvInventory, "ItEvInventory:= "},
                              {ItEvCollide, "ItEvCollide:= "}};
    std::array<std::string, 6> numbers;
    for (size_t i = 0; i < numbers.size(); ++i) {
        numbers[i] = ChoiceNumber(DocText(boxes[i].Box->currentText()));
        Log(boxes[i].LogPrefix + numbers[i], "unit1");
    }
    ApplyItemEvents(*EditorState.Item, numbers);
    SaveItemDocument();
    // The tree shows the item's name as stored; the item's node stays selected.
    FillTree();
}

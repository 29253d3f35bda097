// Dialogs: the page that creates one and the page that edits one (its name, opening lines and
// topics). The dialog is edited in memory and written into the package when the page is left.
#include "editor/DialogDocs.h"
#include "editor/EditorDocs.h"
#include "editor/FormWidgets.h"
#include "editor/PageExits.h"
#include "editor/Unit1.h"
#include "xml/Strlib.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

using namespace formwidgets;

namespace {

constexpr const char* NoSoundChoice = "(none)";

QPushButton* NamedButton(const char* caption, const char* name) {
    return Named(new QPushButton(caption), name);
}

// The combo entry whose text is text, added at the end when there is none, so that a value
// the lists do not offer (a sound or event the package lacks) survives the page.
int EntryFor(QComboBox* box, const QString& text) {
    int found = box->findText(text);
    if (found < 0) {
        box->addItem(text);
        found = box->count() - 1;
    }
    return found;
}

} // namespace

// Builds both pages and adds them as tabs of MainEditScreen. WireDialogPages connects signals to
// the widgets created here, so it has to run after this.
void TForm1::CreateDialogPages() {
    TSCreateDialog = NamedPage("TSCreateDialog");
    auto* create = new QVBoxLayout(TSCreateDialog);
    create->addWidget(Header("Create a new Dialog"));
    auto* createForm = new QFormLayout;
    // The field starts out holding "Dialog Name". newdialogBClick reads whatever text is in it
    // when Create is pressed.
    newdialogE = Named(new QLineEdit("Dialog Name"), "newdialogE");
    AddRow(createForm, "Name", newdialogE);
    newdialogB = NamedButton("Create", "newdialogB");
    createForm->addRow(newdialogB);
    create->addLayout(createForm);
    create->addStretch(1);

    TSDialogs = NamedPage("TSDialogs");
    auto* page = new QVBoxLayout(TSDialogs);
    page->addWidget(Header("EDIT Dialogs"));
    auto* form = new QFormLayout;
    DlgName = Named(new QLineEdit, "DlgName");
    AddRow(form, "Name:", DlgName);
    DlgOpening = Memo("DlgOpening", "Opening lines");
    DlgOpening->setMaximumHeight(60);
    AddRow(form, "Opening lines:", DlgOpening);
    page->addLayout(form);

    // The topics on the left, the chosen topic's fields on the right, so that the page fits
    // the window beside the tree.
    auto* topicsRow = new QHBoxLayout;
    auto* listColumn = new QVBoxLayout;
    auto* topicsLabel = new QLabel("Topics:");
    DlgTopics = Named(new QListWidget, "DlgTopics");
    DlgTopics->setAccessibleName("Topics");
    topicsLabel->setBuddy(DlgTopics);
    listColumn->addWidget(topicsLabel);
    listColumn->addWidget(DlgTopics, 1);
    auto* buttons = new QHBoxLayout;
    DlgTopicAdd = NamedButton("Add", "DlgTopicAdd");
    DlgTopicRemove = NamedButton("Remove", "DlgTopicRemove");
    DlgTopicUp = NamedButton("Up", "DlgTopicUp");
    DlgTopicDown = NamedButton("Down", "DlgTopicDown");
    for (QPushButton* b : {DlgTopicAdd, DlgTopicRemove, DlgTopicUp, DlgTopicDown})
        buttons->addWidget(b);
    listColumn->addLayout(buttons);
    // The list column gets stretch 2 here and the topic box gets stretch 3 below. The list
    // therefore takes about two fifths of the row's width and the fields three fifths.
    topicsRow->addLayout(listColumn, 2);

    DlgTopic = Named(new QGroupBox("Topic"), "DlgTopic");
    auto* topic = new QFormLayout(DlgTopic);
    topic->setRowWrapPolicy(QFormLayout::WrapLongRows);
    DlgTopicRef = Named(new QLabel, "DlgTopicRef");
    DlgTopicRef->setWordWrap(true);
    topic->addRow(DlgTopicRef);
    DlgTopicLine = Named(new QLineEdit, "DlgTopicLine");
    AddRow(topic, "Player's line:", DlgTopicLine);
    DlgTopicAnswer = Memo("DlgTopicAnswer", "Answer");
    DlgTopicAnswer->setMaximumHeight(80);
    AddRow(topic, "Answer:", DlgTopicAnswer);
    DlgTopicSound = DropDown("DlgTopicSound");
    AddRow(topic, "Sound:", DlgTopicSound);
    DlgTopicEvent = DropDown("DlgTopicEvent");
    AddRow(topic, "Event after:", DlgTopicEvent);
    // Long entry names must not widen the page beyond the window.
    for (QComboBox* box : {DlgTopicSound, DlgTopicEvent}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The combo is sized to hold about 12 characters, not its longest entry.
        box->setMinimumContentsLength(12);
    }
    DlgTopicOn = Named(new QCheckBox("On at start"), "DlgTopicOn");
    DlgTopicOnce = Named(new QCheckBox("Once only (goes away when chosen)"), "DlgTopicOnce");
    topic->addRow(DlgTopicOn);
    topic->addRow(DlgTopicOnce);
    topicsRow->addWidget(DlgTopic, 3, Qt::AlignTop);
    page->addLayout(topicsRow, 1);
    DeleteDialogB = NamedButton("Delete", "DeleteDialogB");
    page->addWidget(DeleteDialogB, 0, Qt::AlignLeft);

    // The create page is added before the edit page, so they appear in that order among
    // MainEditScreen's tabs.
    MainEditScreen->addTab(TSCreateDialog, "TSCreateDialog");
    MainEditScreen->addTab(TSDialogs, "TSDialogs");
}

// Connects the page's signals. Leaving TSDialogs is tracked so that TSDialogsExit can write the
// dialog back.
void TForm1::WireDialogPages() {
    TrackExit(TSDialogs, &TForm1::TSDialogsExit);
    EnterOnEdit(DlgName);
    EnterOnEdit(DlgOpening);
    // Turns a member handler into a slot that captures this and the handler pointer and calls it
    // through Guarded. Every connection below uses the same wrapper.
    auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(newdialogB, &QPushButton::clicked, this, guarded(&TForm1::newdialogBClick));
    // currentRowChanged also fires while FillTopicList clears and refills the list. DlgTopicsClick
    // ignores those calls because FFilling is set at that point.
    connect(DlgTopics, &QListWidget::currentRowChanged, this, guarded(&TForm1::DlgTopicsClick));
    connect(DlgTopicAdd, &QPushButton::clicked, this, guarded(&TForm1::DlgTopicAddClick));
    connect(DlgTopicRemove, &QPushButton::clicked, this, guarded(&TForm1::DlgTopicRemoveClick));
    connect(DlgTopicUp, &QPushButton::clicked, this, guarded(&TForm1::DlgTopicUpClick));
    connect(DlgTopicDown, &QPushButton::clicked, this, guarded(&TForm1::DlgTopicDownClick));
    // In Qt, textEdited, activated and clicked come only from the user. textChanged also fires on
    // setPlainText, and there FFilling is what stops ShowTopicFields from writing its own values
    // back.
    connect(DlgTopicLine, &QLineEdit::textEdited, this, guarded(&TForm1::DlgTopicChange));
    connect(DlgTopicAnswer, &QPlainTextEdit::textChanged, this, guarded(&TForm1::DlgTopicChange));
    connect(DlgTopicSound, &QComboBox::activated, this, guarded(&TForm1::DlgTopicChange));
    connect(DlgTopicEvent, &QComboBox::activated, this, guarded(&TForm1::DlgTopicChange));
    connect(DlgTopicOn, &QCheckBox::clicked, this, guarded(&TForm1::DlgTopicChange));
    connect(DlgTopicOnce, &QCheckBox::clicked, this, guarded(&TForm1::DlgTopicChange));
    connect(DeleteDialogB, &QPushButton::clicked, this, guarded(&TForm1::PmDelete1Click));
}

// CreateDialogDocument returns the entry string that is stored on the new node under NodeDataRole.
// The node is added under the dialogs top node, labelled with the typed name.
void TForm1::newdialogBClick() {
    const std::string name = DocText(newdialogE->text());
    const std::string entry = CreateDialogDocument(name);
    auto* node = new QTreeWidgetItem(TopNode(NodeDialogs), {QText(name)});
    node->setData(0, NodeDataRole, QText(entry));
    TopNode(NodeDialogs)->setExpanded(true);
    // The new dialog's page comes up, ready for its topics.
    GameManagementTree->setCurrentItem(node);
    GameManagementTreeClick();
}

// Rebuilds both drop-downs on every show, so they list the current sounds and events. Entry 0 of
// each drop-down means none. Then it loads the name and opening and selects the first topic, or no
// topic (-1) when the dialog has none.
void TForm1::TSDialogsShow() {
    FFilling = true;
    DlgTopicSound->clear();
    DlgTopicSound->addItem(NoSoundChoice);
    for (const std::string& entry : SoundEntries()) DlgTopicSound->addItem(QText(entry));
    DlgTopicEvent->clear();
    DlgTopicEvent->addItem(NoEventChoice);
    for (const std::string& choice : EventChoiceTexts()) DlgTopicEvent->addItem(QText(choice));
    if (EditorState.Dialog) {
        DlgName->setText(QText(EditorState.Dialog->Name));
        DlgOpening->setPlainText(QText(EditorState.Dialog->Opening));
    }
    FFilling = false;
    FillTopicList(EditorState.Dialog && !EditorState.Dialog->Topics.empty() ? 0 : -1);
}

// Does nothing when SuppressPageSave is set or no dialog is loaded. Topic edits are already stored
// by DlgTopicChange, so only the name and opening are copied back before SaveCurrentDialog.
void TForm1::TSDialogsExit() {
    if (EditorState.SuppressPageSave || !EditorState.Dialog) return;
    EditorState.Dialog->Name = DocText(DlgName->text());
    EditorState.Dialog->Opening = MemoToDocument(DocText(DlgOpening->toPlainText()));
    SaveCurrentDialog();
    // The tree shows the dialog's new name; its node stays selected.
    FillTree();
}

// Rebuilds the list from the dialog's topics and selects index when it is below the row count. For
// example, with 3 topics an index of 3 gives FTopic -1 and no selection. The topic fields are then
// refreshed.
void TForm1::FillTopicList(int index) {
    FFilling = true;
    DlgTopics->clear();
    if (EditorState.Dialog)
        for (const TDialogTopic& topic : EditorState.Dialog->Topics)
            DlgTopics->addItem(QText(TopicListText(topic)));
    FTopic = index < DlgTopics->count() ? index : -1;
    DlgTopics->setCurrentRow(FTopic);
    FFilling = false;
    ShowTopicFields();
}

// Enables the topic box and the Remove, Up and Down buttons only when FTopic names an existing
// topic. Otherwise it blanks the fields and sets both drop-downs to their none entry.
void TForm1::ShowTopicFields() {
    FFilling = true;
    const bool shown = EditorState.Dialog && FTopic >= 0 &&
                       FTopic < static_cast<int>(EditorState.Dialog->Topics.size());
    DlgTopic->setEnabled(shown);
    for (QPushButton* b : {DlgTopicRemove, DlgTopicUp, DlgTopicDown}) b->setEnabled(shown);
    if (!shown) {
        DlgTopicRef->clear();
        DlgTopicLine->clear();
        DlgTopicAnswer->clear();
        DlgTopicSound->setCurrentIndex(0);
        DlgTopicEvent->setCurrentIndex(0);
        DlgTopicOn->setChecked(false);
        DlgTopicOnce->setChecked(false);
        FFilling = false;
        return;
    }
    const TDialogTopic& topic = EditorState.Dialog->Topics[static_cast<size_t>(FTopic)];
    // The reference pairs the current dialog's entry number with the topic's Id. The entry number
    // is 0 when CurrentDialogEntry is not a number.
    DlgTopicRef->setText(
        QText("Actions name this topic " +
              TopicRefText({StrToIntDef(EditorState.CurrentDialogEntry, 0), topic.Id}) + "."));
    DlgTopicLine->setText(QText(topic.Line));
    DlgTopicAnswer->setPlainText(QText(topic.Answer));
    DlgTopicSound->setCurrentIndex(
        topic.Sound.empty() ? 0 : EntryFor(DlgTopicSound, QText(topic.Sound)));
    // Combo entry 0 is NoEventChoice, so a choice at position k of EventChoiceTexts sits at combo
    // index k+1. For example, found = 2 selects index 3. An event missing from the choices is
    // appended as "(n) " so its number is kept.
    int event = 0;
    if (topic.Event > 0) {
        const std::vector<std::string> events = EventChoiceTexts();
        const int found = FindChoice(events, IntToStr(topic.Event));
        event = found >= 0 ? found + 1
                           : EntryFor(DlgTopicEvent, QText("(" + IntToStr(topic.Event) + ") "));
    }
    DlgTopicEvent->setCurrentIndex(event);
    DlgTopicOn->setChecked(topic.OnAtStart);
    DlgTopicOnce->setChecked(topic.Once);
    FFilling = false;
}

void TForm1::DlgTopicsClick() {
    if (FFilling) return;
    FTopic = DlgTopics->currentRow();
    ShowTopicFields();
}

// Copies every field of the topic box into the selected topic on each edit. It is skipped while
// fields are being filled and when no valid topic is selected.
void TForm1::DlgTopicChange() {
    if (FFilling || !EditorState.Dialog || FTopic < 0 ||
        FTopic >= static_cast<int>(EditorState.Dialog->Topics.size()))
        return;
    TDialogTopic& topic = EditorState.Dialog->Topics[static_cast<size_t>(FTopic)];
    topic.Line = DocText(DlgTopicLine->text());
    topic.Answer = MemoToDocument(DocText(DlgTopicAnswer->toPlainText()));
    // Both the none entry (index 0) and no selection (-1) store an empty Sound, never the text of
    // the none entry.
    topic.Sound =
        DlgTopicSound->currentIndex() <= 0 ? std::string() : DocText(DlgTopicSound->currentText());
    // The event number comes back out of the entry text through ChoiceNumber. Any result that is
    // not a number, such as for the none entry, becomes 0.
    topic.Event = StrToIntDef(ChoiceNumber(DocText(DlgTopicEvent->currentText())), 0);
    topic.OnAtStart = DlgTopicOn->isChecked();
    topic.Once = DlgTopicOnce->isChecked();
    // Only the edited row's text is replaced, without rebuilding the list, so the selection stays
    // put while the user types.
    if (QListWidgetItem* row = DlgTopics->item(FTopic)) row->setText(QText(TopicListText(topic)));
    FExits->Enter(DlgTopic);
}

void TForm1::DlgTopicAddClick() {
    if (!EditorState.Dialog) return;
    // The index returned by AddTopic becomes the selection, so the new topic's fields are shown.
    // Its line is focused and selected so it can be typed over at once.
    FillTopicList(AddTopic(*EditorState.Dialog));
    FExits->Enter(DlgTopics);
    DlgTopicLine->setFocus();
    DlgTopicLine->selectAll();
}

void TForm1::DlgTopicRemoveClick() {
    if (!EditorState.Dialog) return;
    // FTopic may be -1, but the Remove button is only enabled when a topic is selected. The index
    // RemoveTopic returns is selected, and an out-of-range index leaves nothing selected.
    FillTopicList(RemoveTopic(*EditorState.Dialog, FTopic));
    FExits->Enter(DlgTopics);
}

void TForm1::DlgTopicUpClick() {
    if (!EditorState.Dialog) return;
    // The index MoveTopic returns becomes the selection after the list is rebuilt.
    FillTopicList(MoveTopic(*EditorState.Dialog, FTopic, -1));
    FExits->Enter(DlgTopics);
}

void TForm1::DlgTopicDownClick() {
    if (!EditorState.Dialog) return;
    // Same as Up, but with a step of +1.
    FillTopicList(MoveTopic(*EditorState.Dialog, FTopic, +1));
    FExits->Enter(DlgTopics);
}

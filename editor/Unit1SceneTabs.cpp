// The object property panel of the scene's Edit tab: its six tabs (Placement, Texture, Item,
// Color, Animation, SoundFX), loading the selected object into them, and their Apply
// commands. Every change goes into the world element at once, through the undo stack, and
// reaches the package when the focus leaves the tabs.
#include "common/Errors.h"
#include "common/Stream.h"
#include "editor/EditorDocs.h"
#include "editor/EditorTemplates.h"
#include "editor/GLPanel.h"
#include "editor/LibraryViews.h"
#include "editor/PageExits.h"
#include "editor/SceneObjects.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// Sets the widget's object name and returns the same pointer, so a widget can be created, named
// and stored in one expression.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Number fields start with the text "0" rather than empty. The Texture tab's scale fields are
// built without this helper and start blank.
QLineEdit* NumberEdit(const char* name) {
    return Named(new QLineEdit("0"), name);
}

QPushButton* Button(const char* name, const char* caption) {
    return Named(new QPushButton(caption), name);
}

QCheckBox* CheckBox(const char* name, const char* caption) {
    return Named(new QCheckBox(caption), name);
}

// Makes the label the buddy of the field, so the two stay linked even for labels that are not kept
// in a member.
QLabel* Caption(const char* text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// The vertical bar covers 0 to 255 and starts at the top, 255. One arrow key press or one page
// step moves it by 15, and a tick sits every 15 units on its right side.
QSlider* TrackBar(const char* name) {
    auto* bar = Named(new QSlider(Qt::Vertical), name);
    bar->setRange(0, 255);
    bar->setValue(255);
    bar->setSingleStep(15);
    bar->setPageStep(15);
    bar->setTickInterval(15);
    bar->setTickPosition(QSlider::TicksRight);
    return bar;
}

std::string Text(const QLineEdit* edit) {
    return DocText(edit->text());
}

// The texts come back in x, y, z order, which is the order SetTexts and the Apply handlers expect.
std::array<std::string, 3> Texts(const QLineEdit* x, const QLineEdit* y, const QLineEdit* z) {
    return {Text(x), Text(y), Text(z)};
}

// Index 0 goes to x, 1 to y and 2 to z, matching what Texts returns.
void SetTexts(const std::array<std::string, 3>& texts, QLineEdit* x, QLineEdit* y, QLineEdit* z) {
    x->setText(QText(texts[0]));
    y->setText(QText(texts[1]));
    z->setText(QText(texts[2]));
}

// The system beep, as the engine's window unit gives it.
void Beep() {
    // A hook set on the engine's state takes precedence. Qt's own beep is used only when that hook
    // is empty.
    if (WorldState.Beep)
        WorldState.Beep();
    else
        QApplication::beep();
}

} // namespace

// Builds the panel: the object's name label above a tab widget. The tab widget gets stretch factor
// 1, so it takes all the extra height. All six pages are added first, because each Create*Tab call
// puts its layout on a page member that must already exist. The order of the tab() calls sets the
// tab order, with Placement first.
QWidget* TForm1::CreateObjectProperties() {
    Panel5 = Named(new QWidget, "Panel5");
    auto* layout = new QVBoxLayout(Panel5);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ObjectNameLabel = Named(new QLabel, "ObjectNameLabel");
    layout->addWidget(ObjectNameLabel);
    ObjectProperties = Named(new QTabWidget, "ObjectProperties");
    layout->addWidget(ObjectProperties, 1);
    auto tab = [this](const char* name, const char* caption) {
        QWidget* page = Named(new QWidget, name);
        ObjectProperties->addTab(page, caption);
        return page;
    };
    TabSheet1 = tab("TabSheet1", "Placement");
    TabSheet2 = tab("TabSheet2", "Texture");
    TabSheet3 = tab("TabSheet3", "Item");
    Color = tab("Color", "Color");
    Animation = tab("Animation", "Animation");
    SoundFX = tab("SoundFX", "SoundFX");
    CreatePlacementTab();
    CreateTextureTab();
    CreateItemTab();
    CreateColorTab();
    CreateAnimationTab();
    CreateSoundFXTab();
    return Panel5;
}

// Places three groups of three label/field pairs. The outer index of rows is the grid column group
// (position, rotation, scale) and the inner index is the axis row.
void TForm1::CreatePlacementTab() {
    auto* grid = new QGridLayout(TabSheet1);
    SEBExpos = NumberEdit("SEBExpos");
    SEBEypos = NumberEdit("SEBEypos");
    SEBEzpos = NumberEdit("SEBEzpos");
    SEBExposLabel = Named(Caption("X-pos", SEBExpos), "SEBExposLabel");
    SEBEyposLabel = Named(Caption("Y-pos", SEBEypos), "SEBEyposLabel");
    SEBEzposLabel = Named(Caption("Z-pos", SEBEzpos), "SEBEzposLabel");
    SEBxrot = NumberEdit("SEBxrot");
    SEByrot = NumberEdit("SEByrot");
    SEBzrot = NumberEdit("SEBzrot");
    SEBxscale = NumberEdit("SEBxscale");
    SEByscale = NumberEdit("SEByscale");
    SEBzscale = NumberEdit("SEBzscale");
    const std::pair<QLabel*, QLineEdit*> rows[3][3] = {
        {{SEBExposLabel, SEBExpos}, {SEBEyposLabel, SEBEypos}, {SEBEzposLabel, SEBEzpos}},
        {{Caption("X-rot", SEBxrot), SEBxrot},
         {Caption("Y-rot", SEByrot), SEByrot},
         {Caption("Z-rot", SEBzrot), SEBzrot}},
        {{Caption("X-scale", SEBxscale), SEBxscale},
         {Caption("Y-scale", SEByscale), SEByscale},
         {Caption("Z-scale", SEBzscale), SEBzscale}}};
    // The label goes in grid column column*2 and its field in column*2+1. For example, the Y
    // rotation pair (group 1, row 1) lands at row 1, columns 2 and 3. This leaves column 6 free
    // for Apply.
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            grid->addWidget(rows[column][row].first, row, column * 2);
            grid->addWidget(rows[column][row].second, row, column * 2 + 1);
        }
    }
    SEBApply = Button("SEBApply", "Apply");
    grid->addWidget(SEBApply, 0, 6);
    // The position and Apply appear with the first click into the view.
    for (QWidget* w : std::initializer_list<QWidget*>{SEBApply, SEBExpos, SEBEypos, SEBEzpos,
                                                      SEBExposLabel, SEBEyposLabel, SEBEzposLabel})
        w->hide();
}

// The preview label has a fixed 105 by 105 size, and ShowTexturePreview scales each picture to
// exactly that size. The scale fields start empty, and Panel5Resize fills them only for an object
// that has a texture scale.
void TForm1::CreateTextureTab() {
    auto* row = new QHBoxLayout(TabSheet2);
    SEBTextureimage = Named(new QLabel, "SEBTextureimage");
    SEBTextureimage->setFixedSize(105, 105);
    SEBTextureimage->setFrameShape(QFrame::Box);
    row->addWidget(SEBTextureimage);
    auto* column = new QVBoxLayout;
    SEBRepeatTexture = CheckBox("SEBRepeatTexture", "Repeat texture");
    SEBLoadTexture = Button("SEBLoadTexture", "Load texture");
    column->addWidget(SEBRepeatTexture);
    column->addWidget(SEBLoadTexture);
    column->addStretch(1);
    row->addLayout(column);
    auto* scales = new QFormLayout;
    SEBscaleTextureX = Named(new QLineEdit, "SEBscaleTextureX");
    SEBscaleTextureY = Named(new QLineEdit, "SEBscaleTextureY");
    SEBscaleTextureZ = Named(new QLineEdit, "SEBscaleTextureZ");
    scales->addRow(Caption("Scale X", SEBscaleTextureX), SEBscaleTextureX);
    scales->addRow(Caption("Scale Y", SEBscaleTextureY), SEBscaleTextureY);
    scales->addRow(Caption("Scale Z", SEBscaleTextureZ), SEBscaleTextureZ);
    row->addLayout(scales);
    SEBTextureApply = Button("SEBTextureApply", "Apply");
    row->addWidget(SEBTextureApply, 0, Qt::AlignBottom);
    row->addStretch(1);
}

// The add-to-items button starts hidden and without a caption. Panel5Resize gives it its "Add … to
// items..." text and shows it once a subject is named.
void TForm1::CreateItemTab() {
    auto* grid = new QGridLayout(TabSheet3);
    SEBName = Named(new QLineEdit, "SEBName");
    grid->addWidget(Caption("Item name", SEBName), 0, 0);
    grid->addWidget(SEBName, 0, 1);
    SEBApplyName = Button("SEBApplyName", "Apply");
    grid->addWidget(SEBApplyName, 0, 2);
    SEBCollideable = CheckBox("SEBCollideable", "Collideable");
    SEBWalkable = CheckBox("SEBWalkable", "Walkable");
    grid->addWidget(SEBCollideable, 1, 1);
    grid->addWidget(SEBWalkable, 2, 1);
    SEBWorldToItem = Button("SEBWorldToItem", "");
    SEBWorldToItem->hide();
    SEBDeleteItem = Button("SEBDeleteItem", "Remove from scene");
    grid->addWidget(SEBWorldToItem, 1, 2);
    grid->addWidget(SEBDeleteItem, 2, 2);
}

// Each tuple holds the addresses of the member pointers, so the loop can store every new swatch
// and button in its member. The swatch order (ambient, diffuse, specular, emission) is the index
// order of TObjectColours::Colours, which the loaders and ApplyColorClick rely on.
void TForm1::CreateColorTab() {
    auto* row = new QHBoxLayout(Color);
    const std::tuple<QFrame**, const char*, QPushButton**, const char*, const char*> swatches[] = {
        {&AmbientPreview, "AmbientPreview", &PickColorAmbientB, "PickColorAmbientB", "Ambient"},
        {&DiffusePreview, "DiffusePreview", &PickColorDiffuseB, "PickColorDiffuseB", "Diffuse"},
        {&SpecularPreview, "SpecularPreview", &PickColorSpecularB, "PickColorSpecularB",
         "Specular"},
        {&EmissionPreview, "EmissionPreview", &PickColorEmissionB, "PickColorEmissionB",
         "Emission"}};
    // autoFillBackground is needed so that the palette's Window colour set by SetSwatch is
    // actually painted as the swatch.
    for (const auto& [swatch, swatchName, button, buttonName, caption] : swatches) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(caption));
        *swatch = Named(new QFrame, swatchName);
        (*swatch)->setFixedSize(40, 40);
        (*swatch)->setFrameShape(QFrame::Box);
        (*swatch)->setAutoFillBackground(true);
        column->addWidget(*swatch);
        *button = Button(buttonName, "Set Color");
        column->addWidget(*button);
        row->addLayout(column);
    }
    // The Transparency bar is stored in DiffuseAlpha and the Power bar in Power. ApplyColorClick
    // reads both as 0 to 255 values.
    for (auto [bar, name, caption] : {std::tuple{&DiffuseAlpha, "DiffuseAlpha", "Transparency"},
                                      std::tuple{&Power, "Power", "Power"}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(caption));
        *bar = TrackBar(name);
        column->addWidget(*bar);
        row->addLayout(column);
    }
    ApplyColor = Button("ApplyColor", "Apply");
    row->addWidget(ApplyColor, 0, Qt::AlignBottom);
    row->addStretch(1);
    // The swatches start with the colours of a default TObjectColours, the same colours
    // Panel5Resize shows when there is no selected object.
    const TObjectColours none;
    for (int i = 0; i < 4; ++i) {
        const TRGB& c = none.Colours[static_cast<size_t>(i)];
        SetSwatch(std::array{AmbientPreview, DiffusePreview, SpecularPreview,
                             EmissionPreview}[static_cast<size_t>(i)],
                  QColor(c.R, c.G, c.B));
    }
}

void TForm1::CreateAnimationTab() {
    auto* form = new QFormLayout(Animation);
    SEBafrom = NumberEdit("SEBafrom");
    SEBaTo = NumberEdit("SEBaTo");
    form->addRow(Caption("From", SEBafrom), SEBafrom);
    form->addRow(Caption("To", SEBaTo), SEBaTo);
    SEBaPlaying = CheckBox("SEBaPlaying", "Playing");
    form->addRow(SEBaPlaying);
    SEBAnimationApply = Button("SEBAnimationApply", "Apply");
    form->addRow(SEBAnimationApply);
}

// The sound name label stays empty until a sound is selected or an object's sound is loaded.
// SoundFXApplyClick stores whatever text it shows.
void TForm1::CreateSoundFXTab() {
    auto* form = new QVBoxLayout(SoundFX);
    SoundFXName = Named(new QLabel, "SoundFXName");
    SoundFXPlaying = CheckBox("SoundFXPlaying", "Playing");
    SoundFXSelect = Button("SoundFXSelect", "Select");
    SoundFXApply = Button("SoundFXApply", "Apply");
    for (QWidget* w :
         std::initializer_list<QWidget*>{SoundFXName, SoundFXPlaying, SoundFXSelect, SoundFXApply})
        form->addWidget(w);
    form->addStretch(1);
}

// Must run after CreateObjectProperties, because the table reads button members that are only set
// there.
void TForm1::WireObjectProperties() {
    const std::pair<QPushButton*, void (TForm1::*)()> buttons[] = {
        {SEBApply, &TForm1::SEBApplyClick},
        {SEBApplyName, &TForm1::SEBApplyNameClick},
        {SEBWorldToItem, &TForm1::SEBWorldToItemClick},
        {SEBDeleteItem, &TForm1::SEBDeleteItemClick},
        {SEBLoadTexture, &TForm1::SEBLoadTextureClick},
        {SEBTextureApply, &TForm1::SEBTextureApplyClick},
        {PickColorAmbientB, &TForm1::PickColorAmbientBClick},
        {PickColorDiffuseB, &TForm1::PickColorDiffuseBClick},
        {PickColorSpecularB, &TForm1::PickColorSpecularBClick},
        {PickColorEmissionB, &TForm1::PickColorEmissionBClick},
        {ApplyColor, &TForm1::ApplyColorClick},
        {SEBAnimationApply, &TForm1::SEBAnimationApplyClick},
        {SoundFXSelect, &TForm1::SoundFXSelectClick},
        {SoundFXApply, &TForm1::SoundFXApplyClick}};
    // Clicks do not call their handlers directly. Each one passes its member-function pointer to
    // SceneCommand.
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, [this, handler] { SceneCommand(handler); });
    // Any edit of the name disables the add-to-items button until the name is applied. This
    // happens because the item document is made from WorldState.SubjectName, which only
    // SEBApplyNameClick updates.
    connect(SEBName, &QLineEdit::textChanged, this, &TForm1::SEBNameChange);
    // Switching to the Item page re-checks whether the selected object already has an item
    // document.
    connect(ObjectProperties, &QTabWidget::currentChanged, this, [this] {
        if (ObjectProperties->currentWidget() == TabSheet3) TabSheet3Show();
    });
    // When the focus leaves the tab widget, the world document is saved through
    // ObjectPropertiesExit, wrapped in Guarded.
    FExits->Track(ObjectProperties, [this] { return Guarded([this] { ObjectPropertiesExit(); }); });
}

// ---- Loading the selected object ----

void TForm1::Panel5Resize() {
    // Loads the selected object into every tab. Without a world, nothing changes.
    TXMLNode* world = WorldState.World;
    if (!world) return;
    const std::string& subject = WorldState.SubjectName;
    // The buttons and position labels appear as soon as a subject is named. The position fields
    // themselves appear only once an object is actually found.
    if (!subject.empty()) {
        SEBWorldToItem->setText(QText("Add " + subject + " to items..."));
        for (QWidget* w : std::initializer_list<QWidget*>{SEBWorldToItem, SEBApply, SEBExposLabel,
                                                          SEBEyposLabel, SEBEzposLabel})
            w->show();
        // The selection is reset to 0 first, so a subject whose id is missing from the world
        // leaves nothing selected. A found index above 0 also sets the panel height to 150.
        EditorState.SelectedObjectIndex = 0;
        const int found = FindObjectById(*world, WorldState.SubjectId);
        if (found > 0) {
            EditorState.SelectedObjectIndex = found;
            FPanel5Toggle = 0;
            SetPanel5Height(150);
        }
        // Nothing is read from (or added to) the world's first child when the subject is not
        // found there: it is never an object of the tabs.
        if (TXMLNode* object = SelectedObject()) {
            const TObjectFields fields = LoadObjectFields(*object);
            for (QLineEdit* e : {SEBExpos, SEBEypos, SEBEzpos}) e->show();
            ShowPlacement(*object);
            SEBCollideable->setChecked(fields.Collideable);
            SEBWalkable->setChecked(fields.Walkable);
            SEBaPlaying->setChecked(fields.AnimationPlaying);
            SEBafrom->setText(QText(fields.AnimationFrom));
            SEBaTo->setText(QText(fields.AnimationTo));
            SoundFXPlaying->setChecked(fields.SoundPlaying);
            SoundFXName->setText(QText(fields.SoundName));
            SEBName->setText(QText(fields.Name));
            ObjectNameLabel->setText(QText(fields.Name));

            // Every texture control is reset before the load, so values from the previously
            // selected object never remain. Load texture stays enabled even without a texture,
            // since it is the way to attach one.
            SEBTextureimage->clear();
            // Without a texture the tab shows its fields empty and disabled: there is nothing
            // for them to set yet.
            SEBRepeatTexture->setChecked(false);
            for (QLineEdit* e : {SEBscaleTextureX, SEBscaleTextureY, SEBscaleTextureZ}) e->clear();
            SEBLoadTexture->setEnabled(true);
            if (fields.HasTexture) {
                ShowTexturePreview(fields.TextureBitmap);
                SEBRepeatTexture->setChecked(fields.TextureRepeat);
                if (fields.HasTextureScale)
                    SetTexts(fields.TextureScale, SEBscaleTextureX, SEBscaleTextureY,
                             SEBscaleTextureZ);
            }
            // The repeat box, scale fields and Apply are enabled only when the object has a
            // texture, matching the check in SEBTextureApplyClick.
            for (QWidget* w : std::initializer_list<QWidget*>{SEBTextureApply, SEBRepeatTexture,
                                                              SEBscaleTextureX, SEBscaleTextureY,
                                                              SEBscaleTextureZ})
                w->setEnabled(fields.HasTexture);
            UpdateWorldToItem();
        }
    }
    // This runs whether or not a subject is named. The swatches and both bars follow whatever
    // SelectedObject returns, and fall back to a default TObjectColours when it returns none.
    const TXMLNode* object = SelectedObject();
    const TObjectColours colours = object ? LoadObjectColours(*object) : TObjectColours();
    QFrame* swatches[4] = {AmbientPreview, DiffusePreview, SpecularPreview, EmissionPreview};
    for (int i = 0; i < 4; ++i) {
        const TRGB& c = colours.Colours[static_cast<size_t>(i)];
        SetSwatch(swatches[i], QColor(c.R, c.G, c.B));
    }
    DiffuseAlpha->setValue(colours.Alpha);
    Power->setValue(colours.Power);
    ShowSelectionInList();
}

// Fills the nine Placement fields from the object's position, rotate and scale elements. A missing
// element shows as "0", "0", "0" rather than leaving the old values in place.
void TForm1::ShowPlacement(const TXMLNode& object) {
    const auto xyz = [&](const char* element, QLineEdit* x, QLineEdit* y, QLineEdit* z) {
        const TXMLNode* node = object.FindChild(element);
        SetTexts(
            node ? std::array{node->ChildValue("x"), node->ChildValue("y"), node->ChildValue("z")}
                 : std::array<std::string, 3>{"0", "0", "0"},
            x, y, z);
    };
    xyz("position", SEBExpos, SEBEypos, SEBEzpos);
    xyz("rotate", SEBxrot, SEByrot, SEBzrot);
    xyz("scale", SEBxscale, SEByscale, SEBzscale);
}

// Builds the map from object id to item document file name once, on first use. SEBWorldToItemClick
// then adds its new entries to this cached map instead of rescanning the world.
std::map<int32_t, std::string>& TForm1::ItemDocumentsShown() {
    if (!FItemDocuments) FItemDocuments = ItemDocumentsOfWorld();
    return *FItemDocuments;
}

// Enables or disables the add-to-items button and sets its tooltip for the object at
// SelectedIndex(). An index of 0 or less counts as no object.
void TForm1::UpdateWorldToItem() {
    const std::map<int32_t, std::string>& documents = ItemDocumentsShown();
    const int index = SelectedIndex();
    const TXMLNode* object = index > 0 ? WorldState.World->ChildAt(index) : nullptr;
    // The object's id child is parsed with a default of 0, so an id that does not parse is looked
    // up under key 0.
    const auto found = object ? documents.find(StrToIntDef(object->ChildValue("id"), 0))
                              : documents.end();
    // A second item document for the same object would never be used by the player.
    if (found != documents.end()) {
        SEBWorldToItem->setEnabled(false);
        // For example, if an object's id is mapped to "7.xml", the tooltip names items/7.xml and
        // the button stays disabled.
        SEBWorldToItem->setToolTip(QText(object->ChildValue("name") +
                                         " is an item already: its document is items/" +
                                         found->second + "."));
    } else {
        // With no document found, the button is enabled only when an object is selected.
        SEBWorldToItem->setEnabled(object != nullptr);
        SEBWorldToItem->setToolTip("Makes an item document for this object, so that the "
                                   "player's verbs can act on it.");
    }
}

void TForm1::ShowTexturePreview(const std::string& bitmap) {
    // TGA entries are shown as well as BMP ones.
    const TTexturePreview preview = ReadTexturePreview(bitmap);
    // A picture that cannot be read leaves the preview blank instead of showing the previous
    // object's texture.
    if (!preview.Ok) {
        SEBTextureimage->clear();
        return;
    }
    // The picture is stretched to the label's 105 by 105 size without keeping its aspect ratio. A
    // 256 by 128 texture is therefore squeezed to a square.
    const QImage picture = ToQImage(preview.Image);
    SEBTextureimage->setPixmap(QPixmap::fromImage(
        picture.scaled(SEBTextureimage->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

// ---- Applying the tabs ----

void TForm1::RecordSelectedChange(const QString& text, std::unique_ptr<TXMLNode> before) {
    // Records an undo step from the given before-clone and a fresh clone of the world child at the
    // selected index. It must be called after the change has been made in the world, and while
    // that index still points at the changed object.
    const int index = EditorState.SelectedObjectIndex;
    RecordObjectChange(text, index, std::move(before),
                       CloneNode(*WorldState.World->ChildAt(index)));
}

void TForm1::SEBApplyClick() {
    TXMLNode* object = SelectedObject();
    if (!object) return;
    // The clone is taken before ApplyPlacement, so the undo step holds the object as it was.
    auto before = CloneNode(*object);
    TPlacementTexts texts{Texts(SEBExpos, SEBEypos, SEBEzpos), Texts(SEBxrot, SEByrot, SEBzrot),
                          Texts(SEBxscale, SEByscale, SEBzscale)};
    ApplyPlacement(*object, texts, EditorState.SelectedObjectIndex);
    // The fields show what the object has now (a rotation of zeros is dropped, a scale of
    // zeros keeps the old one), never blanks.
    ShowPlacement(*object);
    RecordSelectedChange("Placement", std::move(before));
    GLPanel3->Redraw();
}

void TForm1::SEBApplyNameClick() {
    TXMLNode* object = SelectedObject();
    if (!object) return;
    auto before = CloneNode(*object);
    // The caption takes the raw edit text. WorldState.SubjectName is read back from the node after
    // ApplyNameAndFlags, so it holds what was stored rather than what was typed.
    ObjectNameLabel->setText(SEBName->text());
    ApplyNameAndFlags(*object, Text(SEBName), SEBWalkable->isChecked(),
                      SEBCollideable->isChecked());
    // The selection goes by the new name now: the list, the caption and a new item document.
    WorldState.SubjectName = object->ChildValue("name");
    SEBWorldToItem->setText(QText("Add " + WorldState.SubjectName + " to items..."));
    RecordSelectedChange("Item", std::move(before));
    // Applying the name re-enables the add-to-items button that SEBNameChange disabled, unless the
    // object is already an item.
    UpdateWorldToItem();
}

void TForm1::SEBNameChange() {
    SEBWorldToItem->setEnabled(false);
}

void TForm1::TabSheet3Show() {
    UpdateWorldToItem();
}

void TForm1::SEBWorldToItemClick() {
    // Nothing happens without a subject or package, or when the subject's id already has an item
    // document.
    if (WorldState.SubjectName.empty() || !WorldState.Package) return;
    if (ItemDocumentsShown().count(WorldState.SubjectId)) return;
    std::vector<std::string> entries;
    WorldState.Package->ListEntries("items", entries);
    // The new document number comes from the package's existing items entries. A number of 7
    // writes items/7.xml.
    const int32_t number = NextItemNumber(entries);
    const std::unique_ptr<TXMLNode> root = ReadTemplate(TemplateFile("item.xml"));
    const TXMLNode* itemTemplate = root->FindChild("item");
    // The template must contain an item element. Without one, the command throws instead of
    // writing an empty document.
    if (!itemTemplate) throw EInvalidOperation("The item template has no item element.");
    const auto item = MakeItemElement(*itemTemplate, number, WorldState.SubjectId,
                                      WorldState.SubjectName, WorldState.CurrentWorldEntry);
    WriteDocument("items", IntToStr(number) + ".xml", *item);
    // The cache gets the same file name that was just written, so UpdateWorldToItem immediately
    // shows the button disabled with this document in its tooltip.
    ItemDocumentsShown().emplace(WorldState.SubjectId, IntToStr(number) + ".xml");
    UpdateWorldToItem();
    // The tree lists the new item; the Edit tab stays where the author works.
    FillTree();
}

void TForm1::SEBDeleteItemClick() {
    TXMLNode* object = SelectedObject();
    if (!object || WorldState.SubjectName.empty()) return;
    // The 3D panel is hidden while the world child is removed. It is then re-prepared and redrawn
    // without the object.
    GLPanel3->hide();
    // Recording the removal takes its entry out of the list.
    const int index = FindObjectById(*WorldState.World, WorldState.SubjectId);
    if (index > 0) {
        auto before = CloneNode(*WorldState.World->ChildAt(index));
        WorldState.World->DeleteChildAt(index);
        // A null after-state makes the undo step a removal of the object at that index.
        RecordObjectChange("Remove from scene", index, std::move(before), nullptr);
    }
    // The selection and subject are cleared whether or not a child was removed.
    EditorState.SelectedObjectIndex = 0;
    WorldState.SubjectName.clear();
    WorldState.SubjectId = 0;
    GLPanel3->show();
    GLPanel3->Reprepare();
    GLPanel3->Redraw();
}

void TForm1::SEBLoadTextureClick() {
    // Without a PickTexture hook, or when nothing is picked, the picked name is empty, and only
    // the redraw at the end runs.
    const std::string picked = DocText(PickTexture ? PickTexture() : QString());
    TXMLNode* object = SelectedObject();
    if (!picked.empty() && object) {
        Log(picked, "select texture");
        // Only the file name part of the picked path is attached to the object.
        const std::string name = FileNamePart(picked);
        Beep();
        auto before = CloneNode(*object);
        AttachTexture(*object, name);
        RecordSelectedChange("Texture", std::move(before));
        // Textures are rebuilt only when the GL context is ready. The panel's context is made
        // current first, because the rebuild works on it.
        if (GLPanel3->ContextReady()) {
            GLPanel3->makeCurrent();
            InitTexturesAndObjects();
        }
        // The tab shows the texture it now has.
        Panel5Resize();
    }
    GLPanel3->Redraw();
}

// Only objects that already have a texture element can be changed here.
void TForm1::SEBTextureApplyClick() {
    TXMLNode* object = SelectedObject();
    if (!object || !object->FindChild("texture")) return;
    auto before = CloneNode(*object);
    const auto scale =
        ApplyTextureSettings(*object, Texts(SEBscaleTextureX, SEBscaleTextureY, SEBscaleTextureZ),
                             SEBRepeatTexture->isChecked());
    // The fields are rewritten with the scale ApplyTextureSettings returns, so they show what the
    // object now holds.
    SetTexts(scale, SEBscaleTextureX, SEBscaleTextureY, SEBscaleTextureZ);
    RecordSelectedChange("Texture settings", std::move(before));
    GLPanel3->Redraw();
}

// The swatch's palette Window colour is the only place a picked colour is kept until
// ApplyColorClick reads it back.
void TForm1::SetSwatch(QFrame* swatch, const QColor& colour) {
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
}

QColor TForm1::Swatch(const QFrame* swatch) const {
    return swatch->palette().color(QPalette::Window);
}

// The dialog opens on the swatch's current colour. If it is cancelled, the swatch is left
// unchanged.
void TForm1::PickSwatchColour(QFrame* swatch) {
    ColorDialog1->setCurrentColor(Swatch(swatch));
    if (ColorDialog1->exec() == QDialog::Accepted) SetSwatch(swatch, ColorDialog1->selectedColor());
}

void TForm1::PickColorAmbientBClick() {
    PickSwatchColour(AmbientPreview);
}

void TForm1::PickColorDiffuseBClick() {
    PickSwatchColour(DiffusePreview);
}

void TForm1::PickColorSpecularBClick() {
    PickSwatchColour(SpecularPreview);
}

void TForm1::PickColorEmissionBClick() {
    PickSwatchColour(EmissionPreview);
}

void TForm1::ApplyColorClick() {
    TXMLNode* object = SelectedObject();
    if (!object) return;
    // The template is needed (and read) only for an object without colour.
    std::unique_ptr<TXMLNode> root;
    // An object's own color element serves as the template when it exists. root keeps a template
    // read from color.xml alive until ApplyColours has used it.
    const TXMLNode* colourTemplate = object->FindChild("color");
    if (!colourTemplate) {
        root = ReadTemplate(TemplateFile("color.xml"));
        colourTemplate = root->FindChild("color");
        if (!colourTemplate) throw EInvalidOperation("The colour template has no color element.");
    }
    TObjectColours colours;
    const QFrame* swatches[4] = {AmbientPreview, DiffusePreview, SpecularPreview, EmissionPreview};
    // Swatch i becomes Colours[i], in the same ambient, diffuse, specular, emission order used
    // when loading.
    for (int i = 0; i < 4; ++i) {
        const QColor c = Swatch(swatches[i]);
        colours.Colours[static_cast<size_t>(i)] = {c.red(), c.green(), c.blue()};
    }
    colours.Alpha = DiffuseAlpha->value();
    colours.Power = Power->value();
    auto before = CloneNode(*object);
    ApplyColours(*object, colours, *colourTemplate);
    RecordSelectedChange("Color", std::move(before));
    GLPanel3->Redraw();
}

void TForm1::SEBAnimationApplyClick() {
    TXMLNode* object = SelectedObject();
    if (!object) return;
    auto before = CloneNode(*object);
    // The From and To texts are passed to ApplyAnimation exactly as typed.
    ApplyAnimation(*object, SEBaPlaying->isChecked(), Text(SEBafrom), Text(SEBaTo));
    RecordSelectedChange("Animation", std::move(before));
}

// Only the label changes here. The object gets the sound when SoundFXApplyClick runs.
void TForm1::SoundFXSelectClick() {
    const std::string picked = DocText(PickSound ? PickSound() : QString());
    if (picked.empty()) return;
    Log(picked, "select soundfx");
    SoundFXName->setText(QText(FileNamePart(picked)));
    Beep();
}

void TForm1::SoundFXApplyClick() {
    TXMLNode* object = SelectedObject();
    if (!object) return;
    auto before = CloneNode(*object);
    // The name stored is the label's text, whether it came from a selection or from the loaded
    // object.
    ApplySound(*object, SoundFXPlaying->isChecked(), DocText(SoundFXName->text()));
    RecordSelectedChange("SoundFX", std::move(before));
}

// Called when the focus leaves the tabs, and writes the world with all applied changes to the
// package.
void TForm1::ObjectPropertiesExit() {
    SaveWorldDocument();
}

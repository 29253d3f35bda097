/*
 * Finds and shows pages of the Markdown manual for the editor. ManualPlaceFor maps the main edit
 * screen's current page, or a tab inside it, to a page file and heading through the Places table.
 * ShowManual reuses or makes the window and passes it that place. The window loads the page
 * through ShowPlace, then finds the heading with ScrollToSlug. ScrollToSlug turns each heading
 * block's text into a slug with HeadingSlug, the same form that in-page links carry as fragments,
 * so F1 and clicked links both land the same way.
 */
#include "editor/ManualWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

// A function-local static, so the override exists before any caller uses it; empty means the
// default folder is used.
QString& ManualDirectoryOverride() {
    static QString dir;
    return dir;
}

// The page shown for Contents and whenever no better place is known.
const QString ContentsPage = "index.md";

// What each page of the main edit screen, or the tab within it, is explained under. The tab
// is looked up first, so a page's tabs may each have their own section.
const std::pair<const char*, TManualPlace> Places[] = {
    {"TSWelcome", {"03-editor.md", "The window"}},
    {"TSGame", {"03-editor.md", "The game page"}},
    {"TSScenes", {"03-editor.md", "The scene page"}},
    {"TSScenesEdit", {"03-editor.md", "The scene's Edit tab"}},
    {"TSItems", {"03-editor.md", "The item page"}},
    {"TsItEvents", {"03-editor.md", "The item's Events tab"}},
    {"TSCreateEvent", {"03-editor.md", "The event pages"}},
    {"TSEvents", {"03-editor.md", "The event pages"}},
    {"TsEvActions", {"04-events.md", "Writing an event"}},
    {"TSCreateDialog", {"03-editor.md", "The dialog pages"}},
    {"TSDialogs", {"03-editor.md", "The dialog pages"}},
    {"TSTextures", {"03-editor.md", "The libraries"}},
    {"tssoundfx", {"03-editor.md", "The libraries"}},
    {"TS3DMeshes", {"03-editor.md", "The libraries"}},
};

// Linear search of Places by exact, case-sensitive object name; null when no entry matches, so
// callers fall back to the contents.
const TManualPlace* PlaceNamed(const QString& name) {
    for (const auto& [object, place] : Places)
        if (name == QLatin1String(object)) return &place;
    return nullptr;
}

} // namespace

QString ManualDirectory() {
    if (!ManualDirectoryOverride().isEmpty()) return ManualDirectoryOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath("manual");
}

void SetManualDirectory(const QString& dir) {
    ManualDirectoryOverride() = dir;
}

TManualPlace ManualPlaceFor(const QTabWidget* mainEditScreen) {
    // A null screen and a screen with no current page both go to the contents.
    const QWidget* page = mainEditScreen ? mainEditScreen->currentWidget() : nullptr;
    if (!page) return {ContentsPage, {}};
    // The page's own tabs, when it has them: the innermost chosen tab with a section wins.
    for (const QTabWidget* tabs : page->findChildren<QTabWidget*>()) {
        // A tab widget hidden within the page is skipped, so a tab that is not on screen cannot
        // pick the section.
        if (tabs->parentWidget() && !tabs->isVisibleTo(page)) continue;
        if (const QWidget* tab = tabs->currentWidget())
            if (const TManualPlace* place = PlaceNamed(tab->objectName())) return *place;
    }
    // No tab matched, so the page's own entry is used if it has one.
    if (const TManualPlace* place = PlaceNamed(page->objectName())) return *place;
    return {ContentsPage, {}};
}

// Keeps letters, digits, '-' and '_', turns each space into '-' and drops everything else; for
// example "The scene's Edit tab" becomes "the-scenes-edit-tab". Other blanks, such as tab
// characters, are dropped rather than turned into '-'.
QString HeadingSlug(const QString& heading) {
    QString slug;
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == '-' || c == '_')
            slug += c;
        else if (c == ' ')
            slug += '-';
    }
    return slug;
}

TManualWindow::TManualWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // ShowManual finds an existing window by this name, so changing it makes every call open a new
    // window.
    setObjectName("ManualWindow");
    setWindowTitle("Mossgate manual");
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton("Back");
    back->setObjectName("ManualBack");
    auto* contents = new QPushButton("Contents");
    contents->setObjectName("ManualContents");
    bar->addWidget(back);
    bar->addWidget(contents);
    bar->addStretch(1);
    layout->addLayout(bar);
    FBrowser = new QTextBrowser(this);
    FBrowser->setObjectName("ManualBrowser");
    FBrowser->setAccessibleName("Manual");
    // Links are followed here: the browser alone would not find a heading of a Markdown page.
    FBrowser->setOpenLinks(false);
    layout->addWidget(FBrowser, 1);
    connect(FBrowser, &QTextBrowser::anchorClicked, this, &TManualWindow::FollowLink);
    connect(back, &QPushButton::clicked, FBrowser, &QTextBrowser::backward);
    // Back is enabled only while the browser has history; it starts disabled because a new browser
    // has none.
    connect(FBrowser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    back->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] { ShowPlace({ContentsPage, {}}); });
}

bool TManualWindow::ShowPlace(const TManualPlace& place) {
    const QString path = QDir(ManualDirectory()).filePath(place.Page);
    // A missing page replaces the view with a plain message naming the path that was tried, and no
    // heading is searched for.
    if (!QFileInfo::exists(path)) {
        FBrowser->setPlainText("The manual is not here: " + QDir::toNativeSeparators(path) +
                               "\n\nIt is in the kit's source, in docs/manual/.");
        return false;
    }
    // Loaded explicitly as Markdown rather than leaving the type to the file name.
    FBrowser->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
    if (!place.Heading.isEmpty()) ScrollToSlug(HeadingSlug(place.Heading));
    return true;
}

void TManualWindow::FollowLink(const QUrl& link) {
    // Relative links are resolved against the page shown, so "04-events.md#writing-an-event" names
    // a file in the same folder as the current page.
    const QUrl target = FBrowser->source().resolved(link);
    if (!target.isLocalFile()) return; // the manual names web pages but never opens them
    QUrl page = target;
    page.setFragment({});
    // The page is loaded only when it differs from the current one, so a link to a heading on the
    // same page just scrolls. A ".md" file loads as Markdown; any other local file is left to the
    // browser to judge.
    if (page != FBrowser->source())
        FBrowser->setSource(page, page.fileName().endsWith(".md") ? QTextDocument::MarkdownResource
                                                                  : QTextDocument::UnknownResource);
    if (target.hasFragment())
        ScrollToSlug(target.fragment());
    else
        FBrowser->verticalScrollBar()->setValue(0);
}

bool TManualWindow::ScrollToSlug(const QString& slug) {
    QTextDocument* document = FBrowser->document();
    // The first heading block at any level whose slug matches wins; plain paragraphs with the same
    // text are skipped. Returns false when none matches, and the view stays where it was.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || HeadingSlug(block.text()) != slug) continue;
        // The cursor marks the heading for keyboard and screen-reader users; the view then
        // puts it at the top, as far as the page reaches.
        FBrowser->setTextCursor(QTextCursor(block));
        const QRectF box = document->documentLayout()->blockBoundingRect(block);
        FBrowser->verticalScrollBar()->setValue(static_cast<int>(box.top()));
        return true;
    }
    return false;
}

TManualWindow* ShowManual(QWidget* parent, const TManualPlace& place) {
    // Only a direct child of parent counts, so each parent has its own window; parent must not be
    // null.
    auto* window = parent->findChild<TManualWindow*>("ManualWindow", Qt::FindDirectChildrenOnly);
    if (!window) window = new TManualWindow(parent);
    // Shown, raised and focused before the place is loaded, even when that page turns out to be
    // missing.
    window->show();
    window->raise();
    window->activateWindow();
    window->ShowPlace(place);
    return window;
}

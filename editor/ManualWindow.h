#pragma once
// The author's manual inside the editor: its Markdown pages in a browser window, opened at the
// contents (Help > Index) or at the section about the page the author is on (F1).
#include <QString>
#include <QWidget>

class QTabWidget;
class QTextBrowser;
class QUrl;

// A place in the manual: a page file and, optionally, one of its headings.
struct TManualPlace {
    QString Page;    // "03-editor.md"
    QString Heading; // "The scene page", or empty for the page's top
};

// The folder the manual is read from: "manual" beside the executable, unless a test or tool
// has pointed elsewhere (an empty dir goes back to the default).
QString ManualDirectory();
void SetManualDirectory(const QString& dir);

// The manual's section about what the main edit screen shows: its current page and, within
// it, the tab chosen. The contents when nothing more fitting is known.
TManualPlace ManualPlaceFor(const QTabWidget* mainEditScreen);

// The link target GitHub and the browser agree on for a heading: lower case, blanks as '-',
// punctuation dropped.
QString HeadingSlug(const QString& heading);

class TManualWindow : public QWidget {
    Q_OBJECT
public:
    explicit TManualWindow(QWidget* parent = nullptr);

    // Shows the page and scrolls to its heading; false when the page is not there (the
    // window then says where it looked).
    bool ShowPlace(const TManualPlace& place);
    QTextBrowser* Browser() const { return FBrowser; }

private:
    QTextBrowser* FBrowser;
    void FollowLink(const QUrl& link);
    bool ScrollToSlug(const QString& slug);
};

// The one manual window of parent (made on first use), shown and raised at place.
TManualWindow* ShowManual(QWidget* parent, const TManualPlace& place);

#pragma once
// Exit handlers of the editor's pages. A page's fields go back into their document when the
// user leaves the page: its tab is left through its tab widget, the keyboard focus moves out
// of it, the program shows another page, or the window closes. A page counts as entered once
// the focus or an edit has been inside it, and each entry runs its exit handler once, so a
// page that was only looked at is not written.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QTabWidget;

class TPageExits : public QObject {
public:
    // An exit handler returns false when it could not store the page (it has told the user).
    using THandler = std::function<bool()>;
    using TShowHandler = std::function<void(QWidget* page)>;

    explicit TPageExits(QWidget* window);

    void Track(QWidget* page, THandler exit);
    // Leaving a tab of tabs runs the exits within it; then onShow gets the tab now shown.
    void WatchTabs(QTabWidget* tabs, TShowHandler onShow);
    // Focus that moves into widget leaves no page: its own handlers do that (the game tree
    // leaves the pages before it shows another one).
    void IgnoreFocusIn(QWidget* widget);

    // Marks every tracked page that holds widget as entered.
    void Enter(QWidget* widget);
    bool Entered(QWidget* page) const;
    // Runs the exits of the entered pages that do not hold keep (of all entered pages without
    // one), innermost first. False when one of them failed.
    bool Leave(QWidget* keep = nullptr);
    // Runs the exits of the entered pages inside container, itself included.
    bool LeaveWithin(QWidget* container);

private:
    struct TPage {
        QPointer<QWidget> Widget;
        THandler Exit;
        bool Entered = false;
    };
    bool RunExits(const std::function<bool(const QWidget&)>& leaving);
    void FocusChanged(QWidget* old, QWidget* now);

    QWidget* Window;
    std::vector<TPage> Pages;
    std::vector<QPointer<QWidget>> Ignored;
};

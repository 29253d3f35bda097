#include "editor/PageExits.h"

#include <QApplication>
#include <QTabWidget>

#include <algorithm>

namespace {

bool Holds(const QWidget& page, const QWidget* widget) {
    return widget && (&page == widget || page.isAncestorOf(widget));
}

int Depth(const QWidget* widget) {
    int depth = 0;
    for (; widget; widget = widget->parentWidget()) ++depth;
    return depth;
}

} // namespace

TPageExits::TPageExits(QWidget* window) : QObject(window), Window(window) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
}

void TPageExits::Track(QWidget* page, THandler exit) {
    Pages.push_back({page, std::move(exit), false});
}

void TPageExits::WatchTabs(QTabWidget* tabs, TShowHandler onShow) {
    auto shown = std::make_shared<QPointer<QWidget>>(tabs->currentWidget());
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs, shown, onShow](int) {
        QWidget* old = *shown;
        *shown = tabs->currentWidget();
        if (old && old != *shown) LeaveWithin(old);
        if (onShow && *shown) onShow(*shown);
    });
}

void TPageExits::IgnoreFocusIn(QWidget* widget) {
    Ignored.push_back(widget);
}

void TPageExits::Enter(QWidget* widget) {
    for (TPage& page : Pages) {
        if (page.Widget && Holds(*page.Widget, widget)) page.Entered = true;
    }
}

bool TPageExits::Entered(QWidget* widget) const {
    for (const TPage& page : Pages) {
        if (page.Widget == widget) return page.Entered;
    }
    return false;
}

bool TPageExits::Leave(QWidget* keep) {
    return RunExits([keep](const QWidget& page) { return !Holds(page, keep); });
}

bool TPageExits::LeaveWithin(QWidget* container) {
    return RunExits([container](const QWidget& page) { return Holds(*container, &page); });
}

bool TPageExits::RunExits(const std::function<bool(const QWidget&)>& leaving) {
    // The flags drop before any handler runs: a handler that leads back here (a tree rebuild
    // that shows another page) must not run the same exit again.
    std::vector<TPage*> left;
    for (TPage& page : Pages) {
        if (page.Entered && page.Widget && leaving(*page.Widget)) {
            page.Entered = false;
            left.push_back(&page);
        }
    }
    std::stable_sort(left.begin(), left.end(), [](const TPage* a, const TPage* b) {
        return Depth(a->Widget) > Depth(b->Widget);
    });
    bool stored = true;
    for (TPage* page : left) stored = page->Exit() && stored;
    return stored;
}

void TPageExits::FocusChanged(QWidget*, QWidget* now) {
    // Focus that goes to another window (a message box, a dialog) or to no window at all has
    // not left the page: the user comes back to it.
    if (!now || now->window() != Window) return;
    for (const QPointer<QWidget>& ignored : Ignored) {
        if (ignored && Holds(*ignored, now)) return;
    }
    Leave(now);
    Enter(now);
}

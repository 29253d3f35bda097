/*
 * A plain-text editor with a line-number margin: the margin is a child widget beside the viewport.
 * The viewport margin widens as the line count's digits grow. Scrolling and edits scroll or
 * repaint the margin, and its painting comes back to PaintNumbers.
 */
#include "editor/ScriptEdit.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>

namespace {

class TLineNumbers : public QWidget {
public:
    explicit TLineNumbers(TScriptEdit* edit) : QWidget(edit), Edit(edit) {}
    QSize sizeHint() const override { return {Edit->NumberWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { Edit->PaintNumbers(event); }

private:
    TScriptEdit* Edit;
};

} // namespace

TScriptEdit::TScriptEdit(QWidget* parent)
    : QPlainTextEdit(parent), FNumbers(new TLineNumbers(this)) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(' '));
    auto margin = [this] { setViewportMargins(NumberWidth(), 0, 0, 0); };
    connect(this, &QPlainTextEdit::blockCountChanged, this, margin);
    // A nonzero dy is a scroll, so the numbers move by the same pixels; otherwise only the changed
    // strip is repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            FNumbers->scroll(0, dy);
        else
            FNumbers->update(0, rect.y(), FNumbers->width(), rect.height());
    });
    // Sets the margin once here, since blockCountChanged only fires on later changes.
    margin();
}

int TScriptEdit::NumberWidth() const {
    int digits = 1;
    // Example: 1234 lines give 4 digits; up to 999 lines the width stays at three digits.
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10) ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void TScriptEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    FNumbers->setGeometry(QRect(area.left(), area.top(), NumberWidth(), area.height()));
}

void TScriptEdit::PaintNumbers(QPaintEvent* event) {
    QPainter painter(FNumbers);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    // The first visible block's top, in viewport coordinates, which the margin shares.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        // Blocks ending above the repaint area are skipped but still advance top.
        if (block.isVisible() && top + height >= event->rect().top())
            painter.drawText(0, top, FNumbers->width() - 4, height, Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        block = block.next();
        top += height;
    }
}

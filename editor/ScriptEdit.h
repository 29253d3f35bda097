#pragma once
// A plain-text editor for scripts: a fixed-width font and the line numbers in a margin, so
// that the line an error names is found at a glance.
#include <QPlainTextEdit>

class TScriptEdit : public QPlainTextEdit {
public:
    explicit TScriptEdit(QWidget* parent = nullptr);
    // The margin's width for the number of lines the text has.
    int NumberWidth() const;
    // Draws the numbers of the lines in view; the margin widget calls it.
    void PaintNumbers(QPaintEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* FNumbers;
};

#pragma once
// Small makers of the form's widgets: named pages and tabs, headers, captioned rows, memos and
// drop-downs, as every page of the main form builds them.
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace formwidgets {

inline QWidget* NamedPage(const char* name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    return page;
}

inline QLabel* Header(const char* text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(19);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet("color: grey");
    return label;
}

template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// A "Caption:" label tied to its field, so that assistive tools name the field by it.
inline void AddRow(QFormLayout* form, const char* caption, QWidget* field) {
    auto* label = new QLabel(caption);
    label->setBuddy(field);
    form->addRow(label, field);
}

inline QPlainTextEdit* Memo(const char* name, const char* accessibleName) {
    auto* memo = Named(new QPlainTextEdit, name);
    memo->setAccessibleName(accessibleName);
    // Tab moves on to the next control, as in every other field.
    memo->setTabChangesFocus(true);
    return memo;
}

inline QComboBox* DropDown(const char* name, const char* placeholder = nullptr) {
    auto* combo = Named(new QComboBox, name);
    if (placeholder) combo->setPlaceholderText(placeholder);
    return combo;
}

// The "Name:" and "Description:" rows that scene, item and event pages begin with.
inline void AddNameRows(QFormLayout* form, QLineEdit*& name, const char* nameObject,
                        QPlainTextEdit*& memo, const char* memoObject,
                        const char* memoAccessibleName) {
    name = Named(new QLineEdit, nameObject);
    AddRow(form, "Name:", name);
    memo = Memo(memoObject, memoAccessibleName);
    AddRow(form, "Description:", memo);
}

// A page of the main edit screen: its header over its page control.
inline QWidget* HeadedPage(const char* name, const char* header, QTabWidget* tabs) {
    QWidget* page = NamedPage(name);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Header(header));
    layout->addWidget(tabs, 1);
    return page;
}

inline QTabWidget* PageControl(const char* name) {
    return Named(new QTabWidget, name);
}

inline QWidget* AddTab(QTabWidget* tabs, const char* name, const char* caption) {
    QWidget* tab = NamedPage(name);
    tabs->addTab(tab, caption);
    return tab;
}

} // namespace formwidgets

// Drives the window as a taker does: controls found by their object names,
// clicked and typed into; the working directory's files set up and read back
// through the shared test support.
#pragma once

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <string>

#include "engine/item_log.h"
#include "engine/results_file.h"
#include "engine/word_list.h"
#include "tests/support/bytes.h"
#include "tests/support/qt_bytes.h"
#include "tests/support/word_file.h"
#include "window/components/label.h"
#include "window/main_window.h"

namespace qvox::testing {

// A control of the window by its layout name; a missing one ends the test run.
template <class W = QWidget>
W* child(const QWidget& form, const char* name) {
    W* w = form.findChild<W*>(QLatin1String(name));
    if (!w) qFatal("no control %s", name);
    return w;
}

inline void writeWordFile(int lines = 120) {
    writeBytes(kWordFilePath, numberedWordFile(lines));
}

inline void createResultsFile() {
    writeBytes(kResultsFilePath, {});
}

inline void createItemLog() {
    writeBytes(kItemLogPath, {});
}

inline void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

inline bool showActive(QWidget& form) {
    form.show();
    QApplication::setActiveWindow(&form);
    return QTest::qWaitForWindowActive(&form);
}

inline std::string shownWord(const window::TForm1& form) {
    return child<window::components::TLabel>(form, "tword")->Caption();
}

inline std::string phaseCaption(const window::TForm1& form) {
    return child<window::components::TLabel>(form, "phase")->Caption();
}

// The level digit of a shown numbered word, or '?' for any other text.
inline char levelOf(const std::string& word) {
    const auto origin = originOf(word);
    return origin ? origin->level : '?';
}

// Shows the window, starts the test and takes the first item.
inline bool startAndShowFirstItem(window::TForm1& form) {
    if (!showActive(form)) return false;
    click(child(form, "idok"));
    click(child(form, "nextwd"));
    return true;
}

// Answers n items, yes where yes(word) says so, by mouse clicks.
inline void answer(window::TForm1& form, int n, const std::function<bool(const std::string&)>& yes) {
    for (int i = 0; i < n; ++i) click(child(form, yes(shownWord(form)) ? "YES" : "NO"));
}

inline bool never(const std::string&) {
    return false;
}

inline bool always(const std::string&) {
    return true;
}

inline QString focusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

}  // namespace qvox::testing

// Shared pieces of the window tests: a fresh working directory per case, a
// word file whose items say where they come from, and a catcher for the
// modal error box.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <string>

namespace qvox::testing {

// Runs the case in a temporary working directory and goes back afterwards.
class WorkDir {
public:
    WorkDir() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~WorkDir() { QDir::setCurrent(previous_); }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QString previous_;
    QTemporaryDir dir_;
};

// One 15-character item: level character, word, blanks.
inline std::string item(char level, const std::string& word) {
    std::string s = level + word;
    s.resize(15, ' ');
    return s;
}

// The word shown for field f (1..6) of line n (1-based) of the standard file:
// field f holds level f for f = 1..5 and level 0 for f = 6, so the word tells
// the level by its second character: "l3n042" is level 3 from line 42.
inline std::string wordOf(int line, int field) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "l%dn%03d", field % 6, line);
    return buf;
}

inline int levelOfWord(const std::string& word) { return word.size() > 1 ? word[1] - '0' : -1; }

// Writes q_vox_res/english10k.txt in the working directory. makeLine(n) gives
// line n (1-based) without its line end; the default is the standard line.
inline void writeWordFile(int lines = 120, const std::function<std::string(int)>& makeLine = {}) {
    QDir().mkpath(QStringLiteral("q_vox_res"));
    std::string text;
    for (int n = 1; n <= lines; ++n) {
        if (makeLine) {
            text += makeLine(n);
        } else {
            for (int f = 1; f <= 6; ++f) text += item(static_cast<char>('0' + f % 6), wordOf(n, f));
        }
        text += "\r\n";
    }
    QFile f(QStringLiteral("q_vox_res/english10k.txt"));
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the word file");
    f.write(text.data(), static_cast<qint64>(text.size()));
}

inline void createResultsFile() {
    QFile f(QStringLiteral("q_vox_dat.txt"));
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot create the results file");
}

inline QByteArray resultsFile() {
    QFile f(QStringLiteral("q_vox_dat.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct BoxSeen {
    int count = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    QString buttonText;
};

// Watches for a modal message box, records it, runs onOpen while it is open
// and presses its OK button holdMs later.
class BoxCatcher : public QObject {
public:
    explicit BoxCatcher(int holdMs = 0, std::function<void()> onOpen = {}, std::function<void()> onClose = {})
        : holdMs_(holdMs), onOpen_(std::move(onOpen)), onClose_(std::move(onClose)) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { check(); });
        poll_.start();
    }

    const BoxSeen& seen() const noexcept { return seen_; }

private:
    void check() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == current_) return;
        current_ = box;
        ++seen_.count;
        seen_.title = box->windowTitle();
        seen_.text = box->text();
        seen_.icon = box->icon();
        seen_.buttonCount = static_cast<int>(box->buttons().size());
        seen_.buttonText = box->buttons().isEmpty() ? QString() : box->buttons().first()->text();
        if (onOpen_) onOpen_();
        QTimer::singleShot(holdMs_, box, [this, box] {
            if (onClose_) onClose_();
            current_ = nullptr;
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
            else box->reject();
        });
    }

    int holdMs_;
    std::function<void()> onOpen_;
    std::function<void()> onClose_;
    QTimer poll_;
    QMessageBox* current_ = nullptr;
    BoxSeen seen_;
};

}  // namespace qvox::testing

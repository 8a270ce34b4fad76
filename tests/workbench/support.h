// Shared pieces of the workbench tests: files written and appended byte for
// byte, and q_vox_results run as a user would run it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include "engine/scoring.h"
#include "tests/support/qt_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/work_dir.h"

namespace qvox::testing {

// The shared scoped working directory, with Qt's paths.
class WorkDir {
public:
    QString path() const { return QString::fromStdString(dir_.path().string()); }
    QString file(const QString& name) const { return QString::fromStdString(dir_.file(name.toStdString())); }

private:
    ScopedWorkDir dir_;
};

// A class with every kind of line a results file may hold: records with ':'
// in the identity and blanks in the label, Windows-1252 text, CR, LF and
// CR LF line ends, a blank line (skipped silently), two lines that are not
// records and one whose stored raw score does not fit its counts.
inline QByteArray classFile() {
    return QByteArray(
        "Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 \r\n"
        "Ben: Berg: 1000: 1000: English 10K 4 4 4 4 4: 0 \r\n"
        "Ren\xE9"
        "e Costa: 4000: 1000: My own list 20 20 20 20 0: 15 \n"
        "\r\n"
        "Dara Dahl: 3000: 2500: English 10K 12 12 12 12 12: 2 \r"
        "this line is not a record\r\n"
        "Ivo Ito: 9999: 0: English 10K 0 0 0 0 0: 0 \r\n"
        "Emil Eriksen: 25\r\n"
        "Ana Abbott: 5000: 5000: English 10K 20 20 20 20 20: 0 \r\n");
}

inline const QByteArray kItemLogHeader = "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n";

// The 120 item-log rows of one test whose yes counts (index = level) are
// counts: position p shows an item of level p % 6, and the first
// counts[level] items of each level are answered yes.
inline QByteArray itemLogRows(const char* time, const char* who, int code, const LevelCounts& counts) {
    QByteArray out;
    LevelCounts left = counts;
    for (int p = 1; p <= 120; ++p) {
        const int level = p % 6;
        const bool yes = left[static_cast<std::size_t>(level)]-- > 0;
        out += QStringLiteral("%1,%2,%3,English 10K,%4,%5,w%4,%6,%7,\r\n")
                   .arg(time, who)
                   .arg(code)
                   .arg(p)
                   .arg((p - 1) / 6 + 1)
                   .arg(level)
                   .arg(yes ? "yes" : "no")
                   .toUtf8();
    }
    return out;
}

}  // namespace qvox::testing

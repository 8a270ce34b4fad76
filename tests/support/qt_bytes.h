// The byte helpers of tests/support/bytes.h with Qt's types, for the window
// and workbench tests: one implementation, so a missing file fails the same
// way everywhere.
#pragma once

#include <QByteArray>
#include <QString>

#include "tests/support/bytes.h"

namespace qvox::testing {

inline QByteArray fileBytes(const QString& path) {
    return QByteArray::fromStdString(readBytes(path.toStdString()));
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    writeBytes(path.toStdString(), bytes.toStdString());
}

inline void appendFile(const QString& path, const QByteArray& bytes) {
    appendBytes(path.toStdString(), bytes.toStdString());
}

}  // namespace qvox::testing

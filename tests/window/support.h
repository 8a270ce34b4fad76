// Kept only for tests/workbench, which still takes its working directory from
// here; the window's own tests use tests/support (ScopedWorkDir). Once the
// workbench tests link qvox_test_support this file goes.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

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

}  // namespace qvox::testing

#include "workbench/workbench.h"

#include <QApplication>
#include <QIcon>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>
#include <cstdlib>

#include "engine/results_file.h"
#include "engine/version.h"
#include "workbench/main_window.h"

namespace qvox::workbench {

int runWorkbench(int argc, char** argv, const std::vector<std::string>& files) {
    // Without a display Qt would abort; say what to do instead.
    const auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return v == nullptr || *v == '\0';
    };
    if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY")) {
        std::fputs(
            "q_vox_results: no display to open the results window on; "
            "the options work without one (q_vox_results --help)\n",
            stderr);
        return 2;
    }
    // The file names are the program's, not Qt's: Qt sees only the program name.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QApplication::setOrganizationName(QStringLiteral("Q_Vox"));
    QApplication::setApplicationName(QStringLiteral("q_vox_results"));
    QApplication::setApplicationVersion(QString::fromLatin1(qvox::kVersion));
    // The installed menu entry and icon share this id, so docks group the
    // window under its entry and show its icon (none shows in a source build).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qvox.QVoxResults"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.qvox.QVoxResults")));

    MainWindow window;
    window.show();
    QStringList paths;
    for (const std::string& f : files) paths << QString::fromLocal8Bit(f.c_str());
    if (paths.isEmpty()) {
        const QString here = QString::fromLatin1(kResultsFilePath);
        if (QFileInfo(here).isFile()) {
            paths << here;
        } else {
            const QString folder = QSettings().value(QStringLiteral("lastFolder")).toString();
            paths = QFileDialog::getOpenFileNames(&window, QObject::tr("Open results files"), folder,
                                                  QObject::tr("Results files (*.txt);;All files (*)"));
        }
    }
    window.openFiles(paths);
    return QApplication::exec();
}

}  // namespace qvox::workbench

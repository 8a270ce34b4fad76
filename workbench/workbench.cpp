/*
 * Starts the Qt application, shows the main window and opens the files named on the command line.
 * With none, it opens the file at kResultsFilePath when it exists, or else asks for files starting
 * in the folder saved under "lastFolder". Returns the event loop's exit code.
 */
#include "workbench/workbench.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "engine/results_file.h"
#include "engine/version.h"
#include "workbench/main_window.h"

namespace qvox::workbench {

int runWorkbench(int argc, char** argv, const std::vector<std::string>& files) {
    // The file names are the program's, not Qt's: Qt sees only the program name.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    // Set before the QSettings() below, which locates its stored values by these names.
    QApplication::setOrganizationName(QStringLiteral("Q_Vox"));
    QApplication::setApplicationName(QStringLiteral("q_vox_results"));
    QApplication::setApplicationVersion(QString::fromLatin1(qvox::kVersion));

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

#include "cli/pdf_output.h"

#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"
#include "cli/inputs.h"

namespace qvox::cli {
namespace {

// Qt's notes about the session (no XDG runtime directory offscreen) are no
// concern of a command-line user; its real warnings still show.
void quietSessionNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int writeDocumentPdf(const std::string& path, const std::function<reports::PagedDocument()>& document) {
    // Drawing needs a GUI application but no display: without a platform
    // chosen by the user (an empty one chooses nothing), the offscreen one
    // serves, so that a server or a cron job can make the PDF.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(quietSessionNotes);
    int argc = 1;
    char name[] = "q_vox_results";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const QString error = reports::writePdf(QString::fromStdString(path), document());
    if (!error.isEmpty()) {
        reportError(path, error.toStdString());
        return kExitOutputFailed;
    }
    return kExitDone;
}

}  // namespace qvox::cli

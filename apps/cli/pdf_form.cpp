#include "cli/pdf_form.h"

#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "reports/page_output.h"
#include "reports/paper_form.h"

namespace qvox::cli {
namespace {

// Qt's notes about the session (no XDG runtime directory offscreen) are no
// concern of a command-line user; its real warnings still show.
void quietSessionNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

int writePdf(const Arguments& args, const std::vector<results::FormItem>& items) {
    // Drawing needs a GUI application but no display: without a platform
    // chosen by the user (an empty one chooses nothing), the offscreen one serves.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(quietSessionNotes);
    int argc = 1;
    char name[] = "q_vox_results";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const QString error =
        reports::writePdf(QString::fromStdString(*args.pdf), reports::paperForm(args.code, items, args.key));
    if (!error.isEmpty()) {
        reportError(*args.pdf, error.toStdString());
        return kExitOutputFailed;
    }
    return kExitDone;
}

}  // namespace

void addPdfForms(Seam& seam) {
    seam.pdfForm = writePdf;
}

}  // namespace qvox::cli

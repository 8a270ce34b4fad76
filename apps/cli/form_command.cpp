#ifdef QVOX_RESULTS_FULL
#include <QGuiApplication>
#include <QString>
#include <cstdlib>

#include "reports/paper_form.h"
#endif
#include <cstdio>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "engine/codepage.h"
#include "engine/errors.h"
#include "results/forms.h"

namespace qvox::cli {
namespace {

#ifdef QVOX_RESULTS_FULL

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
#endif

}  // namespace

int runForm(const Arguments& args, Output& out) {
    std::vector<results::FormItem> items;
    try {
        // Only through the engine's reader, which takes regular files alone
        // and reads a bounded amount: a device, a FIFO or a huge file fails at once.
        items = results::formItems(args.code, args.wordFile);
    } catch (const EngineError& error) {
        reportError(args.wordFile, wordFileProblem(args.wordFile, error));
        return kExitInput;
    }
    // q_vox_results hands --pdf to the full program before reading anything.
#ifdef QVOX_RESULTS_FULL
    if (args.pdf) return writePdf(args, items);
#endif

    std::string text;
    for (const results::FormItem& item : items) {
        text.append(std::to_string(item.position)).push_back(' ');
        text.append(codepage::toUtf8(item.word));
        if (args.key) text.append(" ").append(results::bandName(item.level));
        text.push_back('\n');
    }
    out.append(text);
    out.flush();
    return kExitDone;
}

}  // namespace qvox::cli

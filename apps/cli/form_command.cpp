#include <cstdio>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/seam.h"
#include "engine/codepage.h"
#include "engine/errors.h"
#include "results/forms.h"

namespace qvox::cli {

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
    // A program without PDFs hands --pdf over before reading anything.
    if (args.pdf) {
        if (!currentSeam().pdfForm) {
            reportError(*args.pdf, "this program writes no PDF");
            return kExitOutputFailed;
        }
        return currentSeam().pdfForm(args, items);
    }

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

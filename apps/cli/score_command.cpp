#include "cli/commands.h"
#include "cli/inputs.h"
#include "engine/codepage.h"
#include "engine/errors.h"
#include "results/forms.h"

namespace qvox::cli {

// A failed append is an output that could not be written: exit 1. A word
// file that cannot be read is an input: exit 2. A line appended but not
// printed has its own status, since running the command again would append
// it twice.
int runScore(const Arguments& args, Output& out) {
    std::string record;
    try {
        record = results::scorePaperForm(args.code, codepage::fromUtf8(args.identity), args.answers, args.wordFile,
                                         args.appendTo);
    } catch (const EInOutError& error) {
        reportError(args.appendTo, error.what());
        return kExitOutputFailed;
    } catch (const EngineError& error) {
        reportError(args.wordFile, wordFileProblem(args.wordFile, error));
        return kExitInput;
    }
    try {
        out.append(codepage::toUtf8(record) + '\n');
        out.flush();
    } catch (const OutputError& error) {
        reportError("standard output", std::string(error.what()) + "; the line was appended to " + args.appendTo);
        return kExitAppendedNotPrinted;
    }
    return kExitDone;
}

}  // namespace qvox::cli

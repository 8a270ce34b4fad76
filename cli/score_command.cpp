#include "cli/commands.h"
#include "cli/inputs.h"
#include "engine/codepage.h"
#include "engine/errors.h"
#include "results/forms.h"

namespace qvox::cli {

// A failed append is an output that could not be written: exit 1. A word
// file that cannot be read is an input: exit 2.
int runScore(const Arguments& args, Output& out) {
    std::string record;
    try {
        record = results::scorePaperForm(args.code, codepage::fromUtf8(args.identity), args.answers, args.wordFile,
                                         args.appendTo);
    } catch (const EInOutError& error) {
        reportError(args.appendTo, error.what());
        return kExitOutputFailed;
    } catch (const EngineError& error) {
        reportError(args.wordFile, codepage::toUtf8(error.what()));
        return kExitInput;
    }
    out.append(codepage::toUtf8(record) + '\n');
    out.flush();
    return kExitDone;
}

}  // namespace qvox::cli

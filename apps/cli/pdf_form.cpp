/*
 * Gives the seam a pdfForm that lays out the paper form from code, items and key, and writes it to
 * --pdf.
 */
#include "cli/pdf_form.h"

#include "cli/arguments.h"
#include "cli/pdf_output.h"
#include "reports/paper_form.h"

namespace qvox::cli {

void addPdfForms(Seam& seam) {
    seam.pdfForm = [](const Arguments& args, const std::vector<results::FormItem>& items) {
        return writeDocumentPdf(*args.pdf, [&] { return reports::paperForm(args.code, items, args.key); });
    };
}

}  // namespace qvox::cli

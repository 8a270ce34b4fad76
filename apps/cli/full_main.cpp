// q_vox_results_full: the command line of q_vox_results with what the plain
// program leaves out, a postgresql:// URL as an input (libpq) and the paper
// form and the reports as PDF (Qt Gui). q_vox_results starts it for those commands; it
// reads files just the same.
#include "cli/database_input.h"
#include "cli/pdf_form.h"
#include "cli/pdf_reports.h"
#include "cli/seam.h"

int main(int argc, char** argv) {
    qvox::cli::Seam everything;
    qvox::cli::addDatabaseInput(everything);
    qvox::cli::addPdfForms(everything);
    qvox::cli::addPdfReports(everything);
    return qvox::cli::runCommandLine(argc, argv, everything);
}

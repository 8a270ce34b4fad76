#include "cli/pdf_reports.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/arguments.h"
#include "cli/inputs.h"
#include "cli/pdf_output.h"
#include "engine/taker_key.h"
#include "reports/class_part.h"
#include "reports/class_report.h"
#include "reports/taker_report.h"
#include "results/class_stats.h"

namespace qvox::cli {
namespace {

// The records a report covers, in file order: every attempt, or each name's
// first or latest in its file, as the results window's retakes choice has
// it: names are one taker's when their taker keys are equal.
std::vector<std::uint32_t> chosenRecords(const Arguments& args, const results::RecordStore& store) {
    std::vector<std::uint32_t> chosen;
    if (!args.firstAttempts && !args.latestAttempts) {
        for (std::size_t r = 0; r < store.size(); ++r) chosen.push_back(static_cast<std::uint32_t>(r));
        return chosen;
    }
    std::map<std::pair<std::size_t, std::string>, std::size_t> picked;  // file and key -> the record that stands for them
    for (std::size_t r = 0; r < store.size(); ++r) {
        const auto [at, fresh] = picked.try_emplace({store[r].file, takerKey(store.shownName(r))}, r);
        if (!fresh && args.latestAttempts) at->second = r;
    }
    for (const auto& [name, record] : picked) chosen.push_back(static_cast<std::uint32_t>(record));
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// The name the report gives the class: --title, else the class read from a
// database, else the folders the files lie in.
QString className(const Arguments& args) {
    if (!args.title.empty()) return QString::fromStdString(args.title);
    if (!args.className.empty()) return QString::fromStdString(args.className.substr(args.className.rfind('/') + 1));
    QStringList names;
    for (const std::string& input : args.files) {
        const QString name = isDatabaseInput(input)
                                 ? QString::fromStdString(inputName(input))
                                 : QFileInfo(QFileInfo(QString::fromStdString(input)).absolutePath()).fileName();
        if (!names.contains(name)) names << name;
    }
    return names.join(QStringLiteral(", "));
}

int writeReport(const Arguments& args, const results::RecordStore& store) {
    return writeDocumentPdf(*args.pdf, [&] {
        const std::vector<std::uint32_t> chosen = chosenRecords(args, store);
        results::ClassStats stats;
        stats.setLeaveOutFlagged(args.leaveOutFlagged);
        // The records are chosen already; the report's reliability page takes
        // the same attempts from the item logs.
        stats.setRecordFilter({}, args.firstAttempts    ? results::Attempts::First
                                  : args.latestAttempts ? results::Attempts::Latest
                                                        : results::Attempts::All);
        for (const std::uint32_t r : chosen) stats.add(store, r);
        const QString name = className(args);
        if (args.kind == CommandKind::ClassReport) return reports::classReport(store, stats, chosen, name);
        // Each page says where its record lies: in the class named, else in
        // its file (a database's records always by their class).
        const bool named = !args.title.empty() || !args.className.empty();
        std::vector<reports::ClassPart> parts;
        for (std::size_t f = 0; f < store.files().size(); ++f) {
            const std::string& file = store.files()[f];
            const bool byClass = named || isDatabaseInput(file);
            parts.push_back({byClass ? name : QFileInfo(QString::fromStdString(file)).fileName(), f, &stats});
        }
        return reports::takerReports(store, parts, std::vector<std::size_t>(chosen.begin(), chosen.end()));
    });
}

}  // namespace

void addPdfReports(Seam& seam) {
    seam.pdfReport = writeReport;
}

}  // namespace qvox::cli

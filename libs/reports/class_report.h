// The class report: for each class a summary page (the histogram, the class profile, every
// score's statistics, the flag counts), then the roster. It takes a copy of
// what it shows, so the file may grow while a print dialog is open.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "reports/class_part.h"

#include "reports/page_output.h"
#include "results/class_stats.h"
#include "results/record_store.h"

namespace qvox::reports {

// roster: the records to list, in the order shown in the table.
// The class is named by the folder its results file lies in.
PagedDocument classReport(const results::RecordStore& store, const results::ClassStats& stats, std::span<const std::uint32_t> roster);
// The same with the class named as given (the command line's --title, a
// server's class).
PagedDocument classReport(const results::RecordStore& store, const results::ClassStats& stats,
                          std::span<const std::uint32_t> roster, const QString& className);

// Several classes in one report: a section for each part (its summary page,
// titled with the class's name, and its own takers of the roster), then the
// glossary once.
PagedDocument classReports(const results::RecordStore& store, const std::vector<ClassPart>& parts,
                           std::span<const std::uint32_t> roster);

// The roster lists at most this many takers; a class report is for a class.
inline constexpr std::size_t kMostRosterRows = 5000;

}  // namespace qvox::reports

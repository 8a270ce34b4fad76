// The table as CSV, through the results library's writer, so that a file
// exported here is byte for byte what `q_vox_results --csv` prints for the
// same records.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "results/record_store.h"

namespace qvox::workbench {

// The header and one row per record, in the order given.
std::string csvText(const results::RecordStore& store, const std::vector<std::size_t>& records);

// Writes the CSV to path whole or not at all (a failed write leaves any file
// there as it was). Refuses a path in `readOnly`: the window never writes to
// a file it reads. Returns an empty string, or the reason it failed.
QString writeCsvFile(const QString& path, const std::string& text, const QStringList& readOnly);

// Why a path the window has open is no place for an output.
QString openFileRefusal(const QString& path);

// Whether two paths name the same file (through links and relative parts).
bool sameFile(const QString& a, const QString& b);

// Why path may not be written, when it is one of the files the window reads
// (readOnly); empty when it may.
QString openAsResults(const QString& path, const QStringList& readOnly);

}  // namespace qvox::workbench

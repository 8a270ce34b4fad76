// The order of every record of a store by one column of the class table,
// made for millions of records: each record's key is computed once, columns
// with few values (counts, scores, flags, the files) are sorted by counting,
// and the identity by its first eight case-folded bytes as one integer, the
// next eight only where those tie. Ties keep the records' own order, in
// either direction, as ResultsModel::less has it.
//
//   RecordOrder order = sortedRecords(store, Column::Identity, false, lower, &cancel);
//
// Reads the store only, so it may run on another thread while the store is
// left alone. When cancel becomes true it returns an empty order early.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "workbench/columns.h"
#include "results/huge_pages.h"
#include "results/record_store.h"

namespace qvox::workbench {

using RecordOrder = results::HugeVector<std::uint32_t>;
using CaseFolding = std::array<unsigned char, 256>;

// Case folding of the code page's letters (Qt's lower case, where the code
// page has it), for sorts and the identity filter.
CaseFolding caseFolding();

// attempts, where given, is every record's attempt of its name (the
// Attempt column's values); otherwise that column counts them itself.
RecordOrder sortedRecords(const results::RecordStore& store, Column column, bool ascending, const CaseFolding& lower,
                          const std::atomic<bool>* cancel = nullptr,
                          const std::vector<std::uint16_t>* attempts = nullptr);

}  // namespace qvox::workbench

// Finished tests in the database: each is one row holding the bytes the file
// store would have appended, the result line (with its CR LF) and the item
// log's 120 rows (each with its CR LF, no header), numbered in finish order.
// Reading them back gives the very bytes of q_vox_dat.txt and
// q_vox_items.csv, so the file readers and the export need nothing else.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "database/connection.h"

namespace qvox::database {

struct StoredResult {
    long long finishSeq = 0;  // 1, 2, ... in the order the results were stored
    bool inserted = false;    // false: this token's result was stored before
    std::string resultLine;   // the stored bytes (the earlier ones when !inserted)
};

// Inside a transaction: stores a test's result unless its token has one
// already, which it then returns instead. Finish numbers come from a
// sequence, drawn under a lock all finishes share: they may commit out of
// order and have gaps (a finish that failed), and readers read only up to
// settledFinish, so that one that has read up to n never meets a number
// below n later.
StoredResult storeResult(Connection& tx, const std::string& token, std::chrono::system_clock::time_point finished,
                         const std::string& resultLine, const std::string& itemRows);

// The finish number up to which every result is stored or will never be:
// waits for the finishes under way (not for later ones). Call it outside a
// transaction, before the reads it bounds; their snapshot then holds every
// result up to it.
long long settledFinish(Connection& db);

// Which results to read: every one (0), or one class's (its id; see classNamed),
// up to a settled finish number (-1: the reader settles it first, so it must
// not be inside a transaction).
struct ResultScope {
    long long classId = 0;
    long long upTo = -1;
};

// The bytes of the results file, in finish order, in chunks (one a result).
void readResultBytes(Connection& db, const std::function<void(std::string_view)>& onChunk, ResultScope scope = {});

// The bytes of the item log: the header line and the rows of every result in
// finish order; nothing at all when there is no result, as an item log that
// no test has written to yet.
void readItemLogBytes(Connection& db, const std::function<void(std::string_view)>& onChunk, ResultScope scope = {});

// A long read in short steps, none of which holds a transaction open while
// its reader is slow (a download): the result lines (or the item-log rows,
// without the header) of the scope's class numbered after `after` up to
// `upTo`, in finish order, at most `limit` of them, one chunk a result.
// Returns the last number delivered, or `after` when there was none. Steps
// up to one upTo taken from settledFinish() give exactly what one read at
// that moment would have.
long long readResultPage(Connection& db, ResultScope scope, bool itemRows, long long after, long long upTo,
                         long long limit, const std::function<void(std::string_view)>& onChunk);

// The class a teacher made by that name: "NAME", or "TEACHER/NAME" when
// several teachers have one of that name. Throws DatabaseError (not
// unavailable) when there is none, or more than one.
ResultScope classNamed(Connection& db, const std::string& name);

// The results stored after finish number `after`, in order, at most `limit`,
// up to the settled number (outside a transaction): what a live view has not
// seen yet. Returns the number read up to, where the next call goes on: the
// last one delivered when `limit` were, else the settled one.
long long readResultsAfter(Connection& db, long long after, long long limit,
                           const std::function<void(std::string_view resultLine)>& onResult);

// The same, with each result's item-log rows (each with its CR LF, no
// header), which give the record its finish time and form.
long long readResultsAfter(Connection& db, long long after, long long limit,
                           const std::function<void(std::string_view resultLine, std::string_view itemRows)>& onResult);

// The item log's header line, with its CR LF: what goes before the rows.
std::string_view itemLogHeaderLine();

// Writes q_vox_dat.txt and q_vox_items.csv into dir from one snapshot of the
// database. Each file is written to a temporary name, synced and renamed into
// place, so a failure leaves no half file. Existing files are replaced only
// when `replace`, else it throws before writing anything. Throws
// DatabaseError or std::system_error.
struct ExportCounts {
    long long results = 0;
};
// With a class's name, only that class's results (see classNamed).
ExportCounts exportResults(const std::string& url, const std::filesystem::path& dir, bool replace,
                           const std::string& className = {});

}  // namespace qvox::database

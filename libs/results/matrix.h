// The answers of item logs as one wide table, the shape R, SPSS and jamovi
// take for item analysis: one row per test, one column per position.
//
//   identity,code,finished_utc,word_list,p1,p2,...,p120,test_id
//   Ana,17,2026-12-17T09:15:02Z,English 10K,1,0,1,...,1,9f2c04d1e6a7b380
//
// The identity is the name as the log keeps it (as typed in logs with test
// ids); test_id is empty for tests of logs of the first form.
// A cell is 1 for a right answer (yes to a real word, no to a pseudo-word),
// 0 for a wrong one, empty where the position was not answered. Rows come in
// the order of the tests' first rows in the logs. UTF-8 RFC 4180 with the
// formula guard, rows ending in CR LF, like every CSV the tools write.
#pragma once

#include <string>

#include "results/test_match.h"

namespace qvox::results {

void appendMatrixHeader(std::string& out);
void appendMatrixRow(std::string& out, const LoggedTest& test);

}  // namespace qvox::results

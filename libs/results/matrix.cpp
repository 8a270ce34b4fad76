/*
 * Builds the wide item table as text: appendMatrixHeader writes the header line once, then
 * appendMatrixRow writes one LoggedTest per line, and each line ends in CR LF.
 */
#include "results/matrix.h"

#include "engine/csv.h"

namespace qvox::results {

void appendMatrixHeader(std::string& out) {
    out.append("identity,code,finished_utc,word_list");
    for (int position = 1; position <= kTestPositions; ++position) out.append(",p").append(std::to_string(position));
    out.append(",test_id\r\n");
}

void appendMatrixRow(std::string& out, const LoggedTest& test) {
    // The reader hands back the guarded text; appendField guards it again.
    csv::appendField(out, test.name());
    out.push_back(',');
    out.append(std::to_string(test.code)).push_back(',');
    csv::appendField(out, test.finishedUtc);
    out.push_back(',');
    csv::appendField(out, test.wordList);
    for (const std::int8_t cell : test.correct) {
        out.push_back(',');
        // A negative cell leaves the field empty, meaning the position was not answered; 0 and 1
        // become the digits '0' and '1'.
        if (cell >= 0) out.push_back(static_cast<char>('0' + cell));
    }
    out.push_back(',');
    csv::appendField(out, test.testId);
    out.append("\r\n");
}

}  // namespace qvox::results

// What each score means, in words a teacher reads: the one text behind
// Help › Scores, the class report's glossary and the manual page.
#pragma once

#include <string>
#include <vector>

namespace qvox::results {

struct ScoreExplanation {
    std::string name;       // as the table's header shows it
    std::string csvName;    // the --csv column
    std::string meaning;    // in plain words
    std::string formula;
    std::string undefined;  // when it has no value; empty when always defined
    std::string source;     // full citation
};

const std::vector<ScoreExplanation>& scoreGlossary();

// The glossary as plain text, one paragraph per score, lines at most width
// characters long.
std::string glossaryText(std::size_t width = 78);

}  // namespace qvox::results

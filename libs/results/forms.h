// Test forms computed by the engine itself: the same code and word file give
// the items in the order the test shows them, and a paper form's answers give
// the very line the test would have appended.
//
//   std::vector<FormItem> items = formItems(9999, "q_vox_res/english10k.txt");
//   items[0].position == 1; bandName(items[0].level) == "7k" (say)
//
//   std::string record = scorePaperForm(17, "Ana", answers, wordFile, "q_vox_dat.txt");
//
// Both drive a TestRun from start to finish; formItems writes nothing
// anywhere, scorePaperForm appends only to the results file it is given.
// Engine failures pass out as the engine's exceptions (EFOpenError when the
// word file cannot be read, EInOutError when the append fails, EConvertError
// for a yes to an item without a level digit).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvox::results {

struct FormItem {
    int position = 0;   // 1..120
    std::string word;   // as shown, Windows-1252 bytes
    std::string level;  // the item's level text: "0".."5" on a sound word file
};

std::vector<FormItem> formItems(std::int32_t code, const std::string& wordFile);

// "6k".."10k" for the levels "1".."5", "pseudo" for "0", "-" for anything
// else (an item of a damaged word file, which counts nothing).
std::string_view bandName(std::string_view level);

// identity: bytes (Windows-1252), its control characters made blanks as the
// test makes them; answers: 120 of 'y'/'n' in form order. Returns the record
// appended (without its line end). The results file must exist: an absent
// one (or a directory) throws EInOutError with code 2 ("File not found").
std::string scorePaperForm(std::int32_t code, const std::string& identity, std::string_view answers,
                           const std::string& wordFile, const std::string& resultsFile);

}  // namespace qvox::results

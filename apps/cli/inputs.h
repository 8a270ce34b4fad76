// The input files of a command: each is read in turn; one that cannot be
// read is reported as "q_vox_results: FILE: reason" and the others are still
// read, so that one missing file does not hide a whole class.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "results/item_log.h"
#include "results/results_reader.h"
#include "results/test_match.h"

namespace qvox::cli {

// Calls read(path) for every path; read throws results::InputError for a
// file it cannot read. Returns false if any file could not be read. A file
// that is also the standard output (--csv a.txt >> a.txt) is refused, since
// reading it would never end and would write to a file being read. A file
// named again (the same device and inode) is read only the first time; the
// later name is reported, and does not change the result.
bool readEachInput(const std::vector<std::string>& paths, const std::function<void(const std::string&)>& read);

// Whether an input is a postgresql:// (or postgres://) URL rather than a
// file name. A program reads one through its seam (cli/seam.h); one without
// it hands the command over before reading anything.
bool isDatabaseInput(const std::string& input);

// An input is a file name or a postgresql:// URL; a URL reads the results
// stored there through the seam, as the bytes of the files a file store
// would have written (result lines and item rows in finish order). Both
// throw InputError.
void readResultsInput(const std::string& input, results::ResultsReader& reader);
void readItemLogInput(const std::string& input, results::ItemLogReader& reader);

// The tests a results input's records are matched to: the item log beside
// a results file, or a database's own item rows. A log that cannot be read
// is reported, with what follows from that (leftOut), and gives no tests:
// the records are still read.
results::LoggedTests loggedTestsOf(const std::string& input, const std::string& leftOut);

// Reads only the class of that name (NAME or TEACHER/NAME) from every
// postgresql:// input from now on; empty: all results.
void selectClass(const std::string& name);
const std::string& selectedClassName();

// How an input is named in output and messages: a URL without its password.
std::string inputName(const std::string& input);
// The engine's message for a word file it refused, in UTF-8, with the
// system's reason where a look at the name (which never blocks) finds one.
std::string wordFileProblem(const std::string& path, const std::exception& error);

// "FILE:LINE: reason" on standard error.
void reportLineProblem(const std::string& path, long long line, const std::string& reason);

// "q_vox_results: SUBJECT: reason" on standard error.
void reportError(const std::string& subject, const std::string& reason);

}  // namespace qvox::cli

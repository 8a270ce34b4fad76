// What a program adds to the command line's plain files: the input seam.
// The command line itself (the library qvox_cli) reads results files and
// item logs; a program that can read a postgresql:// input or paint a PDF
// says so here. q_vox_results gives none of these, so that it starts in a few
// milliseconds without Qt or libpq, and hands a command that needs one to
// its helper, which gives both.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "results/forms.h"
#include "results/item_log.h"
#include "results/record_store.h"
#include "results/results_reader.h"

namespace qvox::cli {

struct Arguments;

struct Seam {
    // The results stored at a postgresql:// URL, as the bytes of the files a
    // file store would have written (result lines and item rows in finish
    // order); both throw results::InputError, named without the password.
    std::function<void(const std::string& url, results::ResultsReader& reader)> databaseResults;
    std::function<void(const std::string& url, results::ItemLogReader& reader)> databaseItemLog;
    // The URL as output and messages name it: without its password.
    std::function<std::string(const std::string& url)> databaseName;
    // --export: the database's results written out as the two files;
    // returns the exit status.
    std::function<int(const Arguments& args)> databaseExport;
    // A paper form painted as PDF at args.pdf; returns the exit status.
    std::function<int(const Arguments& args, const std::vector<results::FormItem>& items)> pdfForm;
    // The class report or the taker reports of store's records as PDF at
    // args.pdf; returns the exit status.
    std::function<int(const Arguments& args, const results::RecordStore& store)> pdfReport;
    // Runs a command this program cannot in one that can: replaces the
    // process, arguments, streams and exit status as they are; returns the
    // exit status only when that fails.
    std::function<int(char** argv)> handOver;
};

// The whole command line: with only file names (or nothing) the results
// window, otherwise the command, through seam. Returns the exit status.
int runCommandLine(int argc, char** argv, const Seam& seam);

// The folder of this program, with its final '/'; empty if unknown.
std::string programFolder();

// The seam the commands run with (runCommandLine sets it).
const Seam& currentSeam();

}  // namespace qvox::cli

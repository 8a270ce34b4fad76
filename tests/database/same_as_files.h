// q_vox_results on a database URL against the same program on the files of
// folder: --csv equal but for the file column, which names the URL;
// --summary and --items equal throughout.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace qvox::testing {

inline void expectUrlReadsAsFiles(const std::string& url, const std::string& folder) {
    const ProgramRun fromUrl = runResults({"--csv", url});
    const ProgramRun fromFiles = runResults({"--csv", "q_vox_dat.txt"}, folder);
    ASSERT_EQ(fromUrl.status, 0) << fromUrl.err;
    std::string expected = fromFiles.out;
    for (std::size_t at; (at = expected.find("\nq_vox_dat.txt,")) != std::string::npos;)
        expected.replace(at + 1, 13, url);  // the URLs here hold no password
    EXPECT_EQ(fromUrl.out, expected);

    for (const char* option : {"--summary", "--items"}) {
        const char* file = std::string(option) == "--items" ? "q_vox_items.csv" : "q_vox_dat.txt";
        const ProgramRun a = runResults({option, url});
        const ProgramRun b = runResults({option, file}, folder);
        EXPECT_EQ(a.status, 0) << option << a.err;
        EXPECT_EQ(a.out, b.out) << option;
        EXPECT_EQ(a.err, b.err) << option;
    }
}

}  // namespace qvox::testing

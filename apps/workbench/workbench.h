// The window of q_vox_results, started with no option: q_vox_results [FILE...].
#pragma once

#include <string>
#include <vector>

namespace qvox::workbench {

// Runs the window over the files; with none, opens q_vox_dat.txt of the
// working folder if there is one, else asks for a file. Returns the exit status.
int runWorkbench(int argc, char** argv, const std::vector<std::string>& files);

}  // namespace qvox::workbench

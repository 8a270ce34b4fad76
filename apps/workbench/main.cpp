// q_vox_workbench: the results window. q_vox_results starts it when given no
// option, with its own arguments, so both names open the same window.
#include <algorithm>
#include <string>
#include <vector>

#include "workbench/workbench.h"

int main(int argc, char** argv) {
    const std::vector<std::string> files(argv + std::min(argc, 1), argv + argc);
    return qvox::workbench::runWorkbench(argc, argv, files);
}

#include "engine/results_file.h"

namespace qvox {

bool appendResultLine(const std::string& path, const std::string& record, std::chrono::milliseconds lockWait) {
    std::string line;
    line.reserve(record.size() + 2);
    line.append(record).append("\r\n");
    return appendToExistingFile(path, line, {}, lockWait);
}

}  // namespace qvox

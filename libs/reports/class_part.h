// One class among several open at once: each results file is a class, shown
// under the name the class table's Class column gives it.
#pragma once

#include <QString>
#include <cstddef>

#include "results/class_stats.h"

namespace qvox::reports {

struct ClassPart {
    QString name;
    std::size_t file = 0;  // the store's index of its file
    const results::ClassStats* stats = nullptr;
};

}  // namespace qvox::reports

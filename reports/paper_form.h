// The paper form of a test, as a PDF: a teacher without a computer lab prints
// it and gives the same test on paper. Page 1 has blanks for name and date,
// the form's code, and the 120 items numbered in the order the test shows
// them, each with a yes box and a no box. With the key, a second page lists
// every item's band and how to enter the answers for scoring.
//
//   QString error = reports::writePaperForm("form17.pdf", 17, results::formItems(17, wordFile), true);
//
// Needs a QGuiApplication (any platform, offscreen included). Returns an
// empty text on success, or why the file could not be written; the file is
// written whole or not at all.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "results/forms.h"

namespace qvox::reports {

QString writePaperForm(const QString& path, std::int32_t code, const std::vector<results::FormItem>& items,
                       bool withKey);

}  // namespace qvox::reports

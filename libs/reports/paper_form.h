// The paper form of a test, as pages for the PDF or a printer: a teacher
// without a computer lab prints it and gives the same test on paper. Page 1 has blanks for name and date,
// the form's code, and the 120 items numbered in the order the test shows
// them, each with a yes box and a no box. With the key, a second page lists
// every item's band and how to enter the answers for scoring.
//
//   QString error = writePdf("form17.pdf", reports::paperForm(17, results::formItems(17, wordFile), true));
//
// Drawing needs a QGuiApplication (any platform, offscreen included).
#pragma once

#include <cstdint>
#include <vector>

#include "reports/page_output.h"
#include "results/forms.h"

namespace qvox::reports {

PagedDocument paperForm(std::int32_t code, const std::vector<results::FormItem>& items, bool withKey);

}  // namespace qvox::reports

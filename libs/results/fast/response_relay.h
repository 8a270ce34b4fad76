// Item rows read on one thread and counted on another: reading and parsing a
// large item log takes about as long as folding its takers, so the two run
// side by side.
//
//   relayResponses(
//       [&](const ResponseHandler& push) { ... read the logs, push each row ... },   // a thread of its own
//       [&](const ItemResponse& r) { tally.add(r); });                               // this thread, in order
//
// The rows go over a few thousand at a time, their texts copied once into
// the batch (and those a test repeats, its time, name and word list, only
// when they change). Memory stays bounded: the reading waits while four
// batches are waiting to be counted (runOrderedBlocks,
// results/fast/ordered_blocks.h). An exception on either side stops both
// and comes out of relayResponses once the reading thread is done; one of
// the reading comes after every row pushed before it was counted.
#pragma once

#include <functional>

#include "results/item_log.h"

namespace qvox::results::fast {

void relayResponses(const std::function<void(const ResponseHandler& push)>& read, const ResponseHandler& consume);

}  // namespace qvox::results::fast

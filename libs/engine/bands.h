// The word file's levels and the names every reader, table and report gives
// them, and the label of the word list the test offers.
#pragma once

#include <array>
#include <string_view>

#include "engine/scoring.h"

namespace qvox {

// Levels 0..kLevels-1: 0 the pseudo-words, 1..5 the frequency bands 6k..10k.
inline constexpr std::array<std::string_view, kLevels> kBandNames = {"pseudo", "6k", "7k", "8k", "9k", "10k"};

// The label of the word list the test offers: its chooser shows it, and
// every record and item log row carries it.
inline constexpr std::string_view kWordListLabel = "English 10K";

}  // namespace qvox

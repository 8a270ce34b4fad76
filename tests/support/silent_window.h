// A run with no window to show it, taken by the worked example's taker.
#pragma once

#include <string>
#include <utility>

#include "engine/silent_observer.h"

namespace qvox::testing {

class SilentWindow : public SilentObserver {
public:
    explicit SilentWindow(std::string identity = "Orla Fenwickham") : SilentObserver(std::move(identity)) {}
};

}  // namespace qvox::testing

// A run with no window to show it: hears every event, keeps none, and gives
// the identity it was made with.
#pragma once

#include <string>
#include <utility>

#include "engine/test_run.h"

namespace qvox::testing {

class SilentWindow : public RunObserver {
public:
    explicit SilentWindow(std::string identity = "Orla Fenwickham") : identity_(std::move(identity)) {}
    void gaugesRefreshed(const LevelValues&) override {}
    void answersOpened() override {}
    void shownWordChanged(const std::string&, bool) override {}
    void finishStarting() override {}
    void rawScoreShown(const std::string&) override {}
    void adjustedScoreShown(const std::string&) override {}
    std::string identity() override { return identity_; }

private:
    std::string identity_;
};

}  // namespace qvox::testing

// A run that nobody watches: the paper form, the form listing and the tests
// drive the engine with no window. It hears every event, keeps none, and
// gives the identity it was made with.
#pragma once

#include <string>
#include <utility>

#include "engine/test_run.h"

namespace qvox {

class SilentObserver : public RunObserver {
public:
    explicit SilentObserver(std::string identity = {}, std::string typedIdentity = {})
        : identity_(std::move(identity)), typedIdentity_(std::move(typedIdentity)) {}
    void gaugesRefreshed(const LevelValues&) override {}
    void answersOpened() override {}
    void shownWordChanged(const std::string&, bool) override {}
    void finishStarting() override {}
    void rawScoreShown(const std::string&) override {}
    void adjustedScoreShown(const std::string&) override {}
    std::string identity() override { return identity_; }
    std::string typedIdentity() override { return typedIdentity_; }

private:
    std::string identity_;
    std::string typedIdentity_;
};

}  // namespace qvox

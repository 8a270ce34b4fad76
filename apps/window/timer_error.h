// The one failure the window raises itself: its closing animation's timer
// could not be started. The run stops its finish there, before any score.
#pragma once

#include "engine/errors.h"

namespace qvox::window {

class EOutOfResources : public EngineError {
public:
    using EngineError::EngineError;
};

}  // namespace qvox::window

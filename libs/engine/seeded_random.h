// The program's one pseudo-random generator: a 32-bit linear congruential
// generator. Its exact sequence fixes every test form, so nothing else may
// stand in for it.
#pragma once

#include <cstdint>

namespace qvox {

class SeededRandom {
public:
    // The state takes the 32-bit pattern of the value; nothing is drawn.
    void seed(std::int32_t value) noexcept { state_ = static_cast<std::uint32_t>(value); }

    // Advances the state one step and scales the new state onto 0 .. bound-1.
    std::uint32_t draw(std::uint32_t bound) noexcept {
        state_ = state_ * 134775813u + 1u;
        return static_cast<std::uint32_t>((std::uint64_t{state_} * bound) >> 32);
    }

    std::uint32_t state() const noexcept { return state_; }

private:
    std::uint32_t state_ = 0;
};

}  // namespace qvox

// How often each whole number occurs, for values that are small as a rule:
// a flat array for 0..denseSize-1 and an ordered map for anything else (a
// hand-edited score, say). Adding is an increment, not a tree insert, which
// is what lets a summary keep pace with reading a million records.
//
//   FlatCounts raw(5001);
//   raw.add(2550);
//   raw.forEach([](std::int64_t value, std::int64_t times) { ... });  // ascending
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace qvox::results {

class FlatCounts {
public:
    explicit FlatCounts(std::size_t denseSize) : dense_(denseSize, 0) {}

    void add(std::int64_t value, std::int64_t times = 1) {
        if (value >= 0 && static_cast<std::uint64_t>(value) < dense_.size()) dense_[static_cast<std::size_t>(value)] += times;
        else sparse_[value] += times;
    }

    // Adds every count of other, as if its values had been added here.
    void merge(const FlatCounts& other) {
        if (other.dense_.size() > dense_.size()) dense_.resize(other.dense_.size(), 0);
        for (std::size_t value = 0; value < other.dense_.size(); ++value) dense_[value] += other.dense_[value];
        for (const auto& [value, times] : other.sparse_) add(value, times);
    }

    // Calls f(value, times) for every value added, in ascending order.
    template <class F>
    void forEach(F&& f) const {
        auto sparse = sparse_.begin();
        for (; sparse != sparse_.end() && sparse->first < 0; ++sparse) f(sparse->first, sparse->second);
        for (std::size_t value = 0; value < dense_.size(); ++value)
            if (dense_[value] != 0) f(static_cast<std::int64_t>(value), dense_[value]);
        for (; sparse != sparse_.end(); ++sparse) f(sparse->first, sparse->second);
    }

private:
    std::vector<std::int64_t> dense_;
    std::map<std::int64_t, std::int64_t> sparse_;
};

}  // namespace qvox::results

// Writes a results file of N records as many copies of the test would have
// written it: realistic identities (some with Windows-1252 letters, a few
// with ": " inside), counts that follow each taker's level, CR LF ends.
//   make_results N OUT
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/scoring.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_results N OUT\n");
        return 2;
    }
    const long count = std::atol(argv[1]);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const char* given[] = {"Orla", "Ben", "Mia", "Jonas", "Sofia", "Liam", "Chlo\xE9", "Ana", "Mateo", "Zo\xEB",
                           "Noah", "Emma", "Lukas", "Ines", "Hugo", "Maja", "Kenji", "Priya", "Omar", "Lea"};
    const char* family[] = {"Fenwickham", "M\xFCller", "Garc\xED" "a", "Smith", "Nowak", "Rossi", "Dubois", "Jensen",
                            "Kowalski", "Ivanova", "Silva", "Tanaka", "Br\xF8nd", "Okafor", "Nguyen", "Schmidt"};
    std::mt19937 random(20261217);
    std::string buffer;
    for (long n = 0; n < count; ++n) {
        std::string identity = std::string(given[random() % 20]) + " " + family[random() % 16];
        if (random() % 50 == 0) identity = "Class 4b: " + identity;
        if (random() % 10 == 0) identity += " " + std::to_string(random() % 100);
        // A taker's ability sets the chance of yes to each band, harder bands less.
        const double ability = std::uniform_real_distribution<double>(0.2, 1.0)(random);
        qvox::LevelCounts counts{};
        for (int level = 1; level <= 5; ++level) {
            const double p = std::clamp(ability - 0.1 * (level - 1), 0.02, 0.98);
            counts[level] = std::binomial_distribution<int>(20, p)(random);
        }
        counts[0] = std::binomial_distribution<int>(20, 0.08 + 0.2 * (1 - ability))(random);
        buffer += qvox::recordForCounts(identity, "English 10K", counts);
        buffer += "\r\n";
        if (buffer.size() > (1 << 20)) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    }
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}

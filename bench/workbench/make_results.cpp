// Writes a results file of N records as the test writes them (through the
// engine's own record builder), for the benchmarks and the screenshots:
//   make_results OUT N [SEED] [--damaged]
// Takers differ in level: each has an ability that makes the rarer bands
// harder, and some over-claim (yes to pseudo-words). --damaged adds a few
// lines that are not records, as a crash or a hand edit leaves them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/codepage.h"
#include "engine/scoring.h"

namespace {

const char* const kFirst[] = {"Ana",   "Ben",  "Chloé", "Dara",  "Emil",  "Fatima", "Gustav", "Hana",
                              "Ivo",   "Jonas", "Kiri", "Lena",  "Mateo", "Nadia",  "Oskar",  "Priya",
                              "Quinn", "Rosa", "Sven",  "Tomás", "Uma",   "Vera",   "Wen",    "Yusuf"};
const char* const kLast[] = {"Abbott", "Berg",  "Costa", "Dahl",   "Eriksen", "Fischer", "García", "Holm",
                             "Ito",    "Jansen", "Kowalski", "Lund", "Moreau", "Novak", "Okafor", "Petrov"};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_results OUT N [SEED] [--damaged]\n");
        return 2;
    }
    const long long n = std::atoll(argv[2]);
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u;
    const bool damaged = argc > 4 && std::string(argv[4]) == "--damaged";
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::mt19937 rng(seed);
    std::normal_distribution<double> ability(0.55, 0.18);
    std::uniform_real_distribution<double> unit(0, 1);
    std::string buffer;
    for (long long i = 0; i < n; ++i) {
        std::string identity = std::string(kFirst[rng() % std::size(kFirst)]) + " " + kLast[rng() % std::size(kLast)];
        if (n > 100) identity += " " + std::to_string(i + 1);
        // The engine keeps Windows-1252 bytes.
        identity = qvox::codepage::fromUtf8(identity);
        const double a = std::clamp(ability(rng), 0.02, 0.98);
        const double claim = unit(rng) < 0.15 ? 0.25 + 0.3 * unit(rng) : 0.06 * unit(rng);
        qvox::LevelCounts counts{};
        for (int level = 1; level <= 5; ++level) {
            const double p = std::clamp(a + 0.25 - 0.1 * level + claim * 0.3, 0.0, 1.0);
            counts[level] = std::binomial_distribution<int>(20, p)(rng);
        }
        counts[0] = std::binomial_distribution<int>(20, claim)(rng);
        buffer += qvox::recordForCounts(identity, "English 10K", counts);
        buffer += "\r\n";
        if (damaged && i % 10 == 4) buffer += i % 20 == 4 ? "Lena Dahl: 2550: 18" : "== edited by hand ==";
        if (damaged && i % 10 == 4) buffer += "\r\n";
        if (buffer.size() > (1 << 20)) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    }
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}

// Writes a results file of N records as the test writes them (through the
// engine's own record builder), for the benchmarks and the screenshots:
//   make_class OUT N [SEED] [--damaged] [--retakes] [--items LOG WORD_FILE]
// Takers differ in level: each has an ability that makes the rarer bands
// harder, and some over-claim (yes to pseudo-words). --damaged adds a few
// lines that are not records, as a crash or a hand edit leaves them.
// --retakes makes every tenth taker one who took the test before (the same
// name again, in another letter case).
// --items also writes an item log of every answer, on forms of a few codes
// computed from the word file, and counts the records from those answers.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/codepage.h"
#include "engine/scoring.h"
#include "results/forms.h"

namespace {

const char* const kFirst[] = {"Ana",   "Ben",   "Chloé", "Dara",  "Emil",  "Fatima", "Gustav", "Hana",
                              "Ivo",   "Jonas", "Kiri",  "Lena",  "Mateo", "Nadia",  "Oskar",  "Priya",
                              "Quinn", "Rosa",  "Sven",  "Tomás", "Uma",   "Vera",   "Wen",    "Yusuf"};
const char* const kLast[] = {"Abbott", "Berg",   "Costa",    "Dahl", "Eriksen", "Fischer", "García", "Holm",
                             "Ito",    "Jansen", "Kowalski", "Lund", "Moreau",  "Novak",   "Okafor", "Petrov"};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_class OUT N [SEED] [--damaged] [--retakes] [--items LOG WORD_FILE]\n");
        return 2;
    }
    const long long n = std::atoll(argv[2]);
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u;
    bool damaged = false, retakes = false;
    std::string itemLog, wordFile;
    for (int a = 4; a < argc; ++a) {
        if (std::string(argv[a]) == "--damaged") damaged = true;
        if (std::string(argv[a]) == "--retakes") retakes = true;
        if (std::string(argv[a]) == "--items" && a + 2 < argc) {
            itemLog = argv[a + 1];
            wordFile = argv[a + 2];
            a += 2;
        }
    }
    // Three forms, as a teacher hands out three codes.
    const std::int32_t codes[] = {17, 4711, 9999};
    std::vector<std::vector<qvox::results::FormItem>> forms;
    std::FILE* log = nullptr;
    if (!itemLog.empty()) {
        for (const std::int32_t code : codes) forms.push_back(qvox::results::formItems(code, wordFile));
        log = std::fopen(itemLog.c_str(), "wb");
        if (!log) {
            std::perror(itemLog.c_str());
            return 1;
        }
        std::fputs("finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n", log);
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::mt19937 rng(seed);
    std::normal_distribution<double> ability(0.55, 0.18);
    std::uniform_real_distribution<double> unit(0, 1);
    std::string buffer;
    std::vector<std::string> recent(10);
    for (long long i = 0; i < n; ++i) {
        std::string identity = std::string(kFirst[rng() % std::size(kFirst)]) + " " + kLast[rng() % std::size(kLast)];
        if (n > 100) identity.append(" ").append(std::to_string(i + 1));
        if (retakes && i % 10 == 9) {
            // The taker of a few records back, typed in capitals this time.
            identity = recent[static_cast<std::size_t>(i - 6) % recent.size()];
            for (char& c : identity) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        recent[static_cast<std::size_t>(i) % recent.size()] = identity;
        // The engine keeps Windows-1252 bytes.
        identity = qvox::codepage::fromUtf8(identity);
        const double a = std::clamp(ability(rng), 0.02, 0.98);
        const double claim = unit(rng) < 0.15 ? 0.25 + 0.3 * unit(rng) : 0.06 * unit(rng);
        auto yesChance = [&](int level) {
            return level == 0 ? claim : std::clamp(a + 0.25 - 0.1 * level + claim * 0.3, 0.0, 1.0);
        };
        qvox::LevelCounts counts{};
        if (log) {
            const std::size_t f = rng() % forms.size();
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "2026-03-02T%02lld:%02lld:%02lldZ", 9 + i / 3600 % 10, i / 60 % 60,
                          i % 60);
            std::string rows;
            for (const auto& item : forms[f]) {
                const int level = item.level.size() == 1 ? item.level[0] - '0' : -1;
                const bool yes = level >= 0 && unit(rng) < yesChance(level);
                if (yes) ++counts[static_cast<std::size_t>(level)];
                const int rt = static_cast<int>(600 + 250 * level + 400 * unit(rng) + (yes ? 0 : 150));
                rows += std::string(stamp) + "," + qvox::codepage::toUtf8(identity) + "," + std::to_string(codes[f]) +
                        ",English 10K," + std::to_string(item.position) + "," +
                        std::to_string((item.position - 1) / 6 + 1) + "," + qvox::codepage::toUtf8(item.word) + "," +
                        std::string(qvox::results::bandName(item.level)) + "," + (yes ? "yes" : "no") + "," +
                        std::to_string(rt) + "\r\n";
            }
            std::fputs(rows.c_str(), log);
        } else {
            for (int level = 0; level <= 5; ++level)
                counts[static_cast<std::size_t>(level)] = std::binomial_distribution<int>(20, yesChance(level))(rng);
        }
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
    if (log && std::fclose(log) != 0) return 1;
    return std::fclose(out) == 0 ? 0 : 1;
}

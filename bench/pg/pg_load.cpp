// Simulated takers against q_vox_server, side by side in one run: the file
// store with one process, PostgreSQL with one process, PostgreSQL with two,
// and PostgreSQL with two of which one is killed (SIGKILL) halfway.
//
//   pg_load SERVER_PROGRAM WORD_FILE [TAKERS] [CONCURRENT] [THINK_MS]
//
// Each taker starts a test and answers its 20 sets; CONCURRENT takers are
// under way at once, each waiting THINK_MS between sets. Requests go to the
// processes in turn, as a load balancer would send them; a request that gets
// no answer or 503 is sent again to the next process (at most 100 tries, 50 ms
// apart), as the page retries. Afterwards every stored record is checked
// against the engine's own bytes for that taker: none lost, none twice, none
// different. Every loop is bounded: a scenario stops at its deadline.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "database/connection.h"
#include "database/results_table.h"
#include "engine/test_run.h"
#include "tests/support/bytes.h"
#include "tests/support/pg_cluster.h"
#include "tests/server/server_process.h"
#include "tests/support/silent_window.h"
#include "tests/support/work_dir.h"

namespace {

using namespace qvox;
using namespace qvox::testing;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kScenarioDeadline = std::chrono::minutes(10);

std::string program, wordFile;

// One request; no answer at all (a killed process, a cut connection) is status 0.
Reply post(unsigned short port, const std::string& target, const std::string& body) {
    try {
        return request(port, "POST", target, body);
    } catch (const std::exception&) {
        return {};
    }
}

char answerAt(int taker, int position) { return (taker * 31 + position * 7) % 5 < 2 ? 'n' : 'y'; }
double timeAt(int taker, int position) { return 350.5 + (taker * 13 + position * 17) % 900; }
std::string identityOf(int taker) {
    char text[32];
    std::snprintf(text, sizeof text, "Taker %05d", taker);
    return text;
}
int codeOf(int taker) { return (taker * 7919) % 10000; }

std::string setBody(int taker, int set) {
    std::string answers;
    Json times = Json::array();
    for (int i = 1; i <= 6; ++i) {
        answers += answerAt(taker, (set - 1) * 6 + i);
        times.push_back(timeAt(taker, (set - 1) * 6 + i));
    }
    return Json{{"answers", answers}, {"rt_ms", times}}.dump();
}

struct Figures {
    std::vector<double> setMs;  // every set request that got its 200
    long long retries = 0;
    long long failedTakers = 0;
    double seconds = 0;
};

// Runs the takers against the servers; `halfway` runs once when half the
// takers have finished.
Figures drive(const std::vector<ServerProcess*>& servers, int takers, int concurrent, int thinkMs,
              const std::function<void()>& halfway = {}) {
    Figures figures;
    std::mutex mutex;
    std::atomic<int> next{0}, finished{0}, turn{0};
    std::atomic<bool> halfwayDone{false};
    std::vector<bool> alive(servers.size(), true);
    const auto deadline = Clock::now() + kScenarioDeadline;

    // One request, sent again to the next process until it is answered.
    const auto send = [&](const std::string& target, const std::string& body, long long& retries) {
        for (int attempt = 0; attempt < 100 && Clock::now() < deadline; ++attempt) {
            const std::size_t which = static_cast<std::size_t>(turn++) % servers.size();
            {
                std::lock_guard lock(mutex);
                if (!alive[which]) continue;
            }
            Reply reply = post(servers[which]->port(), target, body);
            if (reply.status != 0 && reply.status != 503) return reply;
            ++retries;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Reply{};
    };

    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < concurrent; ++c)
        clients.emplace_back([&] {
            std::vector<double> mine;
            long long retries = 0, failed = 0;
            for (int taker; (taker = next++) < takers && Clock::now() < deadline;) {
                const Reply created =
                    send("/api/tests", Json{{"identity", identityOf(taker)}, {"code", codeOf(taker)}}.dump(), retries);
                if (created.status != 201) {
                    ++failed;
                    continue;
                }
                const std::string token = Json::parse(created.body)["test"];
                bool ok = true;
                for (int set = 1; set <= 20 && ok; ++set) {
                    if (thinkMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(thinkMs));
                    const auto sent = Clock::now();
                    const Reply reply =
                        send("/api/tests/" + token + "/sets/" + std::to_string(set), setBody(taker, set), retries);
                    ok = reply.status == 200;
                    if (ok) mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                }
                failed += !ok;
                if (++finished == takers / 2 && halfway && !halfwayDone.exchange(true)) {
                    halfway();
                    // Requests sent there meanwhile found nobody and went on
                    // to the next process; now the balancer notices.
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    std::lock_guard lock(mutex);
                    alive.back() = false;
                }
            }
            std::lock_guard lock(mutex);
            figures.setMs.insert(figures.setMs.end(), mine.begin(), mine.end());
            figures.retries += retries;
            figures.failedTakers += failed;
        });
    for (auto& client : clients) client.join();
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return figures;
}

std::chrono::system_clock::time_point parseUtc(const std::string& text) {
    std::tm tm{};
    std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                &tm.tm_sec);
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

struct Check {
    long long results = 0, lost = 0, duplicated = 0, different = 0;
};

// Compares the results file's and the item log's bytes with the engine's for
// every taker.
Check check(const std::string& results, const std::string& items, int takers) {
    Check out;
    std::map<std::string, std::vector<std::string>> linesOf, rowsOf;  // by identity
    for (std::size_t at = 0; at < results.size();) {
        const std::size_t end = results.find("\r\n", at);
        const std::string line = results.substr(at, end - at + 2);
        linesOf[line.substr(0, line.find(':'))].push_back(line);
        ++out.results;
        at = end + 2;
    }
    // Item rows: grouped by identity (second field; these identities need no quotes).
    for (std::size_t at = items.find("\r\n") + 2; at < items.size();) {
        const std::size_t end = items.find("\r\n", at);
        const std::string row = items.substr(at, end - at + 2);
        const std::size_t comma = row.find(',');
        rowsOf[row.substr(comma + 1, row.find(',', comma + 1) - comma - 1)].push_back(row);
        at = end + 2;
    }
    for (int taker = 0; taker < takers; ++taker) {
        const std::string identity = identityOf(taker);
        const auto lines = linesOf.find(identity);
        if (lines == linesOf.end()) {
            ++out.lost;
            continue;
        }
        if (lines->second.size() > 1 || rowsOf[identity].size() != 120) ++out.duplicated;
        const std::string finished = rowsOf[identity].empty() ? "" : rowsOf[identity][0].substr(0, 20);
        TempDir dir;
        writeBytes(dir.file("d"), "");
        writeBytes(dir.file("i"), "");
        // The server's test id: the last field of its first row.
        const std::string first = rowsOf[identity].empty() ? "" : rowsOf[identity][0];
        const std::string testId = first.substr(first.rfind(',') + 1, first.size() - first.rfind(',') - 3);
        SilentObserver window(identity, identity);
        const auto at = parseUtc(finished);
        TestRun run(window, RunPaths{wordFile, dir.file("d"), dir.file("i"), std::chrono::milliseconds(300),
                                     [at] { return at; }, testId});
        run.start(codeOf(taker), "English 10K", true);
        run.nextWord();
        for (int position = 1; position <= 120; ++position)
            answerAt(taker, position) == 'y' ? run.answerYes(timeAt(taker, position))
                                             : run.answerNo(timeAt(taker, position));
        std::string rows;
        for (const std::string& row : rowsOf[identity]) rows += row;
        const std::string expectedRows = readBytes(dir.file("i"));
        if (lines->second[0] != readBytes(dir.file("d")) || rows != expectedRows.substr(expectedRows.find("\r\n") + 2))
            ++out.different;
    }
    return out;
}

void report(const char* name, Figures figures, const Check& check) {
    std::sort(figures.setMs.begin(), figures.setMs.end());
    const auto at = [&](double q) {
        return figures.setMs.empty() ? 0.0 : figures.setMs[static_cast<std::size_t>(q * (figures.setMs.size() - 1))];
    };
    std::printf("%-38s %8.0f %8.1f %8.1f %8.1f %8lld %8lld %6lld %6lld %6lld\n", name,
                figures.setMs.size() / figures.seconds, at(0.5), at(0.99), at(1.0), figures.retries, check.results,
                check.lost, check.duplicated, check.different);
    std::fflush(stdout);
}

std::pair<std::string, std::string> databaseBytes(const std::string& url) {
    database::Connection db(url);
    std::string results, items;
    database::readResultBytes(db, [&](std::string_view b) { results += b; });
    database::readItemLogBytes(db, [&](std::string_view b) { items += b; });
    return {results, items};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pg_load SERVER_PROGRAM WORD_FILE [TAKERS] [CONCURRENT] [THINK_MS]\n");
        return 2;
    }
    program = argv[1];
    wordFile = argv[2];
    const int takers = argc > 3 ? std::atoi(argv[3]) : 2000;
    const int concurrent = argc > 4 ? std::atoi(argv[4]) : 40;
    const int thinkMs = argc > 5 ? std::atoi(argv[5]) : 0;
    ::signal(SIGPIPE, SIG_IGN);

    std::printf("%d takers x 20 sets, %d under way at once, %d ms between sets; %u cores\n", takers, concurrent,
                thinkMs, std::thread::hardware_concurrency());
    std::printf("%-38s %8s %8s %8s %8s %8s %8s %6s %6s %6s\n", "", "sets/s", "p50 ms", "p99 ms", "max ms", "retries",
                "results", "lost", "twice", "wrong");

    {
        TempDir folder;
        Figures figures;
        {
            ServerProcess one(program, folder.path().string());
            figures = drive({&one}, takers, concurrent, thinkMs);
        }
        report("file store, 1 process", figures,
               check(readBytes(folder.file("q_vox_dat.txt")), readBytes(folder.file("q_vox_items.csv")), takers));
    }

    // PostgreSQL as shipped: durable commits (fsync on).
    PgCluster cluster(PgClusterOptions{true, 100});
    TempDir noWordFile;  // the servers take the shipped word file
    const auto scenario = [&](const char* name, const std::string& database, int processes, bool kill) {
        const std::string url = cluster.createDatabase(database);
        std::vector<std::unique_ptr<ServerProcess>> owned;
        std::vector<ServerProcess*> servers;
        for (int i = 0; i < processes; ++i) {
            owned.push_back(std::make_unique<ServerProcess>(program, noWordFile.path().string(),
                                                            std::vector<std::string>{"--database", url}));
            servers.push_back(owned.back().get());
        }
        ServerProcess* victim = servers.back();
        const Figures figures = drive(servers, takers, concurrent, thinkMs, kill ? std::function<void()>([victim] {
            victim->kill();
        })
                                                                                 : std::function<void()>());
        owned.clear();
        const auto [results, items] = databaseBytes(url);
        report(name, figures, check(results, items, takers));
    };
    scenario("PostgreSQL, 1 process", "one", 1, false);
    scenario("PostgreSQL, 2 processes", "two", 2, false);
    scenario("PostgreSQL, 2 processes, 1 killed halfway", "killed", 2, true);
    return 0;
}

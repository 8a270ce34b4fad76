// TAKERS simulated browser takers at once against q_vox_server on 127.0.0.1:
// each starts a test and answers its 20 sets of six on one kept-alive
// connection, thinking THINK_MIN..THINK_MAX ms before each set (by default
// 100 to 300 ms an item, a quick taker). Reports p50, p99 and max of a set request, the server's peak
// memory, and checks every record and item row against the engine's own for
// the same code and answers.
//
//   server_load [TAKERS=200] [THINK_MIN_MS=600] [THINK_MAX_MS=1800]
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <utility>  // Boost 1.74's Asio uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "engine/codepage.h"
#include "engine/item_log.h"
#include "engine/silent_observer.h"
#include "engine/test_run.h"
#include "engine/bands.h"
#include "results/forms.h"
#include "tests/server/server_process.h"
#include "tests/support/work_dir.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// State for one simulated taker. Each thread writes only its own Taker, and main reads it only
// after the joins. Item i of 0..119 belongs to set i / 6 + 1. An empty failure means the taker
// finished.
struct Taker {
    std::string identity;
    int code = 0;
    std::string answers;  // 120 of y/n
    std::vector<std::optional<double>> rt;
    std::vector<double> latenciesMs;
    std::string failure;
};

// Everything is derived from the index, so engineSave can replay the same answers later. Codes are
// distinct for up to 10000 takers because 37 and 10000 share no factor; for example, index 0 gives
// 11 and index 1 gives 48.
Taker makeTaker(int index) {
    Taker taker;
    taker.identity = "Taker " + std::to_string(1000 + index);
    taker.code = (index * 37 + 11) % 10000;
    std::mt19937 random(static_cast<unsigned>(index));
    for (int i = 0; i < 120; ++i) {
        // A nonzero remainder gives 'y', so about two answers in three are yes.
        taker.answers.push_back(random() % 3 ? 'y' : 'n');
        // About one item in 17 has no time; the rest get 200.0 to 2199.9 ms in 0.1 ms steps, since
        // (0..19999) / 10 + 200.
        taker.rt.push_back(random() % 17 ? std::optional<double>((random() % 20000) / 10.0 + 200) : std::nullopt);
    }
    return taker;
}

// Runs on the taker's own thread with a blocking connection of its own. Network and parse errors
// throw to the caller in main.
void takeTest(unsigned short port, Taker& taker, int thinkMin, int thinkMax) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    beast::flat_buffer buffer;
    // Sends HTTP/1.1 on the same stream each time. The buffer is kept across calls because bytes
    // read past one response belong to the next.
    auto call = [&](const std::string& target, const std::string& body) {
        http::request<http::string_body> req{http::verb::post, target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, "application/json");
        req.body() = body;
        req.prepare_payload();
        http::write(stream, req);
        http::response<http::string_body> res;
        http::read(stream, buffer, res);
        return res;
    };
    auto created = call("/api/tests", json{{"identity", taker.identity}, {"code", taker.code}}.dump());
    if (created.result_int() != 201) {
        taker.failure = "create: " + created.body();
        return;
    }
    // The "test" id from the create reply forms each set's path, for example
    // /api/tests/<id>/sets/3.
    const std::string base = "/api/tests/" + json::parse(created.body())["test"].get<std::string>() + "/sets/";
    // Think times are seeded from the code, so each taker pauses the same way on every run.
    std::mt19937 random(static_cast<unsigned>(taker.code));
    for (int set = 1; set <= 20; ++set) {
        // Waits between thinkMin and thinkMax ms inclusive; with 600..1800 that is 600 +
        // (0..1200).
        std::this_thread::sleep_for(std::chrono::milliseconds(thinkMin + static_cast<int>(random() % (thinkMax - thinkMin + 1))));
        json rt = json::array();
        for (int i = 0; i < 6; ++i) {
            const auto& ms = taker.rt[static_cast<std::size_t>((set - 1) * 6 + i)];
            rt.push_back(ms ? json(*ms) : json(nullptr));
        }
        const std::string body = json{{"answers", taker.answers.substr((set - 1) * 6, 6)}, {"rt_ms", rt}}.dump();
        // Only the request and its response are timed, not the think time.
        const auto start = Clock::now();
        const auto res = call(base + std::to_string(set), body);
        // Recorded before the status check, so a failing request still counts toward the
        // latencies.
        taker.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (res.result_int() != 200) {
            taker.failure = "set " + std::to_string(set) + ": " + res.body();
            return;
        }
        // Only the last set must report saved; a reply without that field counts as not saved.
        if (set == 20 && !json::parse(res.body()).value("saved", false)) taker.failure = "not saved: " + res.body();
    }
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// VmHWM is the peak resident size in kB. stol skips the spaces and stops at " kB". Returns -1 if
// the line is absent.
long peakRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Takes the values by copy so sorting leaves the caller's order alone. Picks the nearest rank:
// with 4000 values, p 0.99 gives index 3959.01 + 0.5, truncated to 3959.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

// The engine's own record and rows for the taker, dated and numbered as the
// server dated and numbered them (the test id is the last field of a row).
std::pair<std::string, std::string> engineSave(const Taker& taker, const std::string& serverRows) {
    // Rows begin with a UTC time such as 2000-01-01T00:00:00Z, which is exactly 20 characters.
    const std::string finishedUtc = serverRows.substr(0, 20);
    const std::size_t rowEnd = serverRows.find("\r\n");
    // The id is taken from the first row: the text after its last comma and before its CRLF.
    const std::size_t idAt = serverRows.rfind(',', rowEnd) + 1;
    const std::string testId = serverRows.substr(idAt, rowEnd - idAt);
    std::tm tm{};
    // timegm reads the fields as UTC, so the local time zone cannot shift the replayed date.
    strptime(finishedUtc.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
    const auto finished = std::chrono::system_clock::from_time_t(timegm(&tm));
    qvox::SilentObserver observer(taker.identity, taker.identity);
    // The clock lambda always returns the server's finish time, and testId is passed too, so the
    // engine's output can match the server's byte for byte.
    qvox::TestRun run(observer, qvox::RunPaths{QVOX_WORD_FILE, {}, {}, qvox::kResultsLockWait,
                                               [finished] { return finished; }, testId});
    run.start(taker.code, std::string(qvox::kWordListLabel), true);
    run.nextWord();
    // Answers go in the order they were sent, set by set.
    for (std::size_t i = 0; i < 120; ++i) {
        if (taker.answers[i] == 'y') run.answerYes(taker.rt[i]);
        else run.answerNo(taker.rt[i]);
    }
    // The record gets a CRLF so it matches a whole line in the results file.
    return {run.result()->record + "\r\n", qvox::itemLogRows(run.loggedTest(), run.answeredItems())};
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const int thinkMin = argc > 2 ? std::atoi(argv[2]) : 600;
    const int thinkMax = argc > 3 ? std::atoi(argv[3]) : 1800;
    // These bounds keep thinkMax - thinkMin + 1 positive for the modulo in takeTest.
    if (count < 1 || count > 2000 || thinkMin < 0 || thinkMax < thinkMin || thinkMax > 10000) {
        std::fprintf(stderr, "usage: server_load [TAKERS 1..2000] [THINK_MIN_MS] [THINK_MAX_MS]\n");
        return 2;
    }
    qvox::testing::TempDir dir;
    qvox::testing::ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string(),
                                        {"--max-connections-per-address", std::to_string(count + 16)});
    std::vector<Taker> takers;
    // The takers are all built before any thread starts, so the vector never moves an element that
    // a thread is using.
    for (int i = 0; i < count; ++i) takers.push_back(makeTaker(i));

    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (auto& taker : takers)
        threads.emplace_back([&] {
            // A thrown error becomes that taker's failure, so one taker cannot end the whole run.
            try {
                takeTest(server.port(), taker, thinkMin, thinkMax);
            } catch (const std::exception& e) {
                taker.failure = e.what();
            }
        });
    for (auto& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Read while the server is still running, before the ServerProcess goes away.
    const long peakKb = peakRssKb(server.pid());

    std::vector<double> latencies;
    std::vector<double> lastSet;  // the ones that save the test
    int failed = 0;
    for (const auto& taker : takers) {
        latencies.insert(latencies.end(), taker.latenciesMs.begin(), taker.latenciesMs.end());
        // A taker that sent all 20 requests counts here even if set 20 failed.
        if (taker.latenciesMs.size() == 20) lastSet.push_back(taker.latenciesMs.back());
        if (!taker.failure.empty()) {
            // Every failure is counted, but only the first five are printed.
            if (++failed <= 5) std::fprintf(stderr, "%s: %s\n", taker.identity.c_str(), taker.failure.c_str());
        }
    }

    // Every record and every taker's rows, whole and exactly the engine's.
    const std::string results = readAll(dir.file("q_vox_dat.txt"));
    const std::string items = readAll(dir.file("q_vox_items.csv"));
    std::map<std::string, std::string> rowsOf;  // identity -> its rows in file order
    // Skips the header line, then appends each row with its CRLF under the identity taken from its
    // second field.
    for (std::size_t at = items.find("\r\n") + 2; at < items.size();) {
        const std::size_t end = items.find("\r\n", at) + 2;
        const std::string row = items.substr(at, end - at);
        const std::size_t comma = row.find(',');
        rowsOf[row.substr(comma + 1, row.find(',', comma + 1) - comma - 1)] += row;
        at = end;
    }
    int exact = 0;
    for (const auto& taker : takers) {
        // A taker with fewer than 20 bytes of rows is counted as not exact, because its time and
        // id cannot be read.
        const std::string& rows = rowsOf[taker.identity];
        if (rows.size() < 20) continue;
        const auto [line, expectedRows] = engineSave(taker, rows);
        std::size_t lines = 0;
        // Counts how many times the engine's record appears; it must appear exactly once.
        for (std::size_t at = results.find(line); at != std::string::npos; at = results.find(line, at + 1)) ++lines;
        if (lines == 1 && rows == expectedRows) ++exact;
    }
    // One newline per record, so this must equal the taker count.
    const std::size_t lineCount = static_cast<std::size_t>(std::count(results.begin(), results.end(), '\n'));

    std::printf("takers %d, think %d..%d ms a set, %.1f s in all\n", count, thinkMin, thinkMax, seconds);
    std::printf("set requests %zu: p50 %.2f ms, p99 %.2f ms, max %.2f ms (min %.2f ms)\n", latencies.size(),
                percentile(latencies, 0.50), percentile(latencies, 0.99), percentile(latencies, 1.0),
                percentile(latencies, 0.0));
    if (!lastSet.empty())
        std::printf("  of which set 20 (the save) %zu: p50 %.2f ms, p99 %.2f ms\n", lastSet.size(),
                    percentile(lastSet, 0.50), percentile(lastSet, 0.99));
    std::printf("records: %zu lines in q_vox_dat.txt, %d of %d takers exact (line once, 120 rows the engine's)\n",
                lineCount, exact, count);
    std::printf("failed takers: %d\n", failed);
    std::printf("server peak memory (VmHWM): %.1f MiB\n", peakKb / 1024.0);
    // Exits 0 only when no taker failed, every taker matched, and the file holds exactly one line
    // per taker.
    return failed == 0 && exact == count && lineCount == static_cast<std::size_t>(count) ? 0 : 1;
}

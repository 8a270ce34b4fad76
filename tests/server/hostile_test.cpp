// The server as a hostile client, a careless admin and a stop meet it: it
// stops cleanly with connections open, keeps its memory bounded whatever a
// connection sends, and keeps serving others.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "server/static_files.h"
#include "tests/server/server_process.h"
#include "tests/support/work_dir.h"

namespace qvox::testing {
namespace {

using nlohmann::json;

const std::string kSet = R"({"answers":"yynyny","rt_ms":[512.5,null,700,0,1e3,88.25]})";

// Resident memory of a process in KiB, from /proc.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST(ServerStop, ASignalWithConnectionsOpenAndRequestsUnderWayEndsTheServerCleanly) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string());
        // Idle connections, kept-alive ones that have had an answer, and
        // takers answering sets when the signal comes.
        std::vector<int> open;
        for (int i = 0; i < 10; ++i) open.push_back(openIdleConnection(server.port()));
        for (int i = 0; i < 10; ++i) {
            const int fd = openIdleConnection(server.port());
            ASSERT_TRUE(sendAll(fd, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
            EXPECT_NE(receiveFor(fd, 200).find("200 OK"), std::string::npos);
            open.push_back(fd);
        }
        std::atomic<bool> go{true};
        std::atomic<int> answered{0};
        std::vector<std::thread> takers;
        for (int t = 0; t < 4; ++t)
            takers.emplace_back([&] {
                for (int round = 0; go && round < 200; ++round) {
                    try {
                        const Reply created =
                            request(server.port(), "POST", "/api/tests", R"({"identity":"Load","code":5})");
                        const std::string token = json::parse(created.body).at("test");
                        for (int set = 1; go && set <= 20; ++set)
                            if (request(server.port(), "POST", "/api/tests/" + token + "/sets/" + std::to_string(set),
                                        kSet)
                                    .status == 200)
                                ++answered;
                    } catch (const std::exception&) {
                        return;  // the server has gone
                    }
                }
            });
        while (answered < 40) ::usleep(10'000);
        EXPECT_EQ(server.stop(signal), 0);
        go = false;
        for (auto& taker : takers) taker.join();
        for (const int fd : open) EXPECT_TRUE(closedByServer(fd, 5));
    }
}

// Bytes a hostile client sends that HTTP lets grow without end; each is
// refused and cut off with the server's memory as it was.
TEST(ServerLimits, EndlessHeadersChunkExtensionsAndTrailersAreCutOffAndOthersAreStillServed) {
    TempDir dir;
    // Under an address-space limit as a small machine would have: a buffer
    // that grew with the input would end the process.
    ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string(), {}, 1ull << 30);
    const long before = residentKiB(server.pid());
    const std::string chunked = "POST /api/tests HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::string start;
        std::string repeat;  // sent again and again, 400 MiB in all
    };
    const Case cases[] = {
        {"chunk extension", chunked + "5;a=", std::string(64 * 1024, 'x')},
        {"last chunk's extension", chunked + "0;a=", std::string(64 * 1024, 'x')},
        {"trailer", chunked + "2\r\n{}\r\n0\r\nX-Trailer: ", std::string(64 * 1024, 'x')},
        {"many trailers", chunked + "2\r\n{}\r\n0\r\n", "X-T: y\r\n"},
        {"header line", "GET / HTTP/1.1\r\nX-Long: ", std::string(64 * 1024, 'x')},
        {"request line", "GET /", std::string(64 * 1024, 'a')},
        {"many chunks", chunked, "1;e\r\n \r\n"},
    };
    long long sentInAll = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = openIdleConnection(server.port());
        ASSERT_GE(fd, 0);
        long long sent = 0;
        bool open = sendAll(fd, c.start);
        while (open && sent < (400ll << 20)) {
            std::string block;
            while (block.size() < (256u << 10)) block += c.repeat;
            open = sendAll(fd, block);
            if (open) sent += static_cast<long long>(block.size());
        }
        sentInAll += sent;
        EXPECT_FALSE(open) << "the server took " << sent << " bytes";
        ::close(fd);
        EXPECT_EQ(request(server.port(), "GET", "/").status, 200u);
    }
    EXPECT_TRUE(server.running());
    const long after = residentKiB(server.pid());
    EXPECT_LT(after, before + 32 * 1024) << before << " KiB before, " << after << " KiB after " << sentInAll
                                         << " bytes sent";
}

TEST(ServerLimits, ConnectionsAreCappedInAllAndPerAddressWithAnAnswerThatSaysWhy) {
    TempDir dir;
    // 8 in all: 2 for each address.
    ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string(), {"--max-connections", "8", "--idle-timeout", "5"});
    std::vector<int> held;
    for (const char* source : {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"})
        for (int i = 0; i < 2; ++i) held.push_back(openIdleConnection(server.port(), source));
    ::usleep(200'000);
    const int third = openIdleConnection(server.port(), "127.0.0.5");
    const std::string refused = receiveFor(third, 2000);
    EXPECT_NE(refused.find("503 Service Unavailable"), std::string::npos) << refused;
    EXPECT_NE(refused.find("Retry-After"), std::string::npos) << refused;
    ::close(third);
    ::close(held.back());
    held.pop_back();
    ::usleep(200'000);
    // A slot free again: 127.0.0.4 has one left, 127.0.0.1 none.
    const int again = openIdleConnection(server.port(), "127.0.0.1");
    EXPECT_NE(receiveFor(again, 2000).find("429 Too Many Requests"), std::string::npos);
    ::close(again);
    EXPECT_EQ(request(server.port(), "GET", "/", "", "127.0.0.4").status, 200u);
    for (const int fd : held) ::close(fd);
}

TEST(ServerLimits, NewTestsPerAddressAreLimitedAndOtherAddressesAreNot) {
    TempDir dir;
    // 3 a minute: 6 at once, then one each 20 s.
    ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string(), {"--new-tests-per-minute", "3"});
    const std::string body = R"({"identity":"Flood","code":1})";
    for (int i = 0; i < 6; ++i) EXPECT_EQ(request(server.port(), "POST", "/api/tests", body).status, 201u);
    const Reply refused = request(server.port(), "POST", "/api/tests", body);
    EXPECT_EQ(refused.status, 429u);
    EXPECT_EQ(refused.headers.at("retry-after"), "60");
    // Answering the tests already started goes on; so do other addresses.
    EXPECT_EQ(request(server.port(), "GET", "/").status, 200u);
    EXPECT_EQ(request(server.port(), "POST", "/api/tests", body, "127.0.0.2").status, 201u);
}

TEST(ServerLimits, SavesWaitingOnALockedResultsFileHoldUpNobodyElse) {
    TempDir dir;
    ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string());
    // Ten takers at their last set, one more in the middle of a test.
    std::vector<std::string> tokens;
    for (int t = 0; t <= 10; ++t) {
        const Reply created = request(server.port(), "POST", "/api/tests", R"({"identity":"Lock","code":7})");
        tokens.push_back(json::parse(created.body).at("test"));
        for (int set = 1; set < (t < 10 ? 20 : 19); ++set)
            ASSERT_EQ(request(server.port(), "POST", "/api/tests/" + tokens.back() + "/sets/" + std::to_string(set), kSet)
                          .status,
                      200u);
    }
    // Another program holds the results file locked meanwhile.
    const int held = ::open(dir.file("q_vox_dat.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::atomic<int> finished{0};
    std::vector<std::thread> finishing;
    for (int t = 0; t < 10; ++t)
        finishing.emplace_back([&, t] {
            request(server.port(), "POST", "/api/tests/" + tokens[static_cast<std::size_t>(t)] + "/sets/20", kSet);
            ++finished;
        });
    ::usleep(500'000);  // all ten are waiting on the lock
    EXPECT_EQ(request(server.port(), "GET", "/").status, 200u);
    EXPECT_EQ(request(server.port(), "POST", "/api/tests/" + tokens.back() + "/sets/19", kSet).status, 200u);
    EXPECT_EQ(request(server.port(), "POST", "/api/tests", R"({"identity":"New","code":8})").status, 201u);
    // None of the waiting saves could have ended: the lock is still held.
    EXPECT_EQ(finished, 0);
    ::flock(held, LOCK_UN);
    ::close(held);
    for (auto& thread : finishing) thread.join();
    std::ifstream results(dir.file("q_vox_dat.txt"));
    int lines = 0;
    for (std::string line; std::getline(results, line);) ++lines;
    EXPECT_EQ(lines, 10);
}

TEST(ServerLimits, SetsWaitingOnTheDatabasesLockHoldUpNobodyElse) {
    TempDir dir;
    ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string());
    // More takers than the server has I/O threads, each with a set to send.
    constexpr int kTakers = 6;
    std::vector<std::string> tokens;
    for (int t = 0; t < kTakers; ++t) {
        const Reply created = request(server.port(), "POST", "/api/tests", R"({"identity":"Wait","code":9})");
        tokens.push_back(json::parse(created.body).at("test"));
    }
    // Another program holds the database's write lock meanwhile.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("q_vox_tests.sqlite").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<int> answered{0};
    std::vector<unsigned> statuses(kTakers);
    std::vector<std::thread> sending;
    for (int t = 0; t < kTakers; ++t)
        sending.emplace_back([&, t] {
            const auto i = static_cast<std::size_t>(t);
            statuses[i] = request(server.port(), "POST", "/api/tests/" + tokens[i] + "/sets/1", kSet).status;
            ++answered;
        });
    ::usleep(500'000);  // all of them are waiting on the lock
    // The page is still served (reads of the store wait their turn, on the workers).
    for (int i = 0; i < 3; ++i) EXPECT_EQ(request(server.port(), "GET", "/").status, 200u);
    // None of the waiting sets could have ended: the lock is still held.
    EXPECT_EQ(answered, 0);
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    for (auto& thread : sending) thread.join();
    for (int t = 0; t < kTakers; ++t) {
        EXPECT_EQ(statuses[static_cast<std::size_t>(t)], 200u) << t;
        const Reply next = request(server.port(), "POST", "/api/tests/" + tokens[static_cast<std::size_t>(t)] + "/sets/2", kSet);
        EXPECT_EQ(next.status, 200u) << next.body;
        EXPECT_EQ(json::parse(next.body).value("set", 0), 3) << next.body;
    }
}

// The words each set of a test shows, set by set, answering kSet each time.
std::vector<json> answerSets(unsigned short port, const std::string& token, int from, int to) {
    std::vector<json> words;
    for (int set = from; set <= to; ++set) {
        const Reply reply = request(port, "POST", "/api/tests/" + token + "/sets/" + std::to_string(set), kSet);
        EXPECT_EQ(reply.status, 200u) << reply.body;
        const json body = json::parse(reply.body);
        words.push_back(body.contains("words") ? body["words"] : body["raw"]);
    }
    return words;
}

TEST(ServerWordFile, ATestFinishesWithTheListItStartedWithAcrossAChangeAndARestart) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("q_vox_res"));
    const std::string wordFile = dir.file("q_vox_res/english10k.txt");
    std::filesystem::copy_file(QVOX_WORD_FILE, wordFile);
    const std::string start = R"({"identity":"Same","code":4321})";
    std::optional<ServerProcess> server(std::in_place, QVOX_SERVER_PROGRAM, dir.path().string());
    const json started = json::parse(request(server->port(), "POST", "/api/tests", start).body);
    const std::string before = started.at("test");
    const std::string during = json::parse(request(server->port(), "POST", "/api/tests", start).body).at("test");
    const std::vector<json> whole = answerSets(server->port(), before, 1, 20);
    const std::vector<json> firstHalf = answerSets(server->port(), during, 1, 10);

    // The rows reordered mid-class, and the server restarted.
    std::vector<std::string> lines;
    {
        std::ifstream in(wordFile, std::ios::binary);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    {
        std::ofstream out(wordFile, std::ios::binary | std::ios::trunc);
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) out << *it << "\n";
    }
    server.reset();
    server.emplace(QVOX_SERVER_PROGRAM, dir.path().string());
    std::vector<json> during20 = firstHalf;
    for (const json& words : answerSets(server->port(), during, 11, 20)) during20.push_back(words);
    EXPECT_EQ(during20, whole) << "a test in progress changed its words with the file";

    // A test started now takes the new order.
    const json after = json::parse(request(server->port(), "POST", "/api/tests", start).body);
    EXPECT_NE(after.at("words"), started.at("words"));
    std::ifstream results(dir.file("q_vox_dat.txt"));
    std::vector<std::string> saved;
    for (std::string line; std::getline(results, line);) saved.push_back(line.substr(line.find(':')));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].substr(0, 40), saved[1].substr(0, 40)) << "the same answers to the same words score the same";
}

TEST(ServerStarts, ARetriedStartWithTheSameKeyGetsTheSameTest) {
    TempDir dir;
    ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string());
    const std::string body = R"({"identity":"Retry","code":12})";
    const Headers key{{"Idempotency-Key", "4f1c0e7a9b2d4c6e8f00112233445566"}};
    const Reply first = request(server.port(), "POST", "/api/tests", body, key);
    const Reply again = request(server.port(), "POST", "/api/tests", body, key);
    ASSERT_EQ(first.status, 201u);
    EXPECT_EQ(again.status, 201u);
    EXPECT_EQ(again.body, first.body);
    const Reply other = request(server.port(), "POST", "/api/tests", body, {{"Idempotency-Key", "a-different-key-0123456789"}});
    EXPECT_NE(json::parse(other.body).at("test"), json::parse(first.body).at("test"));
    // Without a key (programs that use the API) every start is a new test.
    EXPECT_NE(request(server.port(), "POST", "/api/tests", body).body, request(server.port(), "POST", "/api/tests", body).body);
}

TEST(StaticFilesOutOfDescriptors, AFileThatIsThereIsNotReportedMissing) {
    TempDir web;
    std::filesystem::create_directory(web.file("take"));
    std::ofstream(web.file("take/index.html")) << "<p>page</p>";
    const server::StaticFiles files(web.path().string());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> taken;
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
    EXPECT_THROW(files.find("/"), server::FilesUnavailable);
    EXPECT_FALSE(files.find("/missing.html"));
    for (const int fd : taken) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(files.find("/"));
}

}  // namespace
}  // namespace qvox::testing

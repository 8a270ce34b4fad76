// The online edition's speed, each figure a ratio against its floor measured
// in the same run, taking turns, over several rounds (min and median):
//
//   cost      the file store: a set request's server CPU (from /proc) and
//             throughput at 1 and 16 connections, against a static GET of
//             the page from the same server;
//   pg        PostgreSQL: set requests a second at 16 takers against
//             pgbench's one-row insert at 16 clients on the same throwaway
//             cluster (durable settings);
//   paced     TAKERS takers (2,000) each answering a set every 3 to 6 s, on
//             the file store and on PostgreSQL: p50, p99 and max of every set
//             and of the last set alone, and the results checked: every
//             test saved once;
//   page      the bytes a first visit (before Start), Start and a reload
//             move (headers included), a reload as a browser makes it.
//
//   online_speed SERVER WEB_ROOT [cost|pg|paced|page|all] [ROUNDS=5] [TAKERS=2000]
//
// Not a test: it measures. Every server listens on 127.0.0.1 on a port it
// picks, and every loop is bounded in count and time.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>  // Boost 1.74's Asio uses std::exchange without it
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "tests/server/server_process.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/work_dir.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
using qvox::testing::PgCluster;
using qvox::testing::PgClusterOptions;
using qvox::testing::ServerProcess;
using qvox::testing::TempDir;

std::string program, webRoot;

// One kept-alive connection from a loopback source address.
class Client {
public:
    Client(unsigned short port, const std::string& source = "127.0.0.1") : stream_(ioc_) {
        auto& socket = stream_.socket();
        socket.open(net::ip::tcp::v4());
        socket.bind(net::ip::tcp::endpoint(net::ip::make_address(source), 0));
        socket.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        socket.set_option(net::ip::tcp::no_delay(true));
    }
    struct Answer {
        unsigned status = 0;
        std::string body;
        std::string etag;
        std::string cacheControl;
        std::size_t wireBytes = 0;  // the response as it came, headers included
    };
    Answer call(http::verb verb, const std::string& target, const std::string& body = {},
                const std::vector<std::pair<http::field, std::string>>& headers = {}) {
        http::request<http::string_body> req{verb, target, 11};
        req.set(http::field::host, "127.0.0.1");
        for (const auto& [name, value] : headers) req.set(name, value);
        if (!body.empty() || verb == http::verb::post) {
            req.set(http::field::content_type, "application/json");
            req.body() = body;
            req.prepare_payload();
        }
        http::write(stream_, req);
        http::response<http::string_body> res;
        Answer answer;
        answer.wireBytes = http::read(stream_, buffer_, res);
        answer.status = res.result_int();
        answer.body = std::move(res.body());
        answer.etag = std::string(res[http::field::etag]);
        answer.cacheControl = std::string(res[http::field::cache_control]);
        return answer;
    }

private:
    net::io_context ioc_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
};

// The server's CPU time so far (user + system), from /proc.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    long long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string setBody(int taker, int set) {
    json answers = std::string();
    std::string yn;
    json rt = json::array();
    for (int i = 0; i < 6; ++i) {
        yn.push_back((taker * 31 + set * 7 + i * 3) % 5 < 2 ? 'n' : 'y');
        rt.push_back(400.5 + (taker * 13 + set * 17 + i) % 900);
    }
    return json{{"answers", yn}, {"rt_ms", rt}}.dump();
}

std::string startBody(int taker) {
    return json{{"identity", "Taker " + std::to_string(10000 + taker)}, {"code", (taker * 37 + 11) % 10000}}.dump();
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

std::string minMedian(const std::vector<double>& values, const char* format) {
    char text[128];
    std::snprintf(text, sizeof text, format, quantile(values, 0), quantile(values, 0.5));
    return text;
}

struct Phase {
    double seconds = 0;
    double cpu = 0;
    long long requests = 0;
    long long failures = 0;
};

// connections threads, each on its own connection, each making perThread
// requests through request(connectionIndex, requestIndex).
Phase runPhase(const ServerProcess& server, int connections, int perThread,
               const std::function<std::function<bool(Client&, int)>(int)>& makeWork) {
    std::vector<std::function<bool(Client&, int)>> work;
    for (int c = 0; c < connections; ++c) work.push_back(makeWork(c));
    std::vector<std::unique_ptr<Client>> clients;
    for (int c = 0; c < connections; ++c) clients.push_back(std::make_unique<Client>(server.port()));
    std::atomic<long long> failures{0};
    const double cpuBefore = cpuSeconds(server.pid());
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c)
        threads.emplace_back([&, c] {
            for (int i = 0; i < perThread; ++i)
                if (!work[static_cast<std::size_t>(c)](*clients[static_cast<std::size_t>(c)], i)) ++failures;
        });
    for (auto& thread : threads) thread.join();
    Phase phase;
    phase.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    phase.cpu = cpuSeconds(server.pid()) - cpuBefore;
    phase.requests = static_cast<long long>(connections) * perThread;
    phase.failures = failures;
    return phase;
}

// Tests started and waiting for their first set, for set phases.
std::vector<std::string> startTests(unsigned short port, int count, int firstTaker) {
    Client client(port);
    std::vector<std::string> tokens;
    for (int i = 0; i < count; ++i) {
        const auto answer = client.call(http::verb::post, "/api/tests", startBody(firstTaker + i));
        if (answer.status != 201) throw std::runtime_error("start: " + std::to_string(answer.status) + " " + answer.body);
        tokens.push_back(json::parse(answer.body).at("test").get<std::string>());
    }
    return tokens;
}

// Set requests of sets 1..19 (the last set's save is the paced run's), test
// after test, on each connection.
std::function<std::function<bool(Client&, int)>(int)> setWork(const std::vector<std::string>& tokens,
                                                            int perConnectionTests) {
    return [&tokens, perConnectionTests](int connection) {
        return [&tokens, perConnectionTests, connection](Client& client, int i) {
            const int test = connection * perConnectionTests + i / 19;
            const int set = i % 19 + 1;
            const auto answer = client.call(http::verb::post,
                                            "/api/tests/" + tokens[static_cast<std::size_t>(test)] + "/sets/" +
                                                std::to_string(set),
                                            setBody(test, set));
            return answer.status == 200;
        };
    };
}

std::function<std::function<bool(Client&, int)>(int)> staticWork() {
    return [](int) {
        return [](Client& client, int) {
            return client.call(http::verb::get, "/", {}, {{http::field::accept_encoding, "gzip, deflate, br"}})
                       .status == 200;
        };
    };
}

std::vector<std::string> serverArgs(const std::vector<std::string>& extra) {
    std::vector<std::string> args{"--web", webRoot, "--new-tests-per-minute", "1000000",
                                  "--max-connections-per-address", "4000"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Set requests against static GETs, on the file store (or on database).
// pgbenchFloor, when given, measures the floor of the 16-taker rounds: taken
// in each round just before its sets, so that both see the same machine.
void costRounds(int rounds, const std::string& database, const std::function<double()>& pgbenchFloor = {}) {
    TempDir dir;
    std::vector<std::string> extra;
    if (!database.empty()) extra = {"--database", database};
    ServerProcess server(program, dir.path().string(), serverArgs(extra));
    int nextTaker = 0;
    for (const int connections : {1, 16}) {
        // About a second of the server's CPU a phase: /proc counts in 10 ms ticks.
        const int setsPerConnection = connections == 1 ? 19 * (database.empty() ? 200 : 60) : 19 * (database.empty() ? 40 : 24);
        const int getsPerConnection = connections == 1 ? 20000 : 2000;
        std::vector<double> cpuRatio, rateRatio, setCpu, getCpu, setRate, getRate, floors, pgRatio;
        for (int round = 0; round < rounds; ++round) {
            const int tests = connections * setsPerConnection / 19;
            const std::vector<std::string> tokens = startTests(server.port(), tests, nextTaker);
            nextTaker += tests;
            const Phase gets = runPhase(server, connections, getsPerConnection, staticWork());
            if (pgbenchFloor && connections == 16) floors.push_back(pgbenchFloor());
            const Phase sets = runPhase(server, connections, setsPerConnection, setWork(tokens, tests / connections));
            if (gets.failures || sets.failures)
                std::printf("  (round %d: %lld GET and %lld set requests failed)\n", round + 1, gets.failures,
                            sets.failures);
            const double getUs = gets.cpu / static_cast<double>(gets.requests) * 1e6;
            const double setUs = sets.cpu / static_cast<double>(sets.requests) * 1e6;
            getCpu.push_back(getUs);
            setCpu.push_back(setUs);
            cpuRatio.push_back(setUs / getUs);
            getRate.push_back(static_cast<double>(gets.requests) / gets.seconds);
            setRate.push_back(static_cast<double>(sets.requests) / sets.seconds);
            rateRatio.push_back(setRate.back() / getRate.back());
            if (!floors.empty() && connections == 16) pgRatio.push_back(setRate.back() / floors.back());
        }
        std::printf("%s, %2d connection%s: set CPU %s µs, static GET %s µs: ratio %s (min, median)\n",
                    database.empty() ? "file store" : "PostgreSQL", connections, connections == 1 ? " " : "s",
                    minMedian(setCpu, "%.0f / %.0f").c_str(), minMedian(getCpu, "%.0f / %.0f").c_str(),
                    minMedian(cpuRatio, "%.2f / %.2f").c_str());
        std::printf("%s, %2d connection%s: sets %s /s, static GETs %s /s: throughput ratio %s\n",
                    database.empty() ? "file store" : "PostgreSQL", connections, connections == 1 ? " " : "s",
                    minMedian(setRate, "%.0f / %.0f").c_str(), minMedian(getRate, "%.0f / %.0f").c_str(),
                    minMedian(rateRatio, "%.3f / %.3f").c_str());
        if (!pgRatio.empty()) {
            std::printf("PostgreSQL, 16 takers: sets %s /s against pgbench's one-row insert %s /s: %s\n",
                        minMedian(setRate, "%.0f / %.0f").c_str(), minMedian(floors, "%.0f / %.0f").c_str(),
                        minMedian(pgRatio, "%.3f / %.3f").c_str());
        }
    }
}

// pgbench's one-row insert at 16 clients for a few seconds; transactions a second.
double pgbenchRate(const PgCluster& cluster, int seconds) {
    TempDir dir;
    const std::string script = dir.file("insert.sql");
    std::ofstream(script) << "INSERT INTO bench_rows (a, b) VALUES (:client_id, 'yynnyn');\n";
    const std::string url = cluster.url();
    const std::string create = "psql -q -X '" + url +
                               "' -c 'CREATE TABLE IF NOT EXISTS bench_rows (id bigserial PRIMARY KEY, a int, b text)'"
                               " >/dev/null 2>&1";
    if (std::system(create.c_str()) != 0) throw std::runtime_error("psql could not make pgbench's table");
    std::string bin = "pgbench";
    for (const char* version : {"17", "16", "15", "14", "13"}) {
        const std::string candidate = std::string("/usr/lib/postgresql/") + version + "/bin/pgbench";
        if (::access(candidate.c_str(), X_OK) == 0) {
            bin = candidate;
            break;
        }
    }
    const std::string command = bin + " -n -c 16 -j 2 -T " + std::to_string(seconds) + " -f " + script + " '" + url +
                                "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("pgbench did not start");
    char line[512];
    double tps = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        if (std::sscanf(line, "tps = %lf", &tps) == 1) break;
    }
    while (std::fgets(line, sizeof line, pipe)) {
    }
    ::pclose(pipe);
    if (tps <= 0) throw std::runtime_error("pgbench gave no rate");
    return tps;
}

void pgRounds(int rounds) {
    PgCluster cluster(PgClusterOptions{true, 100});
    costRounds(rounds, cluster.url(), [&cluster] { return pgbenchRate(cluster, 4); });
}

// takers takers, each a set every 3 to 6 s; every set's latency, the last
// set's apart; then every test checked saved.
void paced(const std::string& label, int takers, const std::string& database) {
    TempDir dir;
    std::vector<std::string> extra{"--max-connections", "20000"};
    if (!database.empty()) extra.insert(extra.end(), {"--database", database});
    ServerProcess server(program, dir.path().string(), serverArgs(extra));
    std::mutex mutex;
    std::vector<double> all, last;
    std::atomic<int> failed{0}, saved{0};
    const auto deadline = Clock::now() + std::chrono::minutes(4);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(takers));
    for (int t = 0; t < takers; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1);
            std::uniform_int_distribution<int> think(3000, 6000);
            try {
                // Spread over the first think time, as a class does not press start at one instant.
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 6000));
                // Several source addresses, as a class behind one router would not be, so
                // that no per-address cap is what is measured.
                Client client(server.port(), "127.0.0." + std::to_string(2 + t % 16));
                const auto start = client.call(http::verb::post, "/api/tests", startBody(t));
                if (start.status != 201) throw std::runtime_error(start.body);
                const std::string token = json::parse(start.body).at("test").get<std::string>();
                std::vector<double> mine;
                double lastMs = 0;
                for (int set = 1; set <= 20 && Clock::now() < deadline; ++set) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(think(random)));
                    const auto sent = Clock::now();
                    const auto answer = client.call(http::verb::post,
                                                    "/api/tests/" + token + "/sets/" + std::to_string(set),
                                                    setBody(t, set));
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                    if (answer.status != 200) throw std::runtime_error(std::to_string(answer.status) + answer.body);
                    mine.push_back(ms);
                    if (set == 20) {
                        lastMs = ms;
                        if (json::parse(answer.body).value("saved", false)) ++saved;
                    }
                }
                std::lock_guard lock(mutex);
                all.insert(all.end(), mine.begin(), mine.end());
                if (lastMs > 0) last.push_back(lastMs);
            } catch (const std::exception&) {
                ++failed;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::printf("%s, %d paced takers: all sets p50 %.1f p99 %.1f max %.1f ms (%zu); last set p50 %.1f p99 %.1f "
                "max %.1f ms; saved %d, failed %d\n",
                label.c_str(), takers, quantile(all, 0.5), quantile(all, 0.99), quantile(all, 1), all.size(),
                quantile(last, 0.5), quantile(last, 0.99), quantile(last, 1), saved.load(), failed.load());
    if (database.empty()) {
        std::ifstream in(dir.file("q_vox_dat.txt"), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("  results file: %ld lines for %d saved tests\n",
                    static_cast<long>(std::count(text.begin(), text.end(), '\n')), saved.load());
    }
}

// The bytes of the taker's page, as a browser moves them in English:
//   first visit: what the page loads before Start: its src/href and the
//     static imports of its modules (and the files those name by
//     new URL('...')), found in the files themselves, and the English texts
//     its code fetches;
//   what each module the page imports only when it is needed
//     (import('...')) adds to that, with all that it loads in turn: the
//     test's code at Start, a class link's look-up;
//   reload: the page itself asked after by its tag, and so is every file
//     not kept for good (Cache-Control immutable); those that are come from
//     the browser's cache and cost nothing on the wire.
void page() {
    TempDir dir;
    ServerProcess server(program, dir.path().string(), serverArgs({}));
    Client client(server.port());
    const std::vector<std::pair<http::field, std::string>> browser{
        {http::field::accept_encoding, "gzip, deflate, br"}};
    struct Loaded {
        std::string path, etag;
        bool kept = false;
    };
    std::vector<Loaded> loaded;
    std::vector<std::string> later;  // import('...'): loaded when needed
    const std::regex now(R"re((?:src|href)="([^"]+)"|from\s+'([^']+)'|URL\('([^']+)')re");
    const std::regex whenNeeded(R"re(import\('([^']+)'\))re");
    const auto pathOf = [](std::string ref, const std::string& folder) {
        if (ref.rfind("./", 0) == 0) ref = ref.substr(2);
        return ref[0] == '/' ? ref : folder + ref;
    };
    struct Moved {
        std::size_t bytes = 0, responses = 0;
    };
    // Loads QUEUE and all it loads now, but what SEEN holds (a browser has
    // it already).
    const auto visit = [&](std::vector<std::string> queue, std::set<std::string>& seen) {
        Moved moved;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const std::string path = queue[i];
            if (!seen.insert(path).second) continue;
            auto answer = client.call(http::verb::get, path, {}, browser);
            moved.bytes += answer.wireBytes;
            ++moved.responses;
            loaded.push_back({path, answer.etag, answer.cacheControl.find("immutable") != std::string::npos});
            // The plain text, to find what it loads.
            const std::string text = client.call(http::verb::get, path).body;
            const std::string folder = path.substr(0, path.rfind('/') + 1);
            for (std::sregex_iterator it(text.begin(), text.end(), now), end; it != end; ++it) {
                const std::string ref = (*it)[1].matched ? (*it)[1].str() : (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
                if (ref.empty() || ref.find("//") != std::string::npos || ref[0] == '#') continue;
                queue.push_back(pathOf(ref, folder));
            }
            for (std::sregex_iterator it(text.begin(), text.end(), whenNeeded), end; it != end; ++it)
                later.push_back(pathOf((*it)[1].str(), folder));
        }
        return moved;
    };
    std::set<std::string> firstSeen;
    const Moved first = visit({"/", "/lib/messages/en.json"}, firstSeen);
    std::printf("page: first visit %zu bytes in %zu responses (what the page loads before Start; gzip, headers "
                "included)\n",
                first.bytes, first.responses);
    const std::vector<std::string> imports = later;
    for (const std::string& module : imports) {
        std::set<std::string> seen = firstSeen;
        const Moved added = visit({module}, seen);
        const std::string name = module.substr(0, module.find('?'));
        std::printf("page: %s adds %zu bytes in %zu responses (%s)\n", name.c_str(), added.bytes, added.responses,
                    name == "/test.js"    ? "Start: the test's code; the start request itself not counted"
                    : name == "/class.js" ? "a class link: its look-up's code; the look-up itself not counted"
                                          : "imported when needed");
    }
    std::size_t reload = 0, asked = 0;
    std::set<std::string> reloaded;
    for (const auto& file : loaded) {
        if (file.kept || !reloaded.insert(file.path).second) continue;
        auto with = browser;
        with.emplace_back(http::field::if_none_match, file.etag);
        reload += client.call(http::verb::get, file.path, {}, with).wireBytes;
        ++asked;
    }
    std::printf("page: reload %zu bytes in %zu responses (304s; the rest kept by the browser)\n", reload, asked);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: online_speed SERVER WEB_ROOT [cost|pg|paced|page|all] [ROUNDS=5] [TAKERS=2000]\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
    program = argv[1];
    webRoot = argv[2];
    const std::string what = argc > 3 ? argv[3] : "all";
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    const int takers = argc > 5 ? std::max(1, std::atoi(argv[5])) : 2000;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    try {
        if (what == "page" || what == "all") page();
        if (what == "cost" || what == "all") costRounds(rounds, {});
        if (what == "pg" || what == "all") pgRounds(rounds);
        if (what == "paced" || what == "all") {
            paced("file store", takers, {});
            PgCluster cluster(PgClusterOptions{true, 100});
            paced("PostgreSQL", takers, cluster.url());
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "online_speed: %s\n", failure.what());
        return 1;
    }
    return 0;
}

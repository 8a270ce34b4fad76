// q_vox_server DIR [--listen ADDR:PORT] [--web DIR] [--max-connections-per-address N] [--idle-timeout S]
// q_vox_server [DIR] --database postgresql://... [options]
// q_vox_server export --database postgresql://... DIR [--replace]
// q_vox_server user add|list|remove|password ...
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <atomic>

#include "engine/codepage.h"
#include "engine/errors.h"
#include "engine/version.h"
#include "engine/word_list.h"
#include "database/connection.h"
#include "database/export_command.h"
#include "server/api.h"
#include "server/http_server.h"
#include "server/pg_store.h"
#include "server/replay.h"
#include "server/request_policy.h"
#include "server/routes.h"
#include "server/save_retry.h"
#include "server/pg_accounts.h"
#include "server/sqlite_accounts.h"
#include "server/sqlite_store.h"
#include "server/teach_api.h"
#include "server/user_command.h"
#include "server/static_files.h"

namespace {

constexpr int kDatabaseWorkers = 24;
// Old sets are removed this many tests a transaction, a few transactions a
// round of the save retry (every 2 s): each holds the store for a few
// milliseconds, and a day of 50,000 tests takes a few minutes.
constexpr int kOldSetBatch = 50;
constexpr int kOldSetBatchesPerRound = 10;

using namespace qvox::server;

constexpr const char* kUsage =
    "usage: q_vox_server DIR [--listen ADDR:PORT] [--web DIR] [--max-connections N]\n"
    "                      [--max-connections-per-address N] [--idle-timeout SECONDS] [--behind-https]\n"
    "                      [--public-name HOST]... [--new-tests-per-minute N] [--expire-unfinished HOURS]\n"
    "                      [--keep-answers DAYS|never]\n"
    "       q_vox_server [DIR] --database postgresql://... [--listen ADDR:PORT] [...]\n"
    "       q_vox_server export --database postgresql://... DIR [--replace] [--class NAME]\n"
    "       q_vox_server user add|list|remove|password ... (q_vox_server user --help)\n"
    "       (--database-file FILE reads the URL from a file; with neither, the\n"
    "       QVOX_DATABASE_URL environment variable names the database)\n"
    "\n"
    "Gives the Q_Vox test to browsers and appends finished tests to DIR/q_vox_dat.txt\n"
    "and DIR/q_vox_items.csv (created when missing). Tests in progress are kept in\n"
    "DIR/q_vox_tests.sqlite. The default address is 127.0.0.1:8080; port 0 picks a free one.\n"
    "\n"
    "With --database, tests in progress and finished results are kept in PostgreSQL\n"
    "instead, shared by any number of server processes; DIR then only supplies a word\n"
    "file. export writes DIR/q_vox_dat.txt and DIR/q_vox_items.csv from the database,\n"
    "in finish order (--replace: replace files already there; --class: only that class's,\n"
    "named NAME or TEACHER/NAME).\n"
    "\n"
    "Teachers sign in at /teach/ (accounts: q_vox_server user add NAME DIR) and make\n"
    "classes there; each class's results go to DIR/classes/NAME/. --behind-https marks\n"
    "the sign-in cookie Secure, for a server behind an HTTPS proxy.\n"
    "\n"
    "A saved test's answers are removed from the database after --keep-answers days\n"
    "(default 30; 0 or never keeps them); its result line and item rows stay.\n";

struct Options {
    std::string folder;
    std::string database;
    ServerOptions server;
    std::string web;
    std::vector<std::string> publicNames;
    unsigned newTestsPerMinute = 120;
    unsigned expireHours = 72;  // 0: never
    unsigned keepAnswersDays = 30;  // 0: for good
    bool behindHttps = false;
};

// A whole number of at least 1, the whole text.
std::optional<unsigned long> positiveNumber(const std::string& text) {
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string executableFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// Installed, the shared files lie beside the program (bin/../share/q-vox);
// run from the build tree, the source tree's copies serve.
std::string sharedPath(const std::string& installed, const std::string& sourceTree) {
    const std::string beside = executableFolder() + "/../share/q-vox/" + installed;
    return exists(beside) ? beside : sourceTree;
}

bool parseListen(const std::string& text, ServerOptions& server) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string port = text.substr(colon + 1);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535) return false;
    server.address = host;
    server.port = static_cast<unsigned short>(value);
    return true;
}

int usageError(const std::string& message) {
    std::cerr << "q_vox_server: " << message << "\n" << kUsage;
    return 2;
}

constexpr const char* kUrlEnvironment = "QVOX_DATABASE_URL";

// The database URL from --database URL, --database-file FILE or, with
// neither, the environment; i is moved past the option's value. Returns an
// error for people, or empty.
std::string takeDatabaseOption(int argc, char** argv, int& i, std::string& url) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return arg + " needs a value";
    std::string value = argv[++i];
    if (arg == "--database-file") {
        std::ifstream in(value);
        if (!in) return value + ": cannot read the database address from it";
        std::getline(in, value);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    } else if (qvox::database::isDatabaseUrl(value)) {
        // The process list shows the command line to every user of the
        // machine: the password is blotted out of it here, and the start
        // line says where it belongs instead.
        const std::string shown = qvox::database::redactedUrl(value);
        if (shown != value) {
            std::cerr << "q_vox_server: warning: a password on the command line can be read by other users of this "
                         "machine; use --database-file, the "
                      << kUrlEnvironment << " environment variable or a PostgreSQL password file" << std::endl;
            const std::size_t length = std::strlen(argv[i]);
            std::memset(argv[i], 0, length);
            std::memcpy(argv[i], shown.data(), std::min(length, shown.size()));
        }
    }
    if (!qvox::database::isDatabaseUrl(value)) return "--database needs a postgresql:// URL";
    if (!qvox::database::readableUrl(value))
        return "the database address cannot be read (characters such as / ? @ # % in the user name or password "
               "must be percent-encoded: %2F %3F %40 %23 %25)";
    url = value;
    return {};
}

// q_vox_server export --database URL DIR [--replace] [--class NAME]
int runExport(int argc, char** argv) {
    std::string url, folder, className;
    bool replace = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--database" || arg == "--database-file") {
            if (const std::string error = takeDatabaseOption(argc, argv, i, url); !error.empty())
                return usageError(error);
        } else if (arg == "--replace") {
            replace = true;
        } else if (arg == "--class") {
            if (i + 1 >= argc || std::string(argv[i + 1]).empty()) return usageError("--class needs a class's name");
            className = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (folder.empty()) {
            folder = arg;
        } else {
            return usageError("one folder only");
        }
    }
    if (url.empty() && std::getenv(kUrlEnvironment)) url = std::getenv(kUrlEnvironment);
    if (url.empty()) return usageError("export needs --database URL");
    if (!qvox::database::readableUrl(url)) return usageError(qvox::database::describeDatabase(url));
    if (folder.empty()) return usageError("export needs the folder to write into");
    // The same export as q_vox_results --export; here every failure is 1.
    const auto outcome = qvox::database::runExport({url, folder, replace, className}, "q_vox_server", std::cout, std::cerr);
    return outcome == qvox::database::ExportOutcome::Written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "export") return runExport(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "user") return runUserCommand(argc, argv);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "q_vox_server " << qvox::kVersion << "\n";
            return 0;
        } else if (arg == "--listen") {
            if (!hasValue || !parseListen(argv[++i], options.server))
                return usageError("--listen needs ADDR:PORT, such as 127.0.0.1:8080 or [::1]:8080");
        } else if (arg == "--database" || arg == "--database-file") {
            if (const std::string error = takeDatabaseOption(argc, argv, i, options.database); !error.empty())
                return usageError(error);
        } else if (arg == "--idle-timeout") {
            unsigned value = 0;
            const std::string text = hasValue ? argv[++i] : "";
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0)
                return usageError("--idle-timeout needs a whole number of seconds, at least 1");
            options.server.idleTimeout = std::chrono::seconds(value);
        } else if (arg == "--behind-https") {
            options.behindHttps = true;
        } else if (arg == "--web") {
            if (!hasValue) return usageError("--web needs a folder");
            options.web = argv[++i];
        } else if (arg == "--public-name") {
            const std::string name = hasValue ? argv[++i] : "";
            if (RequestPolicy::hostOf(name).empty())
                return usageError("--public-name needs a host name, such as tests.school.example");
            options.publicNames.push_back(name);
        } else if (arg == "--new-tests-per-minute") {
            const auto value = positiveNumber(hasValue ? argv[++i] : "");
            if (!value || *value > 1000000) return usageError("--new-tests-per-minute needs a whole number of at least 1");
            options.newTestsPerMinute = static_cast<unsigned>(*value);
        } else if (arg == "--expire-unfinished") {
            const std::string text = hasValue ? argv[++i] : "";
            const auto value = text == "0" ? std::optional<unsigned long>(0) : positiveNumber(text);
            if (!value || *value > 24 * 365 * 10)
                return usageError("--expire-unfinished needs a whole number of hours (0: never)");
            options.expireHours = static_cast<unsigned>(*value);
        } else if (arg == "--keep-answers") {
            const std::string text = hasValue ? argv[++i] : "";
            const auto value = text == "0" || text == "never" ? std::optional<unsigned long>(0) : positiveNumber(text);
            if (!value || *value > 365 * 100)
                return usageError("--keep-answers needs a whole number of days (0 or never: keep them for good)");
            options.keepAnswersDays = static_cast<unsigned>(*value);
        } else if (arg == "--max-connections") {
            unsigned long value = 0;
            const std::string text = hasValue ? argv[++i] : "";
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0)
                return usageError("--max-connections needs a whole number of at least 1");
            options.server.maxConnections = value;
        } else if (arg == "--max-connections-per-address") {
            unsigned long value = 0;
            const std::string text = hasValue ? argv[++i] : "";
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0)
                return usageError("--max-connections-per-address needs a whole number of at least 1");
            options.server.maxConnectionsPerAddress = value;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (options.folder.empty()) {
            options.folder = arg;
        } else {
            return usageError("one working folder only");
        }
    }
    if (options.database.empty() && std::getenv(kUrlEnvironment)) {
        options.database = std::getenv(kUrlEnvironment);
        if (!qvox::database::isDatabaseUrl(options.database) || !qvox::database::readableUrl(options.database))
            return usageError(std::string(kUrlEnvironment) + " holds no readable postgresql:// URL");
    }
    if (options.folder.empty() && options.database.empty()) return usageError("the working folder is missing");
    // Whoever started the server may stop reading its output; a message
    // written then must not end it.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        std::string wordFile = options.folder.empty() ? "" : options.folder + "/" + qvox::kWordFilePath;
        if (wordFile.empty() || !exists(wordFile)) wordFile = sharedPath(qvox::kWordFilePath, QVOX_SOURCE_WORD_FILE);
        // Checked now, so that a bad word file stops the start, not a taker.
        qvox::WordList check;
        check.load(wordFile);
        if (check.size() < qvox::kShuffledLines) throw std::runtime_error(wordFile + ": too short for a test");

        const std::string web = options.web.empty() ? sharedPath("web", QVOX_SOURCE_WEB_ROOT) : options.web;
        const StaticFiles files(web);
        // Every worker may hold one database connection at a time.
        std::unique_ptr<Store> stored;
        if (!options.folder.empty() && !isFolder(options.folder))
            throw std::runtime_error(options.folder + ": no such folder (create it, or name the folder that holds the results)");
        std::unique_ptr<AccountStore> accounts;
        if (options.database.empty()) {
            stored = std::make_unique<SqliteStore>(options.folder);
            accounts = std::make_unique<SqliteAccounts>(options.folder);
        } else {
            // A request on PostgreSQL mostly waits for its commit to reach
            // the disk; more of them under way share each flush (group
            // commit), at a few database sessions per process.
            options.server.workers = std::max(options.server.workers, kDatabaseWorkers);
            auto pg = std::make_unique<PgStore>(options.database, options.server.workers);
            accounts = std::make_unique<PgAccounts>(*pg);
            stored = std::move(pg);
        }
        Store& store = *stored;
        Api api(store, wordFile);
        TeachOptions teachOptions;
        teachOptions.folder = options.database.empty() ? options.folder : std::string();
        teachOptions.secureCookie = options.behindHttps;
        // Installed, q_vox_results lies beside the server; run from the build tree, in it.
        teachOptions.resultsProgram = executableFolder() + "/q_vox_results";
        if (!exists(teachOptions.resultsProgram)) teachOptions.resultsProgram = QVOX_BUILD_RESULTS_PROGRAM;
        teachOptions.databaseUrl = options.database;
        TeachApi teach(api, *accounts, teachOptions);

        // One address may start this many tests a minute (twice as many at
        // once): a class behind one router starts one each, and a page that
        // retries a few more.
        auto newTests = std::make_shared<RateLimit>(options.newTestsPerMinute, 2.0 * options.newTestsPerMinute);
        api.routes().addGuard([newTests](const Request& request, const Route& route) -> std::optional<ApiResponse> {
            if (route.method != "POST" || route.pattern != "/api/tests" || newTests->allow(request.peer))
                return std::nullopt;
            return errorReply(429, "too many new tests from this address; please wait a minute and try again")
                .with("Retry-After", "60");
        });
        options.server.hostNames = serverHostNames(options.server.address, options.publicNames);
        HttpServer server(api, files, options.server);
        const std::string place =
            options.database.empty() ? options.folder : qvox::database::describeDatabase(options.database);
        const std::vector<std::string> urls = server.urlsToOpen();
        std::cout << "Q_Vox server for " << place << ": open " << urls.front() << std::endl;
        for (std::size_t i = 1; i < urls.size(); ++i) std::cout << "  or " << urls[i] << std::endl;

        // Tests whose last set came in but whose save did not complete: a
        // crash in between, or a file that failed. Saved exactly once, from
        // now on and every few seconds, while the server already serves: a
        // locked file must not keep every taker waiting for the start.
        const auto report = [](const std::string& message) { std::cerr << "q_vox_server: " << message << std::endl; };
        // Tests nobody has answered for --expire-unfinished hours are
        // removed (finished ones and their results never), looked for every
        // ten minutes.
        const std::chrono::hours expireAfter(options.expireHours);
        // A saved test's answers (its sets) go after --keep-answers days,
        // a small batch at a time between requests; its result stays.
        const std::chrono::hours keepAnswers(24 * options.keepAnswersDays);
        auto lastSweep = std::chrono::steady_clock::now() - std::chrono::hours(1);
        long long answersRemoved = 0;
        const auto housekeeping = [&store, expireAfter, keepAnswers, &lastSweep, &answersRemoved, report] {
            if (keepAnswers.count() != 0) {
                const auto before = std::chrono::system_clock::now() - keepAnswers;
                for (int batch = 0; batch < kOldSetBatchesPerRound; ++batch) {
                    const int removed = store.removeOldSets(before, kOldSetBatch);
                    answersRemoved += removed;
                    if (removed < kOldSetBatch) break;
                }
            }
            if (std::chrono::steady_clock::now() - lastSweep < std::chrono::minutes(10)) return;
            lastSweep = std::chrono::steady_clock::now();
            if (answersRemoved > 0)
                report("the answers of " + std::to_string(answersRemoved) + " saved tests removed, older than " +
                       std::to_string(keepAnswers.count() / 24) + " days (their results stay)");
            answersRemoved = 0;
            if (expireAfter.count() == 0) return;
            if (const int removed = store.removeAbandoned(std::chrono::system_clock::now() - expireAfter))
                report(std::to_string(removed) + " unfinished tests removed, untouched for " +
                       std::to_string(expireAfter.count()) + " hours");
        };
        SaveRetry retry(store, wordFile, std::chrono::seconds(2), report, housekeeping);
        server.run();
    } catch (const qvox::EngineError& error) {
        std::cerr << "q_vox_server: " << qvox::codepage::toUtf8(error.what()) << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "q_vox_server: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

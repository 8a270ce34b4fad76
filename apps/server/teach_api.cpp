/*
 * Registers the teachers' routes on the Api's route table and answers them. A session cookie
 * authenticates each Teacher request against the account store, and a guard refuses state-changing
 * requests from other origins. Every class handler first resolves the class through ownClass, so
 * another teacher's class answers 404 like a missing one. Downloads do one of three things: stream
 * a class's stored file, stream q_vox_results output, or have q_vox_results write a PDF to a
 * temporary folder that is sent once it is complete. Failed sign-ins are counted in limit_ per
 * user key and address.
 */
#include "server/teach_api.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "engine/item_log.h"
#include "engine/results_file.h"
#include "server/classes.h"
#include "server/credentials.h"
#include "server/qr_svg.h"
#include "server/results_command.h"

namespace qvox::server {
namespace {

using Json = nlohmann::ordered_json;

// Serialises with no indentation; the replace handler turns invalid UTF-8 in a stored name or
// setting into U+FFFD instead of throwing, so an odd byte never makes the answer itself fail.
ApiResponse reply(unsigned status, const Json& body) {
    ApiResponse response;
    response.status = status;
    response.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return response;
}

// Lowers only A to Z and leaves every other byte, UTF-8 included, as it is; enough for comparing
// host names in sameOrigin.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Accepts 1 to 18 decimal digits only, so there is no sign, blank or overflow: eighteen nines
// still fit in a long long. Example: "007" gives 7, while "-1" or "" give nothing. It serves both
// class IDs in paths and the takers cursor.
std::optional<long long> classId(std::string_view text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Only the exact value 1 turns the option on; "true" or "yes" leave flagged takers in.
bool leaveOutFlagged(const RouteCall& call) {
    const auto value = call.request.queryValue("leave_out_flagged");
    return value && *value == "1";
}

// Shared answer for every route that needs the results program when options_.resultsProgram is
// empty.
ApiResponse resultsProgramMissing() {
    return errorReply(503, "q_vox_results is not installed beside the server");
}

// Every method but GET, HEAD and OPTIONS counts as a change, so PATCH, DELETE and unknown methods
// all pass through the origin guard.
bool changesState(const Request& request) {
    return request.method != "GET" && request.method != "HEAD" && request.method != "OPTIONS";
}

}  // namespace

bool sameOrigin(const Request& request) {
    if (const auto origin = request.header("origin")) {
        const std::size_t scheme = origin->find("://");
        const auto host = request.header("host");
        if (scheme == std::string_view::npos || !host) return false;
        return lowerAscii(origin->substr(scheme + 3)) == lowerAscii(*host);
    }
    // Without Origin, only Sec-Fetch-Site: same-origin passes, so a request carrying neither
    // header is refused.
    const auto site = request.header("sec-fetch-site");
    return site && *site == "same-origin";
}

TeachApi::TeachApi(Api& api, AccountStore& accounts, TeachOptions options)
    : api_(api), accounts_(accounts), options_(std::move(options)) {
    Routes& routes = api_.routes();
    // A cookie of the wrong shape is turned away before it is hashed or looked up. Only the hash
    // of the secret reaches the store, with sessionIdle as the idle limit.
    routes.setAuthenticate([this](const Request& request) -> std::optional<SignedIn> {
        const auto secret = request.cookie(kSessionCookie);
        if (!secret || !isSessionShape(*secret)) return std::nullopt;
        return accounts_.session(sessionHash(*secret), Clock::now(), options_.sessionIdle);
    });
    // A page elsewhere cannot make a signed-in teacher's browser change
    // anything, nor sign it in to an account of its choosing.
    routes.addGuard([](const Request& request, const Route& route) -> std::optional<ApiResponse> {
        // Sign-in is checked even without a cookie; other changes are checked only when a session
        // cookie is sent, since without one they cannot act as a teacher.
        const bool signIn = route.pattern == "/api/session" && request.method == "POST";
        if (!changesState(request) || (!signIn && !request.cookie(kSessionCookie))) return std::nullopt;
        if (sameOrigin(request)) return std::nullopt;
        return errorReply(403, "this request must come from the server's own pages");
    });
    routes.add({"POST", "/api/session", Access::Anyone, [this](const RouteCall& call) { return signIn(call); }});
    routes.add({"GET", "/api/session", Access::Teacher,
                [](const RouteCall& call) { return reply(200, Json{{"user", call.teacher->name}}); }});
    routes.add({"DELETE", "/api/session", Access::Teacher, [this](const RouteCall& call) { return signOut(call); }});
    routes.add({"POST", "/api/classes", Access::Teacher, [this](const RouteCall& call) { return createClass(call); }});
    routes.add({"GET", "/api/classes", Access::Teacher, [this](const RouteCall& call) { return listClasses(call); }});
    routes.add({"GET", "/api/classes/{class}", Access::Teacher, [this](const RouteCall& call) { return showClass(call); }});
    routes.add({"PATCH", "/api/classes/{class}", Access::Teacher,
                [this](const RouteCall& call) { return changeClass(call); }});
    routes.add({"POST", "/api/classes/{class}/attempts", Access::Teacher,
                [this](const RouteCall& call) { return allowAttempt(call); }});
    routes.add({"GET", "/api/classes/{class}/takers", Access::Teacher,
                [this](const RouteCall& call) { return takers(call); }});
    routes.add({"GET", "/api/classes/{class}/qr.svg", Access::Teacher,
                [this](const RouteCall& call) { return qrCode(call); }});
    routes.add({"GET", "/api/classes/{class}/files/{file}", Access::Teacher,
                [this](const RouteCall& call) { return download(call); }});
    routes.add({"GET", "/api/classes/{class}/summary", Access::Teacher,
                [this](const RouteCall& call) { return summary(call); }});
    routes.add({"GET", "/api/classes/{class}/glance", Access::Teacher,
                [this](const RouteCall& call) { return glance(call); }});
    // Gives the Api the same account store the routes here use.
    api_.useClasses(accounts_);
}

// Clearing sends an empty value with Max-Age=0 so the browser drops the cookie. Secure is added
// only when secureCookie is set, so a plain-HTTP setup still gets the cookie back.
std::string TeachApi::cookie(const std::string& value, bool clear) const {
    std::string text = std::string(kSessionCookie) + "=" + value + "; HttpOnly; SameSite=Strict; Path=/";
    if (clear) text += "; Max-Age=0";
    if (options_.secureCookie) text += "; Secure";
    return text;
}

ApiResponse TeachApi::signIn(const RouteCall& call) {
    // Parsed without exceptions: malformed JSON becomes a discarded value, which is not an object
    // and so gets the 400.
    const Json body = Json::parse(call.request.body, nullptr, false);
    if (!body.is_object() || !body.contains("user") || !body["user"].is_string() || !body.contains("password") ||
        !body["password"].is_string())
        return errorReply(400, "user and password must be texts");
    const std::string user = body["user"].get<std::string>();
    const std::string password = body["password"].get<std::string>();
    const auto now = SignInLimit::Clock::now();
    // The limit is keyed on takerKey of the user name together with the address, so spellings of a
    // name that give the same key share one count.
    const std::string limitKey = takerKey(user);
    // Behind the HTTPS proxy every request comes from the proxy: the
    // teacher's own address is the one it passes on.
    std::string address = call.request.peer;
    // The header is used only when secureCookie says a proxy is in front; otherwise the peer
    // address stands, since the header would come straight from the client.
    if (const auto real = call.request.header("x-real-ip"); real && options_.secureCookie && !real->empty())
        address = std::string(*real);
    // Checked before the password, so a refused pair costs no hash; Retry-After carries the
    // seconds left.
    if (const long long wait = limit_.waitSeconds(limitKey, address, now); wait > 0) {
        ApiResponse refusal = errorReply(429, "too many failed sign-ins: wait a few minutes, then try again");
        refusal.with("Retry-After", std::to_string(wait));
        return refusal;
    }
    const auto account = accounts_.teacher(user);
    bool matches = false;
    // An unknown user still goes through spendPasswordCheck, so both kinds of failure take a
    // password check and give the same 401.
    if (account) matches = passwordMatches(account->passwordHash, password);
    else spendPasswordCheck(password);
    if (!matches) {
        // Only failures are counted; nothing here resets the count on success.
        limit_.failed(limitKey, address, now);
        return errorReply(401, "wrong user name or password");
    }
    // The browser gets the secret, while the store keeps only its hash, tied to the teacher's
    // account id.
    const std::string secret = newSessionSecret();
    accounts_.addSession(sessionHash(secret), account->id, Clock::now());
    ApiResponse response = reply(200, Json{{"user", account->name}});
    response.with("Set-Cookie", cookie(secret, false));
    return response;
}

ApiResponse TeachApi::signOut(const RouteCall& call) {
    // Ends only the session whose hash authenticated this request; the teacher's other sessions
    // stay.
    accounts_.endSession(call.teacher->sessionHash);
    ApiResponse response;
    response.status = 204;
    response.with("Set-Cookie", cookie("", true));
    return response;
}

Json TeachApi::classJson(const ClassRecord& record, const Request& request) const {
    const ClassSettings& settings = record.settings;
    std::string link = "/?class=" + record.token;
    if (const auto host = request.header("host")) link = (options_.secureCookie ? "https://" : "http://") + std::string(*host) + link;
    Json out{{"class", record.id},
             {"name", settings.name},
             {"link", link},
             {"open", record.open},
             {"code", codeChoiceName(settings.code)}};
    // class_code appears only when the class uses its own code; folder appears only when the class
    // has files on disk.
    if (settings.code == CodeChoice::Class) out["class_code"] = settings.classCode;
    out["attempts"] = settings.oneAttempt ? "one" : "any";
    out["return_link"] = settings.returnLink;
    out["id_from_link"] = settings.idFromLink;
    out["show_scores"] = settings.showScores;
    if (!record.folder.empty()) out["folder"] = record.folder;
    out["created"] = utcText(record.created);
    return out;
}

std::string TeachApi::makeClassFolder(const std::string& className) const {
    // The classes folder is made on first use. EEXIST is fine; any other failure throws.
    const std::string classes = options_.folder + "/classes";
    if (::mkdir(classes.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error(classes + ": " + std::strerror(errno));
    const std::string base = folderNameFor(className);
    // Tries the base name, then base-2 up to base-999, so a class named like an existing folder
    // gets the next free suffix. After 999 taken names it throws.
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        const std::string path = classes + "/" + name;
        // mkdir is the claim: two classes made at once never share a folder.
        if (::mkdir(path.c_str(), 0755) != 0) {
            if (errno == EEXIST) continue;
            throw std::runtime_error(path + ": " + std::strerror(errno));
        }
        // Both files are created empty, or left as they are if present (O_APPEND, no O_TRUNC), so
        // download and q_vox_results find them before any test is taken.
        for (const char* file : {kResultsFilePath, kItemLogPath}) {
            const std::string filePath = path + "/" + file;
            const int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd < 0) throw std::runtime_error(filePath + ": " + std::strerror(errno));
            ::close(fd);
        }
        // The path is relative to options_.folder; it is what record.folder holds and what
        // download and commandArguments prefix.
        return "classes/" + name;
    }
    throw std::runtime_error(classes + ": no free folder name for the class");
}

ApiResponse TeachApi::createClass(const RouteCall& call) {
    bool hasClassCode = false;
    Parsed<ClassSettings> parsed = parseClassSettings(call.request.body, hasClassCode);
    if (!parsed.value) return errorReply(400, parsed.error);
    ClassSettings settings = *parsed.value;
    // With no code given, the first seven characters of a new random token are read as hexadecimal
    // and taken modulo kMaxCode + 1, so the code lies in 0..kMaxCode.
    if (settings.code == CodeChoice::Class && !hasClassCode)
        settings.classCode = static_cast<int>(std::stoul(randomToken().substr(0, 7), nullptr, 16) % (kMaxCode + 1));
    // A quick per-teacher name check. The logic_error from addClass below gets the same 409,
    // covering a name taken in between.
    for (const ClassRecord& mine : accounts_.classes(call.teacher->teacher))
        if (mine.settings.name == settings.name) return errorReply(409, "you have a class of that name already");
    // Without a working folder (the PostgreSQL setup) the class gets no folder, and its files are
    // read through the store.
    const std::string folder = options_.folder.empty() ? std::string() : makeClassFolder(settings.name);
    ClassRecord record;
    try {
        record = accounts_.addClass(call.teacher->teacher, settings, randomToken(), folder, Clock::now());
    } catch (const std::logic_error&) {
        return errorReply(409, "you have a class of that name already");
    }
    Json body = classJson(record, call.request);
    return reply(201, body);
}

std::optional<ClassRecord> TeachApi::ownClass(const RouteCall& call) {
    // A malformed ID and another teacher's class both give nothing, so callers answer 404 alike
    // and never show that another's class exists.
    const auto id = classId(call.params[0]);
    if (!id) return std::nullopt;
    auto found = accounts_.classById(*id);
    if (!found || found->teacher != call.teacher->teacher) return std::nullopt;
    return found;
}

ApiResponse TeachApi::listClasses(const RouteCall& call) {
    Json list = Json::array();
    for (const ClassRecord& record : accounts_.classes(call.teacher->teacher)) list.push_back(classJson(record, call.request));
    return reply(200, Json{{"classes", list}});
}

ApiResponse TeachApi::showClass(const RouteCall& call) {
    const auto found = ownClass(call);
    if (!found) return errorReply(404, "no such class");
    return reply(200, classJson(*found, call.request));
}

ApiResponse TeachApi::changeClass(const RouteCall& call) {
    auto found = ownClass(call);
    if (!found) return errorReply(404, "no such class");
    const Json body = Json::parse(call.request.body, nullptr, false);
    // The body must have exactly one member, open, holding a boolean; anything else, extra members
    // included, is 400.
    if (!body.is_object() || !body.contains("open") || !body["open"].is_boolean() || body.size() != 1)
        return errorReply(400, "the body must be {\"open\": true} or {\"open\": false}");
    found->open = body["open"].get<bool>();
    // The answer is built from the changed copy, so it shows the new state without a second read.
    accounts_.setOpen(found->id, found->open);
    return reply(200, classJson(*found, call.request));
}

ApiResponse TeachApi::takers(const RouteCall& call) {
    const auto found = ownClass(call);
    if (!found) return errorReply(404, "no such class");
    long long cursor = 0;
    // since follows classId's rules (digits only); when it is absent the cursor is 0.
    if (const auto since = call.request.queryValue("since")) {
        const auto parsed = classId(*since);
        if (!parsed) return errorReply(400, "since must be the cursor of an earlier answer");
        cursor = *parsed;
    }
    Json takers = api_.classTakers(found->id, cursor);
    return reply(200, Json{{"cursor", cursor}, {"takers", std::move(takers)}});
}

ApiResponse TeachApi::qrCode(const RouteCall& call) {
    const auto found = ownClass(call);
    if (!found) return errorReply(404, "no such class");
    ApiResponse response;
    // The QR code holds the same link classJson gives, which is absolute whenever the request has
    // Host.
    response.body = qrSvg(classJson(*found, call.request)["link"].get<std::string>());
    response.contentType = "image/svg+xml";
    return response;
}

ApiResponse TeachApi::download(const RouteCall& call) {
    const auto found = ownClass(call);
    if (!found) return errorReply(404, "no such class");
    const std::string& file = call.params[1];
    // A name that says which class and when: "7b-english-2026-12-17-q_vox_dat.txt".
    const std::string stem = folderNameFor(found->settings.name) + "-" + utcText(Clock::now()).substr(0, 10);
    const std::string disposition = "attachment; filename=\"" + stem + "-" + file + "\"";
    const std::pair<const char*, const char*> commands[] = {
        {"results.csv", "--csv"}, {"matrix.csv", "--matrix"}, {"items.csv", "--items"}};
    const std::pair<const char*, const char*> reports[] = {{"class-report.pdf", "--class-report"},
                                                            {"taker-reports.pdf", "--taker-reports"}};
    // Reports are matched first. Content-Disposition is added only on success, so an error status
    // stays a plain error answer.
    for (const auto& [name, command] : reports) {
        if (file != name) continue;
        ApiResponse response = reportPdf(*found, command, leaveOutFlagged(call));
        if (response.status == 200) response.with("Content-Disposition", disposition);
        return response;
    }
    for (const auto& [name, command] : commands) {
        if (file != name) continue;
        if (options_.resultsProgram.empty()) return resultsProgramMissing();
        ApiResponse response;
        response.contentType = "text/csv; charset=utf-8";
        // Exit 2 with output: lines that are not records were reported and skipped.
        response.bodySource =
            std::make_shared<CommandStream>(options_.resultsProgram, commandArguments(*found, command, false),
                                            std::vector<int>{2});
        response.with("Content-Disposition", disposition);
        return response;
    }
    // Any name not matched above, a path included, is 404 before a file path is built from it.
    if (file != kResultsFilePath && file != kItemLogPath) return errorReply(404, "no such file");
    ApiResponse response;
    // The stored files are windows-1252; the item log is served as CSV, the results file as plain
    // text.
    response.contentType = file == kItemLogPath ? "text/csv; charset=windows-1252" : "text/plain; charset=windows-1252";
    // A class with a folder is sent from disk; a database class is read through the Api.
    if (!found->folder.empty()) {
        // The file exactly as stored, sent as it is read.
        response.bodyFile = options_.folder + "/" + found->folder + "/" + file;
    } else {
        response.bodySource = api_.classFileSource(found->id, file == kItemLogPath);
    }
    response.with("Content-Disposition", disposition);
    return response;
}

std::vector<std::string> TeachApi::commandArguments(const ClassRecord& record, const std::string& command,
                                                    bool leaveOutFlagged) {
    std::vector<std::string> args{command};
    if (leaveOutFlagged) args.emplace_back("--leave-out-flagged");
    // Folder case: a single file argument. --matrix and --items get the item log path; the other
    // four listed commands get the results file.
    if (!record.folder.empty()) {
        const std::string folder = options_.folder + "/" + record.folder + "/";
        // The item log is read from beside the results file for --csv and the reports.
        const bool results = command == "--csv" || command == "--summary" || command == "--class-report" ||
                             command == "--taker-reports";
        args.push_back(folder + (results ? kResultsFilePath : kItemLogPath));
    } else {
        // Database case: --class NAME URL, which puts the name second from the end.
        args.emplace_back("--class");
        args.push_back(record.settings.name);
        args.push_back(options_.databaseUrl);
        // Another teacher's class of the same name is told apart by its teacher.
        if (accounts_.classesNamed(record.settings.name).size() > 1) {
            std::string owner;
            // The owner's name is found by scanning every teacher for the account whose id matches
            // the class's teacher.
            for (const std::string& name : accounts_.teacherNames())
                if (const auto account = accounts_.teacher(name); account && account->id == record.teacher) owner = name;
            args[args.size() - 2] = owner + "/" + record.settings.name;
        }
    }
    return args;
}

ApiResponse TeachApi::fromCommandLine(const ClassRecord& record, const std::string& command, bool leaveOutFlagged,
                                      const char* contentType, const std::vector<std::string>& more) {
    if (options_.resultsProgram.empty()) return resultsProgramMissing();
    std::vector<std::string> args = commandArguments(record, command, leaveOutFlagged);
    // The extra options go right after the command, before --leave-out-flagged and the file or
    // class. Example: --summary plus {--json} gives --summary --json FILE.
    args.insert(args.begin() + 1, more.begin(), more.end());
    const CommandOutput run = runCommand(options_.resultsProgram, args);
    // Exit 2 with output: lines that are not records were reported and skipped.
    if (run.exitCode != 0 && run.out.empty()) {
        std::cerr << "q_vox_server: q_vox_results " << command << ": " << run.err << std::flush;
        return errorReply(503, "the class's results cannot be read just now");
    }
    ApiResponse response;
    response.contentType = contentType;
    response.body = run.out;
    return response;
}

namespace {

// A folder of the system's temporary space for one PDF, gone with its
// contents when this goes.
class ScratchFolder {
public:
    // Uses TMPDIR when set and non-empty, else /tmp; mkdtemp replaces the X's and makes a folder
    // with a unique name.
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/q_vox_server-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder: " + std::string(std::strerror(errno)));
        path_ = pattern;
    }
    // Removes the folder and everything in it; errors are ignored because a destructor must not
    // throw.
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Not copyable, so only one owner ever removes the folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A finished PDF sent from its temporary file a piece at a time, so that a
// class's taker reports (thousands of pages) never sit in memory; the
// folder goes when the sending ends or the connection does.
class ScratchFileSource : public BodySource {
public:
    // Takes over the folder so the PDF outlives reportPdf. The file is opened now, so a missing
    // PDF throws here rather than in the middle of sending.
    ScratchFileSource(std::unique_ptr<ScratchFolder> folder, const std::string& path)
        : folder_(std::move(folder)), in_(path, std::ios::binary) {
        if (!in_) throw std::runtime_error("cannot open " + path);
    }
    // Reads up to 64 KiB per call. The last, shorter piece is still appended, and false then tells
    // the caller it was the last one.
    bool next(std::string& piece) override {
        char buffer[1 << 16];
        in_.read(buffer, sizeof buffer);
        if (in_.bad()) throw std::runtime_error("the report could not be read back");
        piece.append(buffer, static_cast<std::size_t>(in_.gcount()));
        return !in_.eof();
    }

private:
    // Declared before in_, so in_ is destroyed first and the file is closed before the folder is
    // removed.
    std::unique_ptr<ScratchFolder> folder_;
    std::ifstream in_;
};

}  // namespace

ApiResponse TeachApi::reportPdf(const ClassRecord& record, const std::string& command, bool leaveOutFlagged) {
    if (options_.resultsProgram.empty()) return resultsProgramMissing();
    // The PDF is whole before a byte is sent: a failure is an error status,
    // never a cut-off file the browser saves as if complete.
    auto scratch = std::make_unique<ScratchFolder>();
    // The PDF path and title go right after the command: COMMAND PDF --title NAME
    // [--leave-out-flagged] FILE-or-class.
    const std::string pdf = scratch->file("report.pdf");
    std::vector<std::string> args = commandArguments(record, command, leaveOutFlagged);
    args.insert(args.begin() + 1, {pdf, "--title", record.settings.name});
    const CommandOutput run = runCommand(options_.resultsProgram, args);
    // Unlike the CSV and summary paths, any non-zero exit here is a failure, whether or not there
    // is output.
    if (run.exitCode != 0) {
        // The command line's own words for a class whose results hold no record yet.
        if (run.err.find("holds no result record") != std::string::npos)
            return errorReply(404, "no test of this class is finished yet");
        std::cerr << "q_vox_server: q_vox_results " << command << ": " << run.err << std::flush;
        return errorReply(503, "the report cannot be made just now");
    }
    ApiResponse response;
    // The scratch folder moves into the source, so it is removed only when the source is destroyed
    // after sending or dropping.
    response.bodySource = std::make_shared<ScratchFileSource>(std::move(scratch), pdf);
    response.contentType = "application/pdf";
    return response;
}

ApiResponse TeachApi::summary(const RouteCall& call) {
    const auto found = ownClass(call);
    if (!found) return errorReply(404, "no such class");
    return fromCommandLine(*found, "--summary", leaveOutFlagged(call), "text/plain; charset=utf-8");
}

ApiResponse TeachApi::glance(const RouteCall& call) {
    const auto found = ownClass(call);
    if (!found) return errorReply(404, "no such class");
    // The same run as summary, with --json added after the command and the output answered as
    // JSON.
    return fromCommandLine(*found, "--summary", leaveOutFlagged(call), "application/json", {"--json"});
}

ApiResponse TeachApi::allowAttempt(const RouteCall& call) {
    const auto found = ownClass(call);
    if (!found) return errorReply(404, "no such class");
    const Json body = Json::parse(call.request.body, nullptr, false);
    // What is stored and returned is the key derived from the text, not the text itself; a taker
    // whose key is empty is refused.
    if (!body.is_object() || !body.contains("taker") || !body["taker"].is_string() ||
        takerKey(body["taker"].get<std::string>()).empty())
        return errorReply(400, "taker must be the taker's name or ID");
    const std::string key = takerKey(body["taker"].get<std::string>());
    const int extra = accounts_.allowAnother(found->id, key);
    return reply(200, Json{{"taker", key}, {"extra_attempts", extra}});
}

}  // namespace qvox::server

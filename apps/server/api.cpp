/*
 * Serves the JSON API through which a taker starts, looks up and answers a test, and through which
 * class tests are joined and listed. Requests enter at handle, which dispatches through routes_
 * and turns store and engine failures into 503 and 500 replies. start and create make a test,
 * answer records each set, and show reports a test's state. Each of these rebuilds the test's
 * state from its stored sets by replay with words_, and the store saves the result when the last
 * set arrives. useClasses must run before any class feature works: until then accounts_ is null,
 * no join route exists and create ignores a "class" key.
 */
#include "server/api.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <nlohmann/json.hpp>
#include <chrono>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "database/results_table.h"
#include "engine/codepage.h"
#include "engine/errors.h"
#include "engine/scoring.h"
#include "results/learner_sentence.h"
#include "server/classes.h"
#include "server/credentials.h"
#include "server/json_text.h"
#include "server/replay.h"
#include "server/request_body.h"

namespace qvox::server {
namespace {

using Json = nlohmann::ordered_json;

// 16 random bytes, 128 bits, which become 32 hex characters; isTokenShape checks for that length.
constexpr std::size_t kTokenBytes = 16;

ApiResponse reply(unsigned status, const Json& body) {
    ApiResponse response;
    response.status = status;
    // Invalid UTF-8 cannot reach here (bodies are checked, words are converted),
    // but a reply must never throw half-way.
    response.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return response;
}

ApiResponse error(unsigned status, const std::string& text) {
    return errorReply(status, text);
}

// Gauge 0 is the error count and gauges 1 to 5 are the 6k to 10k levels; "err" is written last,
// the order nextSetReply copies by hand.
Json gaugesJson(const std::array<std::int32_t, 6>& gauges) {
    return Json{{"6k", gauges[1]}, {"7k", gauges[2]},  {"8k", gauges[3]},
                {"9k", gauges[4]}, {"10k", gauges[5]}, {"err", gauges[0]}};
}

// The server's log: one line each, and the same line at most once a second,
// so that a database away for a minute does not flood it.
void logLine(const std::string& line) {
    // These statics are shared by every thread through the mutex. Only a repeat of the most recent
    // line is held back, so two failures that alternate are both logged each time.
    static std::mutex mutex;
    static std::string last;
    static std::chrono::steady_clock::time_point lastAt;
    std::lock_guard lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (line == last && now - lastAt < std::chrono::seconds(1)) return;
    last = line;
    lastAt = now;
    std::cerr << "q_vox_server: " << line << std::endl;
}

// The taker is told in plain words; the technical reason (a file's name and
// an error number) is for the server's log and the teachers.
std::string reasonForTaker(const SaveOutcome& outcome) {
    // An empty reason or kSavePending means no save has been completed or reported for this test
    // yet.
    if (outcome.reason.empty() || outcome.reason == kSavePending) return "the result is still being saved";
    if (outcome.lineSaved)
        return "the result line was saved, but the answers to each word could not be written yet; they will be "
               "added";
    return "the result could not be written to the results files just now";
}

// The answer to a set while the test goes on, the most frequent answer of
// all, written as reply() would write the same object, key order included.
ApiResponse nextSetReply(const ReplayedTest& replayed) {
    ApiResponse response;
    std::string& out = response.body;
    // The reserve is a size estimate: about 160 bytes for the keys, gauges and set number, and 24
    // per word; the string grows past it if needed.
    out.reserve(160 + 24 * replayed.words.size());
    // Each key prefix is paired with the gauges index it prints, so "err" (index 0) comes last, as
    // in gaugesJson.
    static constexpr std::pair<const char*, std::size_t> kGauges[] = {
        {R"({"gauges":{"6k":)", 1}, {R"(,"7k":)", 2}, {R"(,"8k":)", 3}, {R"(,"9k":)", 4}, {R"(,"10k":)", 5}, {R"(,"err":)", 0}};
    for (const auto& [key, level] : kGauges) {
        out += key;
        appendJsonNumber(out, replayed.gauges[level]);
    }
    out += R"(},"set":)";
    appendJsonNumber(out, replayed.nextSet);
    out += R"(,"words":[)";
    for (std::size_t i = 0; i < replayed.words.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendJsonString(out, replayed.words[i]);
    }
    out += "]}";
    return response;
}

// Always sets raw, adjusted, sentence and saved. reason appears only when the save failed, and
// line_saved only when the result line got through but the item rows did not.
void addOutcome(Json& body, const ReplayedTest& replayed, const SaveOutcome& outcome) {
    body["raw"] = replayed.raw;
    body["adjusted"] = replayed.adjusted;
    // What the learner reads about it: keys into the page's message files.
    Json sentence = Json::array();
    // The sentence depends on the adjusted score and the error gauge, gauges[0].
    for (const std::string_view key : results::learnerSentence(replayed.adjusted, replayed.gauges[0]))
        sentence.push_back(std::string(key));
    body["sentence"] = std::move(sentence);
    body["saved"] = outcome.saved;
    if (!outcome.saved) body["reason"] = reasonForTaker(outcome);
    if (!outcome.saved && outcome.lineSaved) body["line_saved"] = true;
}

// Accepts 1 to 4 digits with no leading zero, so from_chars cannot overflow an int. For example,
// "20" gives 20, while "020", "+2" and "" give nullopt. "0" and numbers above the last set pass
// here; answer rejects them through the store's result.
std::optional<int> setNumber(std::string_view text) {
    // One spelling per set: "01" is not set 1.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string_view::npos ||
        (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

// getrandom may return fewer bytes than asked, so the loop continues from got until all 16 are
// filled. An interrupted call is retried, and any other failure throws std::system_error rather
// than returning a weaker token.
std::string randomToken() {
    unsigned char bytes[kTokenBytes];
    std::size_t got = 0;
    while (got < kTokenBytes) {
        const ssize_t n = ::getrandom(bytes + got, kTokenBytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        got += static_cast<std::size_t>(n);
    }
    return hex(bytes, sizeof bytes);
}

// The routes check this before any store look-up, so a malformed token is answered 404 without
// reaching the store.
bool isTokenShape(std::string_view text) noexcept {
    return text.size() == 2 * kTokenBytes && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// newToken_ is held as a function so that tokens can come from elsewhere than randomToken;
// createInClass also draws random codes from it.
Api::Api(Store& store, std::string wordFile, std::function<std::string()> newToken)
    : store_(store), words_(std::move(wordFile)), newToken_(std::move(newToken)) {
    // The word cache gets a word list's text from the store by its id, the text currentWordList
    // put there with keepWordList.
    words_.setArchive([this](const std::string& id) { return store_.wordListText(id); });
    routes_.add({"POST", "/api/tests", Access::Anyone, [this](const RouteCall& call) { return start(call.request); }});
    routes_.add({"GET", "/api/tests/{test}", Access::Anyone, [this](const RouteCall& call) {
                     if (!isTokenShape(call.params[0])) return error(404, "no such test");
                     return show(call.params[0]);
                 }});
    // A bad token and a bad set number both give the same plain 404.
    routes_.add({"POST", "/api/tests/{test}/sets/{n}", Access::Anyone, [this](const RouteCall& call) {
                     const auto set = setNumber(call.params[1]);
                     if (!isTokenShape(call.params[0]) || !set) return error(404, "not found");
                     return answer(call.params[0], *set, call.request.body);
                 }});
}

// Matches "/api" and anything under "/api/", but not a path such as "/apis".
bool Api::owns(std::string_view path) noexcept {
    return path == "/api" || path.substr(0, 5) == "/api/";
}

// True only for a POST under /api ending in "/sets/20", the request that can finish a test and
// save its result. The size test makes the suffix comparison safe on short paths.
bool Api::maySave(std::string_view method, std::string_view path) noexcept {
    constexpr std::string_view last = "/sets/20";
    return method == "POST" && path.size() > last.size() && path.substr(path.size() - last.size()) == last &&
           owns(path);
}

// True for a POST to /api/tests/{test}/sets/... on a local store that is not a maySave request.
// For example, "/api/tests/ab/sets/3" leaves rest "ab/sets/3", whose slash at 2 starts "/sets/".
// "/api/tests/ab" has no slash in rest and gives false.
bool Api::answersInline(std::string_view method, std::string_view path) const noexcept {
    constexpr std::string_view tests = "/api/tests/";
    if (method != "POST" || !store_.local() || maySave(method, path) || path.substr(0, tests.size()) != tests)
        return false;
    const std::string_view rest = path.substr(tests.size());
    const std::size_t slash = rest.find('/');
    return slash != std::string_view::npos && rest.substr(slash, 6) == "/sets/";
}

// Only StoreUnavailable and EngineError are turned into replies here; any other exception leaves
// handle. The engine's message is converted from its code page to UTF-8 before it is logged, and
// the taker never sees it.
ApiResponse Api::handle(const Request& request) {
    try {
        return routes_.dispatch(request);
    } catch (const StoreUnavailable& failure) {
        logLine(std::string("the test store is not available: ") + failure.what());
        return error(503, "the server cannot store answers just now; please wait a moment and try again")
            .with("Retry-After", "5");
    } catch (const EngineError& failure) {
        logLine(request.method + " " + request.path + ": " + codepage::toUtf8(failure.what()));
        return error(500, "the server cannot give the test just now; please tell the person giving the test");
    }
}

ApiResponse Api::handle(std::string_view method, std::string_view path, std::string_view body) {
    return handle(Request::make(std::string(method), std::string(path), std::string(body)));
}

// The join route is added only here, so join can use accounts_ without checking it for null.
void Api::useClasses(AccountStore& accounts) {
    accounts_ = &accounts;
    routes_.add({"GET", "/api/join/{class}", Access::Anyone, [this](const RouteCall& call) { return join(call.params[0]); }});
}

// Replies with what the joining page needs. return_link is sent only as whether a link exists, not
// as the URL itself.
ApiResponse Api::join(const std::string& classToken) {
    const auto found = isTokenShape(classToken) ? accounts_->classByToken(classToken) : std::nullopt;
    if (!found) return error(404, "no such class");
    const ClassSettings& settings = found->settings;
    return reply(200, Json{{"name", settings.name},
                           {"open", found->open},
                           {"code", codeChoiceName(settings.code)},
                           {"id_from_link", settings.idFromLink},
                           {"show_scores", settings.showScores},
                           {"return_link", !settings.returnLink.empty()}});
}

// The checks run in a fixed order, each returning at once: class found (404), class open (403),
// link id, identity (400), code (400), then the attempt limit inside createTest (409).
ApiResponse Api::createInClass(const std::string& classToken, const Json& body, const std::string& token) {
    const auto found =
        accounts_ && isTokenShape(classToken) ? accounts_->classByToken(classToken) : std::nullopt;
    if (!found) return error(404, "no such class");
    const ClassRecord& cls = *found;
    if (!cls.open) {
        Json refusal{{"error", "This class is closed: no new test can be started."}, {"reason", "closed"}};
        return reply(403, refusal);
    }
    std::string linkId;
    // An "id" key counts only when the class takes the taker's ID from its link; otherwise it is
    // ignored. When accepted, it replaces the typed identity.
    if (const auto id = body.find("id"); id != body.end() && cls.settings.idFromLink) {
        if (!id->is_string() || !isLinkId(id->get<std::string>())) return error(400, "id must be 1 to 100 printable characters");
        linkId = id->get<std::string>();
    }
    std::string identity = linkId;
    if (identity.empty()) {
        const auto typed = body.find("identity");
        if (typed == body.end() || !typed->is_string()) return error(400, "identity must be a string");
        identity = typed->get<std::string>();
        // An identity whose taker key is empty is refused even though it is a string.
        if (takerKey(identity).empty()) return error(400, "identity is empty");
    }
    std::int32_t code = 0;
    switch (cls.settings.code) {
    case CodeChoice::Class:
        code = cls.settings.classCode;
        break;
    case CodeChoice::Random:
        // The first 7 hex digits of a fresh token (at most 28 bits, so they fit an unsigned long)
        // are taken modulo kMaxCode + 1. For example, "00a1b2c" is 662316 before the modulo.
        code = static_cast<std::int32_t>(std::stoul(newToken_().substr(0, 7), nullptr, 16) % (kMaxCode + 1));
        break;
    case CodeChoice::Taker: {
        const auto typed = body.find("code");
        // nlohmann keeps a JSON integer as either unsigned or signed, so each kind is
        // range-checked in its own type. Fractions, strings and negatives fail.
        const bool valid = typed != body.end() && typed->is_number_integer() &&
                           (typed->is_number_unsigned() ? typed->get<std::uint64_t>() <= kMaxCode
                                                        : typed->get<std::int64_t>() >= 0 &&
                                                              typed->get<std::int64_t>() <= kMaxCode);
        if (!valid) return error(400, "code must be a whole number from 0 to 9999");
        // The value has already been checked to be between 0 and kMaxCode, so reading it as int64
        // and narrowing to int32 keeps it exact.
        code = static_cast<std::int32_t>(typed->get<std::int64_t>());
        break;
    }
    }
    ClassTest inClass{cls.id, takerKey(identity), linkId, cls.folder, 0};
    // attemptsAllowed stays 0 when the class allows any number of tests; otherwise it is one plus
    // the extra attempts a teacher granted.
    if (cls.settings.oneAttempt) inClass.attemptsAllowed = 1 + accounts_->extraAttempts(cls.id, inClass.takerKey);
    StoredTest test;
    test.token = token;
    test.identity = identity;
    test.code = code;
    test.classId = cls.id;
    test.linkId = linkId;
    test.folder = cls.folder;
    test.wordList = currentWordList();
    const ReplayedTest replayed = replay(words_, test);
    // When the attempt is refused, the function returns before setTestWordList, so nothing more is
    // written for this token.
    if (store_.createTest(test.token, test.identity, test.code, inClass) == StartResult::AttemptUsed) {
        Json refusal{{"error", "You have already taken this test. Ask your teacher if you may take it again."},
                     {"reason", "attempt_used"}};
        return reply(409, refusal);
    }
    // The word list id is recorded with the test, so later replays of it use the list it was
    // started with.
    store_.setTestWordList(test.token, test.wordList);
    // The code is sent back because the class or a random draw chose it, not the taker.
    return reply(201, Json{{"test", test.token}, {"set", replayed.nextSet}, {"words", replayed.words}, {"code", code}});
}

// cursor is passed to classChanges by reference, in and out, so each call can list only what
// changed since the last.
nlohmann::ordered_json Api::classTakers(long long classId, long long& cursor) {
    Json out = Json::array();
    for (const ClassChange& change : store_.classChanges(classId, cursor)) {
        // An id to tell tests apart that cannot be used to answer one.
        Json entry{{"id", sessionHash(change.token).substr(0, 16)},
                   {"identity", recordedIdentity(change.identity)},
                   {"identity_typed", typedIdentity(change.identity)},
                   {"code", change.code},
                   {"started", utcText(change.started)},
                   {"attempt", change.attempt}};
        // A finished test is read from its summary; one that has all its
        // sets but no summary yet (its save under way) is replayed.
        std::optional<ReplayedTest> replayed;
        if (change.summary) {
            replayed = fromSummary(*change.summary);
        } else if (change.sets >= kSetsPerTest) {
            if (const auto test = store_.loadTest(change.token)) replayed = replay(words_, *test);
        }
        if (replayed && replayed->finished) {
            entry["finished"] = utcText(replayed->saved.summary.finished);
            entry["raw"] = replayed->raw;
            entry["adjusted"] = replayed->adjusted;
            entry["flags"] = flagNames(replayed->flags);
            // saved is true only when an outcome was stored and it says saved.
            entry["saved"] = change.outcome && change.outcome->saved;
        } else {
            // Shows the set being worked on: with 0 sets stored this gives 1, and with every set
            // stored but no finished result it stays at kSetsPerTest.
            entry["set"] = std::min(change.sets, kSetsPerTest - 1) + 1;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

namespace {

// Streams a class's result lines or item log as a response body, one page per next call. after_
// moves to the last row each page returned, and next returns false once a page adds nothing.
class ClassResultPages : public BodySource {
public:
    ClassResultPages(Store& store, long long classId, bool itemLog)
        : store_(store), classId_(classId), itemLog_(itemLog) {}

    bool next(std::string& piece) override {
        // About a megabyte a page either way: a result line is some 150
        // bytes, its item rows some 6 KB.
        const long long limit = itemLog_ ? 160 : 6000;
        const std::size_t before = piece.size();
        const long long last = store_.classResultPage(classId_, itemLog_, after_, upTo_, limit, piece);
        if (last == after_) return false;
        // An item log that no test has written to has no header either.
        if (itemLog_ && after_ == 0) piece.insert(before, database::itemLogHeaderLine());
        after_ = last;
        return true;
    }

private:
    Store& store_;
    long long classId_;
    bool itemLog_;
    long long after_ = 0;
    long long upTo_ = -1;
};

}  // namespace

// Each call gets a new source with its own cursor, so two downloads of the same class do not share
// a position.
std::shared_ptr<BodySource> Api::classFileSource(long long classId, bool itemLog) {
    return std::make_shared<ClassResultPages>(store_, classId, itemLog);
}

// Returns an empty string when there are no accounts, the test has no class, the class is gone, or
// the class has no return link. Otherwise the link is filled with the link ID if there is one,
// else the identity.
std::string Api::returnUrl(const StoredTest& test) {
    if (!accounts_ || test.classId == 0) return {};
    const auto cls = accounts_->classById(test.classId);
    if (!cls || cls->settings.returnLink.empty()) return {};
    return fillReturnLink(cls->settings.returnLink, test.linkId.empty() ? test.identity : test.linkId);
}

// Accepts 16 to 64 characters from letters, digits, '-' and '_'. A key outside that shape is
// ignored and the start goes ahead as if none was sent.
bool isRequestKey(std::string_view key) {
    return key.size() >= 16 && key.size() <= 64 &&
           key.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_") ==
               std::string_view::npos;
}

// Stores each word list version's text the first time this process hands out its id, so the text
// is in the store before any test refers to it. archived_ is guarded by archivedMutex_ because
// starts run concurrently.
std::string Api::currentWordList() {
    const WordFileCache::Version version = words_.current();
    std::lock_guard lock(archivedMutex_);
    if (!archived_.contains(version.id)) {
        store_.keepWordList(version.id, WordFileCache::textOf(*version.list));
        archived_.insert(version.id);
    }
    return version.id;
}

ApiResponse Api::start(const Request& request) {
    // A token is made for every start, even one that turns out to be a retry; the unused one is
    // dropped.
    std::string token = newToken_();
    // The page sends a key with each start and the same key when it tries
    // again after a lost reply: the retry gets the test the first try made.
    if (const auto key = request.header("idempotency-key"); key && isRequestKey(*key)) {
        // claimRequestKey returns the token the key is bound to. A first try with key K binds its
        // new token T1; a retry with K gets T1 back instead of its own T2 and answers with T1's
        // test.
        const std::string bound = store_.claimRequestKey(std::string(*key), token);
        if (bound != token) {
            if (const auto earlier = store_.loadTest(bound)) return startedAgain(*earlier);
            token = bound;  // the first try claimed the key but stored no test
        }
    }
    try {
        return create(request.body, token);
    } catch (const std::logic_error&) {
        // A racing retry with the same key stored it meanwhile.
        if (const auto earlier = store_.loadTest(token)) return startedAgain(*earlier);
        throw;
    }
}

// Gives the same 201 shape as a first start. The code is included only for a class test, matching
// createInClass's reply, which carries it while create's does not.
ApiResponse Api::startedAgain(const StoredTest& test) {
    const ReplayedTest replayed = replay(words_, test);
    Json body{{"test", test.token}, {"set", replayed.nextSet}, {"words", replayed.words}};
    if (test.classId != 0) body["code"] = test.code;
    return reply(201, body);
}

// The body is parsed without exceptions: invalid JSON yields a discarded value that is not an
// object, so it falls through to parseNewTest, which reports the error. A "class" that is not a
// string gets the same 404 as an unknown class.
ApiResponse Api::create(std::string_view body, const std::string& token) {
    if (accounts_) {
        const Json object = Json::parse(body, nullptr, false);
        if (object.is_object() && object.contains("class")) {
            const auto& cls = object["class"];
            if (!cls.is_string()) return error(404, "no such class");
            return createInClass(cls.get<std::string>(), object, token);
        }
    }
    const Parsed<NewTest> parsed = parseNewTest(body);
    if (!parsed.value) return error(400, parsed.error);
    StoredTest test;
    test.token = token;
    test.identity = parsed.value->identity;
    test.code = parsed.value->code;
    // Replayed before it is stored, so that a word file that cannot be read
    // leaves no test behind.
    test.wordList = currentWordList();
    const ReplayedTest replayed = replay(words_, test);
    store_.createTest(test.token, test.identity, test.code);
    store_.setTestWordList(test.token, test.wordList);
    return reply(201, Json{{"test", test.token}, {"set", replayed.nextSet}, {"words", replayed.words}});
}

// A test that is not finished shows its next set and gauges. A finished one with no stored outcome
// is reported with kSavePending.
ApiResponse Api::show(const std::string& token) {
    const auto test = store_.loadTest(token);
    if (!test) return error(404, "no such test");
    const ReplayedTest replayed = replay(words_, *test);
    Json body{{"test", token},
              {"identity", recordedIdentity(test->identity)},
              {"identity_typed", typedIdentity(test->identity)},
              {"code", test->code}};
    if (!replayed.finished) {
        body["set"] = replayed.nextSet;
        body["words"] = replayed.words;
        body["gauges"] = gaugesJson(replayed.gauges);
        return reply(200, body);
    }
    // A look-up only reports: a save cut short or failed is the retry's to
    // complete, which this answer shows once it has.
    const SaveOutcome outcome = test->outcome.value_or(SaveOutcome{false, kSavePending});
    body["finished"] = true;
    body["gauges"] = gaugesJson(replayed.gauges);
    addOutcome(body, replayed, outcome);
    if (const std::string url = returnUrl(*test); !url.empty()) body["return_url"] = url;
    return reply(200, body);
}

ApiResponse Api::answer(const std::string& token, int set, std::string_view body) {
    // answeredAt is set after parsing, so a value sent in the body does not survive.
    Parsed<SetAnswers> parsed = parseSetAnswers(body);
    if (!parsed.value) return error(400, parsed.error);
    // To the microsecond the stores keep: a result made from this set is
    // the one made later from the stored set.
    parsed.value->answeredAt = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    // The set and the test as it then stands, in one transaction; for a
    // store that saves with the last set, the save too, replayed before.
    std::optional<ReplayedTest> finished;
    Store::Recorded recorded;
    // When the store saves with the last set, the final set is tried against a copy of the stored
    // test: it must hold exactly kSetsPerTest - 1 sets and no outcome. The replay then lets the
    // set and its result be stored in one call.
    if (set == kSetsPerTest && store_.savesWithLastSet()) {
        if (auto before = store_.loadTest(token); before && before->sets.size() == kSetsPerTest - 1u && !before->outcome) {
            before->sets.push_back(*parsed.value);
            finished = replay(words_, *before);
        }
    }
    if (finished && finished->finished) {
        recorded = store_.recordLastSet(token, *parsed.value, finished->saved);
    } else {
        // Cleared so that a replay that did not finish, or was never tried, is not used below.
        finished.reset();
        recorded = store_.recordAndLoad(token, set, *parsed.value);
    }
    // Only Recorded and Repeated go on; every other result ends the request with 404 or 409.
    switch (recorded.result) {
    case RecordResult::NotFound:
        return error(404, "no such test");
    case RecordResult::Conflict:
        return error(409, "set " + std::to_string(set) + " was already answered differently");
    case RecordResult::OutOfOrder:
        return error(409, "set " + std::to_string(set) + " is not the next set of this test");
    case RecordResult::Finished:
        return error(409, "the test is finished");
    case RecordResult::Recorded:
    case RecordResult::Repeated:
        break;
    }
    const std::optional<StoredTest>& test = recorded.test;
    if (!test) return error(404, "no such test");
    // A repeated set answers as it did the first time: the state right after it.
    const ReplayedTest replayed =
        finished && recorded.result == RecordResult::Recorded ? *finished : replay(words_, *test, set, &replays_);
    if (!replayed.finished) return nextSetReply(replayed);
    Json response{{"gauges", gaugesJson(replayed.gauges)}};
    // A stored outcome that says saved is reused. Otherwise finish tries the save again, so a
    // retry of the last set can complete a save that failed before.
    SaveOutcome outcome = test->outcome.value_or(SaveOutcome{});
    if (!outcome.saved) {
        outcome = store_.finish(token, replayed.saved);
        if (!outcome.saved) logLine("test " + token + " not saved yet: " + outcome.reason);
    }
    addOutcome(response, replayed, outcome);
    if (const std::string url = returnUrl(*test); !url.empty()) response["return_url"] = url;
    return reply(200, response);
}

}  // namespace qvox::server

#include "server/pg_store.h"

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "database/results_table.h"
#include "database/schema.h"
#include "server/replay.h"

namespace qvox::server {

using database::Connection;
using database::DatabaseError;
using database::Param;
using database::Rows;

namespace {

// A request never waits long on a lock another session holds, nor on a
// statement, nor does a server paused in the middle of a transaction hold
// its locks for long: each ends in an error the taker's page retries.
constexpr const char* kSessionOptions =
    "-c lock_timeout=3000 -c statement_timeout=10000 -c idle_in_transaction_session_timeout=15000";

// Microseconds since the epoch, exact both ways (timestamptz keeps
// microseconds; extract(epoch ...) is numeric, not a float).
long long microsOf(std::chrono::system_clock::time_point moment) {
    return std::chrono::duration_cast<std::chrono::microseconds>(moment.time_since_epoch()).count();
}
std::chrono::system_clock::time_point momentOf(long long micros) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(micros)));
}

// The six times as a PostgreSQL array literal. Shortest round-trip digits,
// which PostgreSQL also prints, so a stored time reads back as the same double
// and a repeated body compares equal.
std::string arrayText(const std::array<std::optional<double>, kAnswersPerSet>& times) {
    std::string text = "{";
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (i) text += ',';
        if (!times[i]) {
            text += "NULL";
            continue;
        }
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, *times[i]).ptr;
        text.append(buffer, end);
    }
    return text + "}";
}

std::array<std::optional<double>, kAnswersPerSet> timesOf(std::string_view text) {
    std::array<std::optional<double>, kAnswersPerSet> times;
    if (text.size() >= 2 && text.front() == '{') text = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < times.size() && !text.empty(); ++i) {
        const std::size_t comma = text.find(',');
        const std::string_view field = text.substr(0, comma);
        if (field != "NULL") {
            double value = 0;
            std::from_chars(field.data(), field.data() + field.size(), value);
            times[i] = value;
        }
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return times;
}

// One statement on its own, which is its own transaction: running it again
// is a repeat, so after a broken connection it goes once more on a new one.
// Prepared once per connection under name.
Rows statement(Connection& db, const std::string& name, const std::string& sql, const std::vector<Param>& params,
               bool binary = false) {
    for (int attempt = 0;; ++attempt) {
        try {
            return db.prepared(name, sql, params, binary);
        } catch (const DatabaseError& error) {
            if (!error.unavailable() || attempt == 1) throw;
        }
    }
}

// A test's sets sent as JSON: [[answers, [rt, ...], answered (µs)], ...].
std::vector<SetAnswers> setsOf(const nlohmann::json& rows) {
    std::vector<SetAnswers> sets;
    for (const auto& row : rows) {
        SetAnswers stored;
        stored.answers = row.at(0).get<std::string>();
        for (std::size_t i = 0; i < stored.rtMs.size() && i < row.at(1).size(); ++i)
            if (!row.at(1)[i].is_null()) stored.rtMs[i] = row.at(1)[i].get<double>();
        stored.answeredAt = momentOf(row.at(2).get<long long>());
        sets.push_back(std::move(stored));
    }
    return sets;
}

// A finished test's summary as the columns after the test's own, in this
// order, as text.
constexpr const char* kSummaryColumns =
    "((extract(epoch FROM finished_at) * 1000000)::bigint)::text, array_to_string(yes_counts, ' '), raw::text, "
    "adjusted::text, coalesce(test_id, '')";

std::optional<TestSummary> summaryAt(const Rows& rows, int row, int first) {
    if (rows.isNull(row, first)) return std::nullopt;
    const auto yes = yesCountsOf(rows.value(row, first + 1));
    if (!yes) return std::nullopt;
    TestSummary summary;
    summary.finished = momentOf(std::atoll(rows.text(row, first).c_str()));
    summary.yes = *yes;
    summary.raw = std::atoll(rows.text(row, first + 2).c_str());
    summary.adjusted = std::atoll(rows.text(row, first + 3).c_str());
    summary.flags = flagsOf(*yes);
    summary.testId = rows.text(row, first + 4);
    return summary;
}

// The summary as parameters, from the first ($n) on: finished (µs), yes counts, raw, adjusted, test id.
void addSummary(std::vector<Param>& params, const TestSummary& summary) {
    std::string yes = "{";
    for (const std::int32_t count : summary.yes) yes += (yes.size() > 1 ? "," : "") + std::to_string(count);
    params.emplace_back(microsOf(summary.finished));
    params.emplace_back(yes + "}");
    params.emplace_back(static_cast<long long>(summary.raw));
    params.emplace_back(static_cast<long long>(summary.adjusted));
    params.emplace_back(summary.testId.empty() ? Param(nullptr) : Param(summary.testId));
}

// Numbers a change of the test, if it is a class's.
void markChanged(Connection& tx, const std::string& token) {
    tx.query("UPDATE tests SET change_seq = nextval('test_changes'), changed_at = clock_timestamp() "
             "WHERE token = $1 AND class_id IS NOT NULL",
             {token});
}

}  // namespace

PgStore::PgStore(std::string url, int maxConnections) : url_(std::move(url)), maxConnections_(maxConnections) {
    try {
        // Migrations may wait for another process's, so without the timeouts
        // of requests; the connection is not kept.
        Connection first(url_);
        database::migrate(first);
    } catch (const DatabaseError& error) {
        if (error.unavailable()) throw StoreUnavailable(database::describeDatabase(url_) + ": " + error.what());
        throw;
    }
}

PgStore::~PgStore() = default;

void PgStore::transaction(const std::function<void(Connection&)>& body) {
    withConnection([&](Connection& connection) { connection.transaction(body); });
}

void PgStore::withConnection(const std::function<void(Connection&)>& body) {
    std::unique_ptr<Connection> connection;
    {
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [this] { return !idle_.empty() || open_ < maxConnections_; });
        if (!idle_.empty()) {
            connection = std::move(idle_.back());
            idle_.pop_back();
        } else {
            ++open_;
        }
    }
    const auto giveBack = [this, &connection] {
        std::lock_guard lock(mutex_);
        if (connection)
            idle_.push_back(std::move(connection));
        else
            --open_;
        returned_.notify_one();
    };
    try {
        if (!connection) connection = std::make_unique<Connection>(url_, kSessionOptions);
        body(*connection);
    } catch (const DatabaseError& error) {
        giveBack();
        // Whether the database is away or refused the statement, nothing of
        // this transaction was kept; the client may try again.
        throw StoreUnavailable(std::string("database: ") + error.what());
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
}

void PgStore::createTest(const std::string& token, const std::string& identity, std::int32_t code) {
    transaction([&](Connection& tx) {
        const Rows inserted = tx.query(
            "INSERT INTO tests (token, identity, code) VALUES ($1, $2, $3) ON CONFLICT (token) DO NOTHING "
            "RETURNING 1",
            {token, Param::bytes(identity), static_cast<int>(code)});
        if (inserted.size() == 1) return;
        // The same test again is a retry whose first reply was lost (the
        // commit went through, the answer did not): that is no clash.
        const Rows earlier = tx.query(
            "SELECT identity, code::text, EXISTS (SELECT 1 FROM answered_sets s WHERE s.token = t.token)::text "
            "FROM tests t WHERE token = $1",
            {token}, true);
        if (earlier.size() == 1 && earlier.value(0, 0) == identity && earlier.text(0, 1) == std::to_string(code) &&
            earlier.value(0, 2) == "false")
            return;
        throw std::logic_error("a test with this token exists already");
    });
}

StartResult PgStore::createTest(const std::string& token, const std::string& identity, std::int32_t code,
                               const ClassTest& inClass) {
    StartResult result = StartResult::Created;
    transaction([&](Connection& tx) {
        result = StartResult::Created;
        // One taker's starts in one class take turns, in every process, so
        // that the count and the insert are one step.
        tx.query("SELECT pg_advisory_xact_lock(hashtextextended($1, $2))",
                 {inClass.takerKey, static_cast<long long>(inClass.classId)});
        const Rows earlier = tx.query("SELECT identity, code::text FROM tests WHERE token = $1", {token}, true);
        if (earlier.size() == 1) {
            // A retry whose first reply was lost.
            if (earlier.value(0, 0) == identity && earlier.text(0, 1) == std::to_string(code)) return;
            throw std::logic_error("a test with this token exists already");
        }
        if (inClass.attemptsAllowed > 0 &&
            tx.query("SELECT count(*) FROM tests WHERE class_id = $1 AND taker_key = $2",
                     {static_cast<long long>(inClass.classId), inClass.takerKey})
                    .number(0, 0) >= inClass.attemptsAllowed) {
            result = StartResult::AttemptUsed;
            return;
        }
        tx.query("INSERT INTO tests (token, identity, code, class_id, taker_key, link_id) VALUES ($1, $2, $3, $4, $5, $6)",
                 {token, Param::bytes(identity), static_cast<int>(code), static_cast<long long>(inClass.classId),
                  inClass.takerKey, inClass.linkId.empty() ? Param(nullptr) : Param(inClass.linkId)});
        markChanged(tx, token);
    });
    return result;
}

long long PgStore::classResultPage(long long classId, bool itemLog, long long after, long long& upTo, long long limit,
                                  std::string& out) {
    // Settled first, on its own, so that every page reads the class as it
    // stood then, and never meets a number below one it has passed.
    if (upTo < 0) withConnection([&](Connection& db) { upTo = database::settledFinish(db); });
    std::string page;
    long long last = after;
    transaction([&](Connection& tx) {
        page.clear();
        last = database::readResultPage(tx, database::ResultScope{classId}, itemLog, after, upTo, limit,
                                        [&page](std::string_view chunk) { page.append(chunk); });
    });
    out.append(page);
    return last;
}

std::vector<ClassChange> PgStore::classChanges(long long classId, long long& cursor) {
    std::vector<ClassChange> out;
    const long long after = cursor;
    transaction([&](Connection& tx) {
        out.clear();
        cursor = after;
        // Numbers are handed out before their transactions commit, so one may
        // become visible after a higher one: the cursor only passes changes
        // older than a few seconds, and the newer ones are sent again next time.
        const Rows rows = tx.query(
            "SELECT t.token, t.change_seq::text, (clock_timestamp() - t.changed_at > interval '3 seconds')::text, "
            "(SELECT count(*) FROM tests e WHERE e.class_id = t.class_id AND e.taker_key = t.taker_key "
            "AND (e.started_at, e.token) <= (t.started_at, t.token))::text, t.identity, t.code::text, "
            "((extract(epoch FROM t.started_at) * 1000000)::bigint)::text, "
            "(CASE WHEN t.sets_removed THEN 20 ELSE (SELECT count(*) FROM answered_sets s WHERE s.token = t.token) "
            "END)::text, t.saved::text, t.save_reason, " +
                std::string(kSummaryColumns) +
                " FROM tests t WHERE t.class_id = $1 AND t.change_seq > $2 ORDER BY t.change_seq",
            {classId, after}, true);
        bool settled = true;
        for (int i = 0; i < rows.size(); ++i) {
            ClassChange& change = out.emplace_back();
            change.token = rows.text(i, 0);
            change.attempt = std::atoi(rows.text(i, 3).c_str());
            change.identity = rows.text(i, 4);
            change.code = std::atoi(rows.text(i, 5).c_str());
            change.started = momentOf(std::atoll(rows.text(i, 6).c_str()));
            change.sets = std::atoi(rows.text(i, 7).c_str());
            if (!rows.isNull(i, 8)) change.outcome = SaveOutcome{rows.value(i, 8) == "true", rows.text(i, 9)};
            change.summary = summaryAt(rows, i, 10);
            settled = settled && rows.value(i, 2) == "true";
            if (settled) cursor = std::atoll(rows.text(i, 1).c_str());
        }
    });
    return out;
}

std::optional<StoredTest> PgStore::loadTest(const std::string& token) {
    std::optional<StoredTest> test;
    withConnection([&](Connection& db) {
        test.reset();
        // One statement, so one round trip and one snapshot (the last set
        // loads the test before it is sent).
        const Rows row = statement(
            db, "load_test",
            "SELECT identity, code::text, saved::text, save_reason, coalesce(class_id, 0)::text, "
            "coalesce(link_id, ''), ((extract(epoch FROM started_at) * 1000000)::bigint)::text, "
            "coalesce(word_list, ''), " + std::string(kSummaryColumns) + ", "
            "(SELECT coalesce(json_agg(json_build_array(s.answers, s.rt_ms, "
            "(extract(epoch FROM s.answered_at) * 1000000)::bigint) ORDER BY s.set_number), '[]'::json) "
            "FROM answered_sets s WHERE s.token = t.token)::text FROM tests t WHERE token = $1",
            {token}, true);
        if (row.size() == 0) return;
        test.emplace();
        test->token = token;
        test->identity = row.text(0, 0);
        test->code = std::atoi(row.text(0, 1).c_str());
        if (!row.isNull(0, 2)) test->outcome = SaveOutcome{row.value(0, 2) == "true", row.text(0, 3)};
        test->classId = std::atoll(row.text(0, 4).c_str());
        test->linkId = row.text(0, 5);
        test->started = momentOf(std::atoll(row.text(0, 6).c_str()));
        test->wordList = row.text(0, 7);
        test->summary = summaryAt(row, 0, 8);
        test->sets = setsOf(nlohmann::json::parse(row.value(0, 13)));
    });
    return test;
}

RecordResult PgStore::recordSet(const std::string& token, int set, const SetAnswers& answers) {
    return record(token, set, answers, nullptr).result;
}

Store::Recorded PgStore::recordAndLoad(const std::string& token, int set, const SetAnswers& answers) {
    return record(token, set, answers, nullptr);
}

Store::Recorded PgStore::recordLastSet(const std::string& token, const SetAnswers& answers,
                                       const FinishedTest& finished) {
    return record(token, kSetsPerTest, answers, &finished);
}

Store::Recorded PgStore::record(const std::string& token, int set, const SetAnswers& answers,
                                const FinishedTest* finished) {
    std::string reply;
    withConnection([&](Connection& db) {
        std::vector<Param> params{token, set, answers.answers, arrayText(answers.rtMs), microsOf(answers.answeredAt)};
        if (finished) {
            params.push_back(Param::bytes(finished->resultLine));
            params.push_back(Param::bytes(finished->itemRows));
            std::vector<Param> summary;
            addSummary(summary, finished->summary);
            // Its finish time is the set's own ($5).
            params.insert(params.end(), summary.begin() + 1, summary.end());
        } else {
            // Every argument given: defaults would be read from the catalog at each call.
            params.resize(11, Param(nullptr));
        }
        reply = statement(db, "record_set",
                          "SELECT q_vox_record_set($1, $2, $3, $4::double precision[], $5, $6::bytea, $7::bytea, "
                          "$8::integer[], $9::integer, $10::integer, $11::text)",
                          params)
                    .text(0, 0);
    });
    const nlohmann::json json = nlohmann::json::parse(reply);
    Recorded out;
    switch (json.at("outcome").get<int>()) {
    case 0:
        return out;
    case 1:
        out.result = RecordResult::Recorded;
        break;
    case 2:
        out.result = RecordResult::Repeated;  // unless the bodies differ, below
        break;
    case 4:
        out.result = RecordResult::OutOfOrder;
        return out;
    default:
        out.result = RecordResult::Finished;
        return out;
    }
    StoredTest& test = out.test.emplace();
    test.token = token;
    const std::string hex = json.at("identity").get<std::string>();
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        test.identity.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    test.code = json.at("code").get<std::int32_t>();
    if (!json.at("saved").is_null()) test.outcome = SaveOutcome{json.at("saved").get<bool>(), json.at("reason")};
    test.classId = json.at("class").get<long long>();
    test.linkId = json.at("link").get<std::string>();
    test.started = momentOf(json.at("started").get<long long>());
    if (const auto list = json.find("word_list"); list != json.end() && list->is_string()) test.wordList = *list;
    test.sets = setsOf(json.at("sets"));
    if (out.result == RecordResult::Repeated) {
        const auto index = static_cast<std::size_t>(set - 1);
        if (index >= test.sets.size() || !test.sets[index].sameBody(answers)) {
            out.result = RecordResult::Conflict;
            out.test.reset();
        }
    }
    return out;
}

SaveOutcome PgStore::finish(const std::string& token, const FinishedTest& finished) {
    SaveOutcome outcome;
    transaction([&](Connection& tx) {
        const Rows test = tx.query("SELECT saved::text, save_reason FROM tests WHERE token = $1 FOR UPDATE", {token});
        if (test.size() == 0) throw std::logic_error("finish of an unknown test");
        if (!test.isNull(0, 0) && test.value(0, 0) == "true") {
            outcome = {true, ""};
            return;
        }
        const Rows last = tx.query(
            "SELECT ((extract(epoch FROM answered_at) * 1000000)::bigint)::text FROM answered_sets "
            "WHERE token = $1 AND set_number = $2",
            {token, kSetsPerTest});
        if (last.size() == 0) throw std::logic_error("finish of a test without all its sets");
        // The result and the mark "saved" commit together or not at all.
        database::storeResult(tx, token, momentOf(std::atoll(last.text(0, 0).c_str())), finished.resultLine,
                              finished.itemRows);
        std::vector<Param> params{token};
        addSummary(params, finished.summary);
        tx.query("UPDATE tests SET saved = true, save_reason = '', "
                 "finished_at = 'epoch'::timestamptz + $2::bigint * interval '1 microsecond', "
                 "yes_counts = $3::integer[], raw = $4, adjusted = $5, test_id = $6 WHERE token = $1",
                 params);
        markChanged(tx, token);
        outcome = {true, ""};
    });
    return outcome;
}

std::vector<std::string> PgStore::unfinishedSaves() {
    std::vector<std::string> tokens;
    transaction([&](Connection& tx) {
        tokens.clear();
        const Rows rows = tx.query(
            "SELECT t.token FROM tests t WHERE t.saved IS NOT TRUE "
            "AND (SELECT count(*) FROM answered_sets s WHERE s.token = t.token) = $1 ORDER BY t.started_at",
            {kSetsPerTest});
        for (int i = 0; i < rows.size(); ++i) tokens.push_back(rows.text(i, 0));
    });
    return tokens;
}

void PgStore::keepWordList(const std::string& id, const std::string& text) {
    transaction([&](Connection& tx) {
        tx.query("INSERT INTO word_lists (id, content) VALUES ($1, $2) ON CONFLICT (id) DO NOTHING",
                 {id, Param::bytes(text)});
    });
}

std::optional<std::string> PgStore::wordListText(const std::string& id) {
    std::optional<std::string> text;
    transaction([&](Connection& tx) {
        const Rows row = tx.query("SELECT content FROM word_lists WHERE id = $1", {id}, true);
        text.reset();
        if (row.size() == 1) text = row.text(0, 0);
    });
    return text;
}

void PgStore::setTestWordList(const std::string& token, const std::string& id) {
    transaction([&](Connection& tx) { tx.query("UPDATE tests SET word_list = $2 WHERE token = $1", {token, id}); });
}

std::string PgStore::claimRequestKey(const std::string& key, const std::string& token) {
    std::string bound = token;
    transaction([&](Connection& tx) {
        // One statement: the insert, or the row a racing insert made.
        const Rows row = tx.query(
            "WITH claimed AS (INSERT INTO request_keys (key, token) VALUES ($1, $2) ON CONFLICT (key) DO NOTHING "
            "RETURNING token) SELECT token FROM claimed UNION ALL SELECT token FROM request_keys WHERE key = $1",
            {key, token});
        if (row.size() > 0) {
            bound = row.text(0, 0);
            return;
        }
        // A racing insert committed after this statement's snapshot: a new
        // statement sees it.
        const Rows later = tx.query("SELECT token FROM request_keys WHERE key = $1", {key});
        bound = later.size() > 0 ? later.text(0, 0) : token;
    });
    return bound;
}

int PgStore::removeAbandoned(std::chrono::system_clock::time_point before) {
    int removed = 0;
    transaction([&](Connection& tx) {
        const std::string cutoff = std::to_string(microsOf(before));
        const Rows gone = tx.query(
            "DELETE FROM tests t WHERE t.saved IS NULL "
            "AND coalesce((SELECT max(answered_at) FROM answered_sets s WHERE s.token = t.token), t.started_at) "
            "< 'epoch'::timestamptz + $1::bigint * interval '1 microsecond' "
            "AND (SELECT count(*) FROM answered_sets s WHERE s.token = t.token) < $2 RETURNING 1",
            {cutoff, kSetsPerTest});
        tx.query("DELETE FROM request_keys WHERE created_at < 'epoch'::timestamptz + $1::bigint * interval '1 microsecond'",
                 {cutoff});
        removed = gone.size();
    });
    return removed;
}

int PgStore::removeOldSets(std::chrono::system_clock::time_point before, int limit) {
    int removed = 0;
    transaction([&](Connection& tx) {
        // A test a request holds is left for the next batch rather than waited for.
        const Rows gone = tx.query(
            "WITH chosen AS (SELECT token FROM tests WHERE saved IS TRUE AND NOT sets_removed "
            "AND finished_at < 'epoch'::timestamptz + $1::bigint * interval '1 microsecond' "
            "ORDER BY finished_at LIMIT $2 FOR UPDATE SKIP LOCKED), "
            "sets AS (DELETE FROM answered_sets s USING chosen c WHERE s.token = c.token) "
            "UPDATE tests t SET sets_removed = true FROM chosen c WHERE t.token = c.token RETURNING 1",
            {microsOf(before), limit});
        removed = gone.size();
    });
    return removed;
}

}  // namespace qvox::server

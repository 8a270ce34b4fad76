#include "database/schema.h"

#include <string>

namespace qvox::database {

namespace {

// Any number: it only has to be the same in every process of this program
// and unlikely to be taken by another program sharing the database.
constexpr long long kMigrationLock = 0x51566f78'0001LL;

constexpr std::string_view kVersion1 = R"sql(
CREATE TABLE tests (
    token       text PRIMARY KEY,
    identity    bytea NOT NULL,
    code        integer NOT NULL CHECK (code BETWEEN 0 AND 9999),
    started_at  timestamptz NOT NULL DEFAULT now(),
    saved       boolean,
    save_reason text NOT NULL DEFAULT ''
);
CREATE TABLE answered_sets (
    token       text NOT NULL REFERENCES tests ON DELETE CASCADE,
    set_number  integer NOT NULL CHECK (set_number BETWEEN 1 AND 20),
    answers     text NOT NULL CHECK (answers ~ '^[yn]{6}$'),
    rt_ms       double precision[] NOT NULL CHECK (cardinality(rt_ms) = 6),
    answered_at timestamptz NOT NULL,
    PRIMARY KEY (token, set_number)
);
CREATE TABLE finish_counter (
    one         boolean PRIMARY KEY DEFAULT true CHECK (one),
    last        bigint NOT NULL
);
INSERT INTO finish_counter VALUES (true, 0);
CREATE TABLE results (
    finish_seq  bigint PRIMARY KEY,
    token       text NOT NULL UNIQUE,
    finished_at timestamptz NOT NULL,
    result_line bytea NOT NULL,
    item_rows   bytea NOT NULL,
    stored_at   timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX tests_unsaved ON tests (token) WHERE saved IS NOT TRUE;
)sql";

// Teachers, their sessions (only a hash of each cookie) and classes; the
// extra attempts a teacher allowed; each test's class, its taker's key for
// the one-attempt rule and the ID from the link.
constexpr std::string_view kVersion2 = R"sql(
CREATE TABLE teachers (
    id            bigserial PRIMARY KEY,
    name          text NOT NULL UNIQUE,
    password_hash text NOT NULL,
    created_at    timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE sessions (
    hash        text PRIMARY KEY,
    teacher     bigint NOT NULL REFERENCES teachers ON DELETE CASCADE,
    created_at  timestamptz NOT NULL,
    used_at     timestamptz NOT NULL
);
CREATE TABLE classes (
    id           bigserial PRIMARY KEY,
    teacher      bigint REFERENCES teachers ON DELETE SET NULL,
    name         text NOT NULL,
    token        text NOT NULL UNIQUE,
    code_choice  text NOT NULL CHECK (code_choice IN ('class', 'random', 'taker')),
    class_code   integer NOT NULL CHECK (class_code BETWEEN 0 AND 9999),
    one_attempt  boolean NOT NULL,
    return_link  text NOT NULL DEFAULT '',
    id_from_link boolean NOT NULL,
    show_scores  boolean NOT NULL,
    open         boolean NOT NULL DEFAULT true,
    created_at   timestamptz NOT NULL DEFAULT now(),
    UNIQUE (teacher, name)
);
CREATE TABLE extra_attempts (
    class_id    bigint NOT NULL REFERENCES classes ON DELETE CASCADE,
    taker_key   text NOT NULL,
    extra       integer NOT NULL,
    PRIMARY KEY (class_id, taker_key)
);
ALTER TABLE tests ADD COLUMN class_id bigint REFERENCES classes ON DELETE SET NULL;
ALTER TABLE tests ADD COLUMN taker_key text;
ALTER TABLE tests ADD COLUMN link_id text;
CREATE INDEX tests_by_class ON tests (class_id, taker_key) WHERE class_id IS NOT NULL;
)sql";

// Each change of a class's test numbered, so that the class page asks only
// for what changed since it last looked.
constexpr std::string_view kVersion3 = R"sql(
CREATE SEQUENCE test_changes;
ALTER TABLE tests ADD COLUMN change_seq bigint NOT NULL DEFAULT 0;
ALTER TABLE tests ADD COLUMN changed_at timestamptz;
CREATE INDEX tests_changes ON tests (class_id, change_seq) WHERE class_id IS NOT NULL;
)sql";

// A set request in one statement, so one round trip and one transaction
// whose plans the function keeps for the session: the test's row locked (a
// test's requests from every process take turns), the set recorded when it
// is the next one, and the test as it then stands, as JSON (identity in hex,
// times in microseconds since the epoch). outcome: 0 no such test, 1
// recorded, 2 that set is stored already (the caller compares the bodies), 4
// not the next set, 5 the test has all its sets.
constexpr std::string_view kVersion4 = R"sql(
CREATE FUNCTION q_vox_record_set(p_token text, p_set integer, p_answers text, p_rt double precision[],
                                 p_answered_us bigint) RETURNS text
LANGUAGE plpgsql AS $fn$
DECLARE
    t tests%ROWTYPE;
    stored integer;
    outcome integer;
BEGIN
    SELECT * INTO t FROM tests WHERE token = p_token FOR UPDATE;
    IF NOT FOUND THEN
        RETURN '{"outcome":0}';
    END IF;
    SELECT count(*), count(*) FILTER (WHERE set_number = p_set) INTO stored, outcome
        FROM answered_sets WHERE token = p_token;
    IF outcome > 0 THEN
        outcome := 2;
    ELSIF stored >= 20 THEN
        outcome := 5;
    ELSIF p_set <> stored + 1 THEN
        outcome := 4;
    ELSE
        INSERT INTO answered_sets (token, set_number, answers, rt_ms, answered_at)
            VALUES (p_token, p_set, p_answers, p_rt,
                    'epoch'::timestamptz + p_answered_us * interval '1 microsecond');
        -- A class's page asks for what changed since it last looked.
        IF t.class_id IS NOT NULL THEN
            UPDATE tests SET change_seq = nextval('test_changes'), changed_at = clock_timestamp()
                WHERE token = p_token;
        END IF;
        outcome := 1;
    END IF;
    IF outcome > 2 THEN
        RETURN json_build_object('outcome', outcome)::text;
    END IF;
    RETURN json_build_object(
        'outcome', outcome,
        'identity', encode(t.identity, 'hex'),
        'code', t.code,
        'saved', t.saved,
        'reason', t.save_reason,
        'class', coalesce(t.class_id, 0),
        'link', coalesce(t.link_id, ''),
        'started', (extract(epoch FROM t.started_at) * 1000000)::bigint,
        'sets', (SELECT coalesce(json_agg(json_build_array(s.answers, s.rt_ms,
                                     (extract(epoch FROM s.answered_at) * 1000000)::bigint)
                                 ORDER BY s.set_number), '[]'::json)
                 FROM answered_sets s WHERE s.token = p_token))::text;
END
$fn$;
)sql";

// The word list each test started with, so that a word file changed
// mid-class changes only tests started after it; the keys of retried starts.
constexpr std::string_view kVersion5 = R"sql(
CREATE TABLE word_lists (
    id          text PRIMARY KEY,
    content     bytea NOT NULL,
    stored_at   timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE tests ADD COLUMN word_list text;
CREATE TABLE request_keys (
    key         text PRIMARY KEY,
    token       text NOT NULL,
    created_at  timestamptz NOT NULL DEFAULT now()
);
-- The set request's function answers with the test's word list too.
CREATE OR REPLACE FUNCTION q_vox_record_set(p_token text, p_set integer, p_answers text, p_rt double precision[],
                                 p_answered_us bigint) RETURNS text
LANGUAGE plpgsql AS $fn$
DECLARE
    t tests%ROWTYPE;
    stored integer;
    outcome integer;
BEGIN
    SELECT * INTO t FROM tests WHERE token = p_token FOR UPDATE;
    IF NOT FOUND THEN
        RETURN '{"outcome":0}';
    END IF;
    SELECT count(*), count(*) FILTER (WHERE set_number = p_set) INTO stored, outcome
        FROM answered_sets WHERE token = p_token;
    IF outcome > 0 THEN
        outcome := 2;
    ELSIF stored >= 20 THEN
        outcome := 5;
    ELSIF p_set <> stored + 1 THEN
        outcome := 4;
    ELSE
        INSERT INTO answered_sets (token, set_number, answers, rt_ms, answered_at)
            VALUES (p_token, p_set, p_answers, p_rt,
                    'epoch'::timestamptz + p_answered_us * interval '1 microsecond');
        -- A class's page asks for what changed since it last looked.
        IF t.class_id IS NOT NULL THEN
            UPDATE tests SET change_seq = nextval('test_changes'), changed_at = clock_timestamp()
                WHERE token = p_token;
        END IF;
        outcome := 1;
    END IF;
    IF outcome > 2 THEN
        RETURN json_build_object('outcome', outcome)::text;
    END IF;
    RETURN json_build_object(
        'outcome', outcome,
        'identity', encode(t.identity, 'hex'),
        'code', t.code,
        'saved', t.saved,
        'reason', t.save_reason,
        'class', coalesce(t.class_id, 0),
        'link', coalesce(t.link_id, ''),
        'started', (extract(epoch FROM t.started_at) * 1000000)::bigint,
        'word_list', coalesce(t.word_list, ''),
        'sets', (SELECT coalesce(json_agg(json_build_array(s.answers, s.rt_ms,
                                     (extract(epoch FROM s.answered_at) * 1000000)::bigint)
                                 ORDER BY s.set_number), '[]'::json)
                 FROM answered_sets s WHERE s.token = p_token))::text;
END
$fn$;
)sql";

// A finished test's summary on its row, written with its result, so that the
// class's list reads it instead of replaying the test, and a saved test's
// sets may be removed after a while (sets_removed). Tests saved before get
// theirs from the result line (counts and scores) and the item rows (the
// test id, for rows that have one).
constexpr std::string_view kVersion6 = R"sql(
ALTER TABLE tests ADD COLUMN finished_at timestamptz;
ALTER TABLE tests ADD COLUMN yes_counts integer[] CHECK (cardinality(yes_counts) = 6);
ALTER TABLE tests ADD COLUMN raw integer;
ALTER TABLE tests ADD COLUMN adjusted integer;
ALTER TABLE tests ADD COLUMN test_id text;
ALTER TABLE tests ADD COLUMN sets_removed boolean NOT NULL DEFAULT false;
UPDATE tests t SET finished_at = r.finished_at,
    raw = (x.m)[1]::integer,
    adjusted = (x.m)[2]::integer,
    yes_counts = ARRAY[(x.m)[8], (x.m)[3], (x.m)[4], (x.m)[5], (x.m)[6], (x.m)[7]]::integer[],
    test_id = (regexp_match(encode(r.item_rows, 'escape'), '^[^\r\n]*,([0-9a-f]{16})\r\n'))[1]
FROM results r,
    LATERAL regexp_match(encode(r.result_line, 'escape'),
        '^.*: (\d{1,6}): (\d{1,6}): .* (\d{1,3}) (\d{1,3}) (\d{1,3}) (\d{1,3}) (\d{1,3}): (\d{1,3}) ?\r\n$') AS x(m)
WHERE r.token = t.token AND x.m IS NOT NULL;
CREATE INDEX tests_sets_kept ON tests (finished_at) WHERE saved IS TRUE AND NOT sets_removed;
-- A set for a test whose sets were removed: the test is finished.
CREATE OR REPLACE FUNCTION q_vox_record_set(p_token text, p_set integer, p_answers text, p_rt double precision[],
                                 p_answered_us bigint) RETURNS text
LANGUAGE plpgsql AS $fn$
DECLARE
    t tests%ROWTYPE;
    stored integer;
    outcome integer;
BEGIN
    SELECT * INTO t FROM tests WHERE token = p_token FOR UPDATE;
    IF NOT FOUND THEN
        RETURN '{"outcome":0}';
    END IF;
    SELECT count(*), count(*) FILTER (WHERE set_number = p_set) INTO stored, outcome
        FROM answered_sets WHERE token = p_token;
    IF outcome > 0 THEN
        outcome := 2;
    ELSIF stored >= 20 OR t.sets_removed THEN
        outcome := 5;
    ELSIF p_set <> stored + 1 THEN
        outcome := 4;
    ELSE
        INSERT INTO answered_sets (token, set_number, answers, rt_ms, answered_at)
            VALUES (p_token, p_set, p_answers, p_rt,
                    'epoch'::timestamptz + p_answered_us * interval '1 microsecond');
        -- A class's page asks for what changed since it last looked.
        IF t.class_id IS NOT NULL THEN
            UPDATE tests SET change_seq = nextval('test_changes'), changed_at = clock_timestamp()
                WHERE token = p_token;
        END IF;
        outcome := 1;
    END IF;
    IF outcome > 2 THEN
        RETURN json_build_object('outcome', outcome)::text;
    END IF;
    RETURN json_build_object(
        'outcome', outcome,
        'identity', encode(t.identity, 'hex'),
        'code', t.code,
        'saved', t.saved,
        'reason', t.save_reason,
        'class', coalesce(t.class_id, 0),
        'link', coalesce(t.link_id, ''),
        'started', (extract(epoch FROM t.started_at) * 1000000)::bigint,
        'word_list', coalesce(t.word_list, ''),
        'sets', (SELECT coalesce(json_agg(json_build_array(s.answers, s.rt_ms,
                                     (extract(epoch FROM s.answered_at) * 1000000)::bigint)
                                 ORDER BY s.set_number), '[]'::json)
                 FROM answered_sets s WHERE s.token = p_token))::text;
END
$fn$;
)sql";

// Finish numbers from a sequence instead of a counter row locked to each
// finish's commit, which made every finish in every process wait for the
// one before it to reach the disk. A finish draws its number inside its own
// transaction holding a lock that all finishes share; numbers may commit out
// of order, and one whose finish failed is never used. A reader reads up to
// the number q_vox_settled_finish gives: it takes that lock alone for an
// instant, so it waits for the finishes under way (never for later ones),
// and every number up to the sequence's value then is committed or gone for
// good. So a reader that has read up to n never meets a number below n
// later: the live view and the export see each result exactly once, in
// order. The last set stores its result itself (q_vox_record_set).
constexpr std::string_view kVersion7 = R"sql(
CREATE SEQUENCE finish_order;
SELECT setval('finish_order', last) FROM finish_counter WHERE last > 0;
DROP TABLE finish_counter;
CREATE FUNCTION q_vox_store_result(p_token text, p_finished_us bigint, p_line bytea, p_rows bytea) RETURNS bigint
LANGUAGE plpgsql AS $fn$
DECLARE
    n bigint;
BEGIN
    -- Shared with every other finish, held to the commit (see q_vox_settled_finish).
    PERFORM pg_advisory_xact_lock_shared(89431679172610);
    INSERT INTO results (finish_seq, token, finished_at, result_line, item_rows)
        VALUES (nextval('finish_order'), p_token, 'epoch'::timestamptz + p_finished_us * interval '1 microsecond',
                p_line, p_rows)
        ON CONFLICT (token) DO NOTHING
        RETURNING finish_seq INTO n;
    RETURN n;
END
$fn$;
-- Call it on its own, outside a transaction: it holds the lock to its end.
CREATE FUNCTION q_vox_settled_finish() RETURNS bigint
LANGUAGE plpgsql AS $fn$
DECLARE
    last bigint;
    called boolean;
BEGIN
    PERFORM pg_advisory_xact_lock(89431679172610);
    SELECT last_value, is_called INTO last, called FROM finish_order;
    RETURN CASE WHEN called THEN last ELSE 0 END;
END
$fn$;
-- The last set and its result in one transaction: the caller replays the
-- test with its last set and sends the result, stored when the set is.
DROP FUNCTION q_vox_record_set(text, integer, text, double precision[], bigint);
CREATE FUNCTION q_vox_record_set(p_token text, p_set integer, p_answers text, p_rt double precision[],
                                 p_answered_us bigint, p_line bytea DEFAULT NULL, p_rows bytea DEFAULT NULL,
                                 p_yes integer[] DEFAULT NULL, p_raw integer DEFAULT NULL,
                                 p_adjusted integer DEFAULT NULL, p_test_id text DEFAULT NULL) RETURNS text
LANGUAGE plpgsql AS $fn$
DECLARE
    t tests%ROWTYPE;
    stored integer;
    outcome integer;
BEGIN
    SELECT * INTO t FROM tests WHERE token = p_token FOR UPDATE;
    IF NOT FOUND THEN
        RETURN '{"outcome":0}';
    END IF;
    SELECT count(*), count(*) FILTER (WHERE set_number = p_set) INTO stored, outcome
        FROM answered_sets WHERE token = p_token;
    IF outcome > 0 THEN
        outcome := 2;
    ELSIF stored >= 20 OR t.sets_removed THEN
        outcome := 5;
    ELSIF p_set <> stored + 1 THEN
        outcome := 4;
    ELSE
        INSERT INTO answered_sets (token, set_number, answers, rt_ms, answered_at)
            VALUES (p_token, p_set, p_answers, p_rt,
                    'epoch'::timestamptz + p_answered_us * interval '1 microsecond');
        -- The 19 sets before it are the ones the caller replayed: a set,
        -- once stored, never changes.
        IF p_set = 20 AND p_line IS NOT NULL THEN
            PERFORM q_vox_store_result(p_token, p_answered_us, p_line, p_rows);
            UPDATE tests SET saved = true, save_reason = '',
                    finished_at = 'epoch'::timestamptz + p_answered_us * interval '1 microsecond',
                    yes_counts = p_yes, raw = p_raw, adjusted = p_adjusted, test_id = p_test_id
                WHERE token = p_token;
            t.saved := true;
            t.save_reason := '';
        END IF;
        -- A class's page asks for what changed since it last looked.
        IF t.class_id IS NOT NULL THEN
            UPDATE tests SET change_seq = nextval('test_changes'), changed_at = clock_timestamp()
                WHERE token = p_token;
        END IF;
        outcome := 1;
    END IF;
    IF outcome > 2 THEN
        RETURN json_build_object('outcome', outcome)::text;
    END IF;
    RETURN json_build_object(
        'outcome', outcome,
        'identity', encode(t.identity, 'hex'),
        'code', t.code,
        'saved', t.saved,
        'reason', t.save_reason,
        'class', coalesce(t.class_id, 0),
        'link', coalesce(t.link_id, ''),
        'started', (extract(epoch FROM t.started_at) * 1000000)::bigint,
        'word_list', coalesce(t.word_list, ''),
        'sets', (SELECT coalesce(json_agg(json_build_array(s.answers, s.rt_ms,
                                     (extract(epoch FROM s.answered_at) * 1000000)::bigint)
                                 ORDER BY s.set_number), '[]'::json)
                 FROM answered_sets s WHERE s.token = p_token))::text;
END
$fn$;
)sql";

}  // namespace

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> all = {
        {1, "tests in progress, answered sets, finished results in finish order", kVersion1},
        {2, "teachers, sessions, classes, extra attempts; each test's class", kVersion2},
        {3, "a number for each change of a class's test", kVersion3},
        {4, "a set request in one statement: q_vox_record_set", kVersion4},
        {5, "each test's word list; the keys of retried starts", kVersion5},
        {6, "each finished test's summary; its sets may be removed", kVersion6},
        {7, "finish numbers from a sequence; the last set stores its result", kVersion7},
    };
    return all;
}

int schemaVersion(Connection& db) {
    const Rows exists = db.query("SELECT to_regclass('schema_migrations') IS NOT NULL");
    if (exists.value(0, 0) != "t") return 0;
    return static_cast<int>(db.query("SELECT coalesce(max(version), 0) FROM schema_migrations").number(0, 0));
}

int migrate(Connection& db) {
    const int known = migrations().back().version;
    int applied = 0;
    for (const Migration& migration : migrations()) {
        bool ran = false;
        db.transaction([&](Connection& tx) {
            ran = false;
            // Held to the end of this transaction: a second process waits
            // here, then sees the migration done.
            tx.query("SELECT pg_advisory_xact_lock($1)", {static_cast<long long>(kMigrationLock)});
            tx.execute(
                "CREATE TABLE IF NOT EXISTS schema_migrations ("
                " version integer PRIMARY KEY, description text NOT NULL,"
                " applied_at timestamptz NOT NULL DEFAULT now())");
            const int current = schemaVersion(tx);
            if (current > known)
                throw DatabaseError("the database's schema is version " + std::to_string(current) +
                                        ", newer than this program's " + std::to_string(known) +
                                        "; use the newer program",
                                    false);
            if (current >= migration.version) return;
            tx.execute(std::string(migration.sql));
            tx.query("INSERT INTO schema_migrations (version, description) VALUES ($1, $2)",
                     {migration.version, std::string(migration.description)});
            ran = true;
        });
        if (ran) ++applied;
    }
    return applied;
}

}  // namespace qvox::database

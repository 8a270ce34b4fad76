// The API and the page's files as a client meets them, over HTTP.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include <zlib.h>

#include "server/static_files.h"
#include "tests/server/server_process.h"
#include "tests/support/work_dir.h"

namespace qvox::testing {
namespace {

using nlohmann::json;

// Writes the text byte for byte over any file there; the stream is a temporary, so the file is
// closed and complete before the next request can read it.
void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A working folder with the web root inside it, so that a path that climbed
// out of the root would reach the results files and the database.
class ServerApi : public ::testing::Test {
protected:
    // Builds the web root with a dotfile, a file of a type not served, a link out to the results
    // file and a link that stays inside, then starts the server on the working folder.
    void SetUp() override {
        web = dir.file("web");
        // The empty name creates the web root itself first; each folder must exist before the one
        // inside it, as create_directory makes one level only.
        for (const char* folder : {"", "/take", "/lib", "/lib/messages", "/teach"})
            std::filesystem::create_directory(web + folder);
        write(web + "/take/index.html", "<p>taker</p>");
        write(web + "/take/app.js", "let x;");
        write(web + "/take/.hidden.js", "secret");
        write(web + "/take/notes.txt", "not an asset");
        write(web + "/lib/dom.js", "let y;");
        write(web + "/lib/messages/en.json", "{}");
        write(web + "/teach/index.html", "<p>teacher</p>");
        write(web + "/index.html", "<p>the root itself</p>");
        // The link's target lies in the working folder, outside the root, so serving it would leak
        // the results file.
        std::filesystem::create_symlink(dir.file("q_vox_dat.txt"), web + "/take/link.js");
        // A link to a sibling folder stays inside the root.
        std::filesystem::create_symlink(web + "/lib/dom.js", web + "/take/dom.js");
        // The server starts only after every file is in place; the optional lets SetUp construct
        // it late.
        server.emplace(QVOX_SERVER_PROGRAM, dir.path().string(), std::vector<std::string>{"--web", web});
    }

    // Creates a test and returns its token from the reply's "test" field, failing the test unless
    // the status is 201.
    std::string create(const std::string& identity = "Ana", int code = 17) {
        const Reply reply =
            request(server->port(), "POST", "/api/tests", json{{"identity", identity}, {"code", code}}.dump());
        EXPECT_EQ(reply.status, 201u) << reply.body;
        return json::parse(reply.body).at("test").get<std::string>();
    }

    // Members are destroyed in reverse order, so the server process stops before the working
    // folder is removed.
    TempDir dir;
    std::string web;
    std::optional<ServerProcess> server;
};

// A valid body for one set: six answers and six response times, where null, zero and exponent
// notation are all accepted.
const std::string kSet = R"({"answers":"yynyny","rt_ms":[512.5,null,700,0,1e3,88.25]})";
// Shaped like a token, 32 hex digits, but never issued, so it finds no test.
const std::string kUnknown = "/api/tests/0123456789abcdef0123456789abcdef";

TEST_F(ServerApi, RequestsAndTheirStatuses) {
    const std::string token = create();
    struct Case {
        const char* method;
        std::string target;  // {T} stands for the token of a test at set 1
        std::string body;
        unsigned status;
        // Headers instead of the client's own (Host: 127.0.0.1, and
        // Content-Type: application/json with a body); an empty value drops one.
        Headers headers = {};
    };
    const std::string newTest = R"({"identity":"Bo","code":1})";
    // The cases run in order against one server and one test, so later ones depend on earlier
    // ones: set 1 is taken twice, after which an answer that differs from it, or a skip to set 3,
    // is refused.
    const Case cases[] = {
        {"GET", "/", "", 200},
        {"GET", "/?class=abc&id=P042", "", 200},
        {"GET", "/index.html?code=12", "", 200},
        {"HEAD", "/app.js", "", 200},
        {"GET", "/dom.js", "", 200},
        {"GET", "/lib/dom.js", "", 200},
        {"GET", "/lib/messages/en.json", "", 200},
        {"GET", "/teach/", "", 200},
        {"GET", "/teach/index.html", "", 200},
        // Each page's folder, and only through its own path.
        {"GET", "/take/index.html", "", 404},
        {"GET", "/lib/", "", 404},
        {"GET", "/lib/../take/app.js", "", 404},
        {"GET", "/teach/../lib/dom.js", "", 404},
        // Nothing but the page's own files: no climbing out, no decoding, no
        // absolute paths, no dotfiles, no links out, no other types.
        {"GET", "/../q_vox_dat.txt", "", 404},
        {"GET", "/../../etc/passwd", "", 404},
        {"GET", "/%2e%2e/q_vox_dat.txt", "", 404},
        {"GET", "/%2E%2E%2Fq_vox_dat.txt", "", 404},
        {"GET", "/..%2fq_vox_items.csv", "", 404},
        {"GET", "/web/../q_vox_dat.txt", "", 404},
        {"GET", "//etc/passwd", "", 404},
        {"GET", "/etc/passwd", "", 404},
        {"GET", "http://127.0.0.1/../q_vox_dat.txt", "", 404},
        {"GET", "/../q_vox_tests.sqlite", "", 404},
        {"GET", "/q_vox_tests.sqlite", "", 404},
        {"GET", "/.hidden.js", "", 404},
        {"GET", "/link.js", "", 404},
        {"GET", "/notes.txt", "", 404},
        {"GET", "/missing.css", "", 404},
        {"POST", "/", "", 405},
        {"GET", "/api/tests", "", 405},
        {"DELETE", "/api/tests/{T}", "", 405},
        {"GET", "/api/elsewhere", "", 404},
        // Creating a test.
        {"POST", "/api/tests", R"({"identity":"Bo","code":0})", 201},
        {"POST", "/api/tests", R"({"identity":"Bo","code":9999,"extra":true})", 201},
        {"POST", "/api/tests", "not json", 400},
        {"POST", "/api/tests", "", 400},
        {"POST", "/api/tests", R"(["Bo",1])", 400},
        {"POST", "/api/tests", R"({"identity":5,"code":1})", 400},
        {"POST", "/api/tests", R"({"identity":"   ","code":1})", 400},
        {"POST", "/api/tests", R"({"code":1})", 400},
        {"POST", "/api/tests", R"({"identity":"Bo","code":"1"})", 400},
        {"POST", "/api/tests", R"({"identity":"Bo","code":10000})", 400},
        {"POST", "/api/tests", R"({"identity":"Bo","code":-1})", 400},
        {"POST", "/api/tests", R"({"identity":"Bo","code":1.5})", 400},
        {"POST", "/api/tests", R"({"identity":"Bo","code":18446744073709551617})", 400},
        {"POST", "/api/tests", "{\"identity\":\"\xff\",\"code\":1}", 400},
        // Tokens.
        {"GET", kUnknown, "", 404},
        {"GET", "/api/tests/not-a-token", "", 404},
        {"GET", "/api/tests/{T}/../{T}", "", 404},
        {"POST", kUnknown + "/sets/1", kSet, 404},
        // Answers, in order, once.
        {"POST", "/api/tests/{T}/sets/2", kSet, 409},
        {"POST", "/api/tests/{T}/sets/0", kSet, 409},
        {"POST", "/api/tests/{T}/sets/21", kSet, 409},
        {"POST", "/api/tests/{T}/sets/one", kSet, 404},
        {"POST", "/api/tests/{T}/sets/1", R"({"answers":"yynyn","rt_ms":[1,2,3,4,5,6]})", 400},
        {"POST", "/api/tests/{T}/sets/1", R"({"answers":"yynynx","rt_ms":[1,2,3,4,5,6]})", 400},
        {"POST", "/api/tests/{T}/sets/1", R"({"answers":"YYNYNY","rt_ms":[1,2,3,4,5,6]})", 400},
        {"POST", "/api/tests/{T}/sets/1", R"({"answers":["y","y","n","y","n","y"],"rt_ms":[1,2,3,4,5,6]})", 400},
        {"POST", "/api/tests/{T}/sets/1", R"({"answers":"yynyny","rt_ms":[1,2,3,4,5]})", 400},
        {"POST", "/api/tests/{T}/sets/1", R"({"answers":"yynyny","rt_ms":[1,2,3,4,5,-0.1]})", 400},
        {"POST", "/api/tests/{T}/sets/1", R"({"answers":"yynyny","rt_ms":[1,2,3,4,5,"6"]})", 400},
        {"POST", "/api/tests/{T}/sets/1", R"({"answers":"yynyny"})", 400},
        {"POST", "/api/tests/{T}/sets/1", kSet, 200},
        {"POST", "/api/tests/{T}/sets/1", kSet, 200},
        {"POST", "/api/tests/{T}/sets/1", R"({"answers":"yynyny","rt_ms":[512.5,null,700,0,1e3,88.3]})", 409},
        {"POST", "/api/tests/{T}/sets/1", R"({"answers":"nynyny","rt_ms":[512.5,null,700,0,1e3,88.25]})", 409},
        {"POST", "/api/tests/{T}/sets/3", kSet, 409},
        {"GET", "/api/tests/{T}", "", 200},
        {"POST", "/api/tests", std::string(16 * 1024 + 1, ' '), 413},
        // Identities that show nothing, response times that are none, one spelling per set.
        {"POST", "/api/tests", "{\"identity\":\"\\u0000\\u000b\",\"code\":1}", 400},
        {"POST", "/api/tests", "{\"identity\":\"\u00a0\u200b\u2060\ufeff\u3000\",\"code\":1}", 400},
        {"POST", "/api/tests", "{\"identity\":\"\u00a0B\u200b\",\"code\":1}", 201},
        {"POST", "/api/tests/{T}/sets/2", R"({"answers":"yynyny","rt_ms":[1,2,3,4,5,1e308]})", 400},
        {"POST", "/api/tests/{T}/sets/2", R"({"answers":"yynyny","rt_ms":[1,2,3,4,5,86400001]})", 400},
        {"POST", "/api/tests/{T}/sets/02", kSet, 404},
        {"POST", "/api/tests/{T}/sets/00", kSet, 404},
        // Only this server's host names; HTTP/1.1 needs one.
        {"GET", "/", "", 421, {{"Host", "evil.example"}}},
        {"POST", "/api/tests", newTest, 421, {{"Host", "evil.example:80"}}},
        {"GET", "/", "", 400, {{"Host", ""}}},
        {"GET", "/", "", 200, {{"Host", "localhost:8080"}}},
        {"GET", "/", "", 200, {{"Host", "127.0.0.1:1"}}},
        {"GET", "/", "", 421, {{"Host", "127.0.0.1.evil.example"}}},
        // Other sites' pages may not write, nor send bodies a form can.
        {"POST", "/api/tests", newTest, 403, {{"Origin", "http://evil.example"}}},
        {"POST", "/api/tests", newTest, 403, {{"Origin", "null"}}},
        {"POST", "/api/tests", newTest, 403, {{"Origin", "http://127.0.0.1.evil.example:80"}}},
        {"POST", "/api/tests", newTest, 201, {{"Origin", "http://127.0.0.1:8080"}}},
        {"POST", "/api/tests", newTest, 415, {{"Content-Type", "text/plain"}}},
        {"POST", "/api/tests", newTest, 415, {{"Content-Type", ""}}},
        {"POST", "/api/tests", newTest, 415, {{"Content-Type", "application/x-www-form-urlencoded"}}},
        {"POST", "/api/tests", newTest, 201, {{"Content-Type", "Application/JSON; charset=utf-8"}}},
        {"POST", "/api/tests/{T}/sets/2", kSet, 415, {{"Content-Type", "text/plain"}}},
    };
    for (const Case& c : cases) {
        std::string target = c.target;
        // Replaces every {T}, since one target holds it twice.
        for (std::size_t at; (at = target.find("{T}")) != std::string::npos;) target.replace(at, 3, token);
        // The body is cut to 80 characters in the trace, as one case sends more than 16 KiB of
        // blanks.
        SCOPED_TRACE(std::string(c.method) + " " + target + " " + c.body.substr(0, 80));
        Reply reply = request(server->port(), c.method, target, c.body, c.headers);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        // Every reply, error or not, carries nosniff.
        EXPECT_EQ(reply.headers["x-content-type-options"], "nosniff");
        // What guards a document is on every answer but a page's file that is
        // none (a script, a style sheet, a message file).
        const std::string type = reply.headers["content-type"];
        // A successful non-API reply that is neither HTML nor SVG is a script, style sheet or
        // message file, so the document headers are not required of it.
        if (target.rfind("/api", 0) != 0 && c.status == 200 && type.rfind("text/html", 0) != 0 &&
            type.rfind("image/svg+xml", 0) != 0)
            continue;
        EXPECT_EQ(reply.headers["content-security-policy"],
                  "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
        EXPECT_EQ(reply.headers["referrer-policy"], "no-referrer");
        if (c.status >= 400 && c.method != std::string("HEAD")) {
            // Parsing without exceptions turns a body that is not JSON into a value that is not an
            // object, failing the check instead of aborting the loop.
            const json body = json::parse(reply.body, nullptr, false);
            EXPECT_TRUE(body.is_object() && body.contains("error") && body["error"].is_string()) << reply.body;
        }
    }
}

TEST_F(ServerApi, ARepeatedSetAnswersAsTheFirstTimeAndTheTestResumesWhereItStands) {
    const std::string token = create();
    const Reply first = request(server->port(), "POST", "/api/tests/" + token + "/sets/1", kSet);
    const Reply second = request(server->port(), "POST", "/api/tests/" + token + "/sets/2", kSet);
    const Reply again = request(server->port(), "POST", "/api/tests/" + token + "/sets/1", kSet);
    ASSERT_EQ(first.status, 200u);
    ASSERT_EQ(second.status, 200u);
    // Answering set 1 again after set 2 returns byte for byte what the first answer returned, not
    // the test's later state.
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(json::parse(first.body)["set"], 2);

    const json state = json::parse(request(server->port(), "GET", "/api/tests/" + token).body);
    const json after = json::parse(second.body);
    // After two sets the test stands at set 3 and shows the words and gauges the set 2 reply gave.
    EXPECT_EQ(state["set"], 3);
    EXPECT_EQ(state["words"], after["words"]);
    EXPECT_EQ(state["gauges"], after["gauges"]);
    EXPECT_EQ(state["identity"], "Ana");
    EXPECT_EQ(state["code"], 17);
    EXPECT_FALSE(state.contains("finished"));
}

TEST_F(ServerApi, TheIdentityComesBackAsTheRecordHoldsItAndAsTyped) {
    // Windows-1252: ë stays, Ω has no byte and becomes '?', a tab a blank;
    // as typed, Ω stays and the tab is still a blank.
    const std::string token = create("Zo\xc3\xab\t\xce\xa9 <script>alert(1)</script>");
    const json state = json::parse(request(server->port(), "GET", "/api/tests/" + token).body);
    EXPECT_EQ(state["identity"], "Zo\xc3\xab ? <script>alert(1)</script>");
    EXPECT_EQ(state["identity_typed"], "Zo\xc3\xab \xce\xa9 <script>alert(1)</script>");
    Reply reply = request(server->port(), "GET", "/api/tests/" + token);
    // The identity with its markup comes back inside JSON served as application/json.
    EXPECT_EQ(reply.headers["content-type"], "application/json");
}

TEST_F(ServerApi, FilesGoOutWithTheirTypes) {
    const std::pair<const char*, const char*> types[] = {
        {"a.html", "text/html; charset=utf-8"}, {"a.css", "text/css; charset=utf-8"},
        {"a.js", "text/javascript"}, {"a.svg", "image/svg+xml"},
        {"a.png", "image/png"}, {"a.ico", "image/x-icon"}, {"a.woff2", "font/woff2"},
        {"a.json", "application/json"},
    };
    // The folder and its files are made after the server started, so each is found on request
    // without a restart.
    std::filesystem::create_directory(web + "/take/sub");
    for (const auto& [name, type] : types) {
        write(web + "/take/sub/" + name, name);
        Reply reply = request(server->port(), "GET", std::string("/sub/") + name);
        EXPECT_EQ(reply.status, 200u) << name;
        EXPECT_EQ(reply.headers["content-type"], type) << name;
        EXPECT_EQ(reply.body, name);
    }
    // Each path reaches its own page's folder, never the root's own files.
    for (const auto& [path, body] : {std::pair{"/", "<p>taker</p>"}, {"/index.html", "<p>taker</p>"},
                                     {"/teach/", "<p>teacher</p>"}, {"/dom.js", "let y;"}}) {
        EXPECT_EQ(request(server->port(), "GET", path).body, body) << path;
    }
}

// Window bits 15 + 16 ask zlib for the largest window with a gzip wrapper only. One inflate into a
// 1 MiB buffer must reach the stream's end; otherwise a marker text comes back so a failed
// comparison shows why.
std::string gunzip(const std::string& packed) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "(inflateInit2 failed)";
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "(not a whole gzip stream)";
}

TEST_F(ServerApi, APageFileIsSentGzippedWithATagAndAnUnchangedOneIsAnsweredByItsTag) {
    std::string script;
    // Two hundred near-identical lines compress well, which makes the size check against a quarter
    // of the script meaningful.
    for (int i = 0; i < 200; ++i) script += "export const line" + std::to_string(i) + " = 'the same words again';\n";
    write(web + "/take/big.js", script);
    const Reply plain = request(server->port(), "GET", "/big.js");
    ASSERT_EQ(plain.status, 200u);
    EXPECT_EQ(plain.body, script);
    EXPECT_EQ(plain.headers.count("content-encoding"), 0u);
    // Even the plain reply names Accept-Encoding in Vary, as the same address can also be sent
    // gzipped.
    EXPECT_EQ(plain.headers.at("vary"), "Accept-Encoding");
    const std::string tag = plain.headers.at("etag");
    EXPECT_EQ(tag.front(), '"');

    const Reply packed = request(server->port(), "GET", "/big.js", "", {{"Accept-Encoding", "br, gzip, deflate"}});
    ASSERT_EQ(packed.status, 200u);
    EXPECT_EQ(packed.headers.at("content-encoding"), "gzip");
    EXPECT_LT(packed.body.size(), script.size() / 4);
    EXPECT_EQ(gunzip(packed.body), script);
    const std::string packedTag = packed.headers.at("etag");
    EXPECT_NE(packedTag, tag);  // another representation, another strong tag

    // A reload: the tag alone. A script keeps nosniff; the headers that
    // guard a document go with documents only.
    for (const auto& [encoding, sent] : {std::pair{"gzip", packedTag}, {"", tag}}) {
        const Reply again = request(server->port(), "GET", "/big.js", "",
                                    {{"Accept-Encoding", encoding}, {"If-None-Match", "\"other\", " + sent}});
        EXPECT_EQ(again.status, 304u) << encoding;
        EXPECT_EQ(again.body, "");
        EXPECT_EQ(again.headers.at("etag"), sent);
        EXPECT_EQ(again.headers.at("cache-control"), "no-cache");
        EXPECT_EQ(again.headers.at("x-content-type-options"), "nosniff");
        EXPECT_EQ(again.headers.count("content-security-policy"), 0u);
    }
    const Reply pageTag = request(server->port(), "GET", "/");
    const Reply page = request(server->port(), "GET", "/", "", {{"If-None-Match", pageTag.headers.at("etag")}});
    EXPECT_EQ(page.status, 304u);
    EXPECT_NE(page.headers.at("content-security-policy").find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(page.headers.at("referrer-policy"), "no-referrer");
    EXPECT_EQ(page.headers.at("x-content-type-options"), "nosniff");
    // A changed file is sent whole under a new tag, even to an old one.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    write(web + "/take/big.js", script + "export const changed = 1;\n");
    const Reply changed = request(server->port(), "GET", "/big.js", "", {{"If-None-Match", tag}});
    EXPECT_EQ(changed.status, 200u);
    EXPECT_EQ(changed.body, script + "export const changed = 1;\n");
    EXPECT_NE(changed.headers.at("etag"), tag);
    // A tiny file is not worth compressing; a refused gzip is not sent.
    const Reply tiny = request(server->port(), "GET", "/app.js", "", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(tiny.body, "let x;");
    EXPECT_EQ(tiny.headers.count("content-encoding"), 0u);
    // An explicit q=0 for gzip outweighs the wildcard that would accept it.
    const Reply refused = request(server->port(), "GET", "/big.js", "", {{"Accept-Encoding", "gzip;q=0, *"}});
    EXPECT_EQ(refused.headers.count("content-encoding"), 0u);
    // Outside the root stays outside, tag or not.
    EXPECT_EQ(request(server->port(), "GET", "/link.js", "", {{"If-None-Match", "*"}}).status, 404u);
}

TEST_F(ServerApi, APageNamesItsFilesByVersionAndAChangedModuleChangesEveryVersionAboveIt) {
    write(web + "/take/index.html",
          "<link href=\"style.css\"><script type=\"module\" src=\"./app.js\"></script>"
          "<a href=\"https://example.org/app.js\">x</a><a href=\"app.js#top\">y</a><img src=\"gone.png\">"
          "<a href=\"/teach/\">z</a>");
    write(web + "/take/style.css", "p { color: red }");
    // A static import, a dynamic import, a string that only mentions a file, and a URL built from
    // import.meta.url; all but the string name real files.
    write(web + "/take/app.js",
          "import { y } from '/lib/api.js';\nimport('./part.js');\nlet s = \"from 'gone.js'\";\n"
          "const sheet = new URL('part.css', import.meta.url);\n");
    write(web + "/take/part.css", "p { color: blue }");
    write(web + "/take/part.js", "let part;");
    write(web + "/lib/api.js", "export * from '../lib/dom.js';");
    // Returns the 12 characters after ref followed by "?v=", or an empty string when the reference
    // was not versioned.
    const auto versionIn = [](const std::string& text, const std::string& ref) {
        const std::size_t at = text.find(ref + "?v=");
        return at == std::string::npos ? std::string() : text.substr(at + ref.size() + 3, 12);
    };
    const std::string page = request(server->port(), "GET", "/").body;
    const std::string app = versionIn(page, "./app.js");
    ASSERT_EQ(app.size(), 12u) << page;
    EXPECT_EQ(versionIn(page, "\"style.css").size(), 12u) << page;
    // Another site, a fragment, a file that is not there and a page stay as written.
    EXPECT_NE(page.find("\"https://example.org/app.js\""), std::string::npos) << page;
    EXPECT_NE(page.find("\"app.js#top\""), std::string::npos) << page;
    EXPECT_NE(page.find("\"gone.png\""), std::string::npos) << page;
    EXPECT_NE(page.find("\"/teach/\""), std::string::npos) << page;  // a page keeps its plain address

    const Reply script = request(server->port(), "GET", "/app.js?v=" + app);
    // 31536000 seconds is 365 days; only a request naming the current version gets this.
    EXPECT_EQ(script.headers.at("cache-control"), "private, max-age=31536000, immutable");
    EXPECT_EQ(versionIn(script.body, "'/lib/api.js").size(), 12u) << script.body;
    EXPECT_EQ(versionIn(script.body, "'./part.js").size(), 12u) << script.body;
    EXPECT_EQ(versionIn(script.body, "'part.css").size(), 12u) << script.body;
    // Kept for good by the browser alone (no shared cache), a versioned file needs no Vary.
    EXPECT_EQ(script.headers.count("vary"), 0u);
    // api.js's own reference to dom.js, written with "../lib", is versioned too.
    EXPECT_EQ(versionIn(request(server->port(), "GET", "/lib/api.js").body, "'../lib/dom.js").size(), 12u);
    EXPECT_NE(script.body.find("\"from 'gone.js'\""), std::string::npos) << script.body;
    // Asked for by another version (an old page's), it is not kept for good.
    EXPECT_EQ(request(server->port(), "GET", "/app.js?v=000000000000").headers.at("cache-control"), "no-cache");
    EXPECT_EQ(request(server->port(), "GET", "/app.js").headers.at("cache-control"), "no-cache");

    // A module three levels down changes: the page names a new app.js.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The chain is page, app.js, /lib/api.js, dom.js: the change must raise the version named at
    // each level above dom.js.
    write(web + "/lib/dom.js", "let y = 2;");
    const std::string after = request(server->port(), "GET", "/").body;
    EXPECT_NE(versionIn(after, "./app.js"), app) << after;
    EXPECT_NE(versionIn(request(server->port(), "GET", "/app.js").body, "'/lib/api.js"),
              versionIn(script.body, "'/lib/api.js"));
}

// Pages, scripts and style sheets go without comments and indentation; what
// a string holds, a file whose strings may run across lines, and a page with
// text whose spaces count, stay as written.
TEST(StaticFileBodies, CommentsAndIndentationGoAndNothingElse) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("take"));
    // In turn: a script losing indentation, blank lines and whole-line comments while comments
    // after code and block-comment text stay; two scripts left whole for a template literal and a
    // line-continued string; a style sheet losing comments, leaving a trailing blank; an unclosed
    // comment left whole; a page losing its comment line and indentation; a page with pre left
    // whole.
    const struct {
        const char* name;
        const char* written;
        const char* sent;
    } cases[] = {
        {"a.js", "// why\n  const a = 1; // kept\n\n\t  /* block\n   // inside */\nlet s = '// not a comment';\n",
         "const a = 1; // kept\n/* block\n// inside */\nlet s = '// not a comment';\n"},
        {"b.js", "const t = `one\n  // two`;\n// three\n", "const t = `one\n  // two`;\n// three\n"},
        {"c.js", "const s = 'a\\\n  // b';\n", "const s = 'a\\\n  // b';\n"},
        {"a.css", "/* why\n   so */\np {\n  content: \"/* kept */\";\n  color: red; /* gone */\n}\n",
         "p {\ncontent: \"/* kept */\";\ncolor: red; \n}\n"},
        {"b.css", "p { color: red } /* never closed", "p { color: red } /* never closed"},
        {"a.html", "<!doctype html>\n  <!-- why -->\n\n  <p>one\n    two <!-- kept --></p>\n",
         "<!doctype html>\n<p>one\ntwo <!-- kept --></p>\n"},
        {"b.html", "<p>\n  <pre> kept\n  as is</pre>\n", "<p>\n  <pre> kept\n  as is</pre>\n"},
    };
    for (const auto& c : cases) write(dir.file(std::string("take/") + c.name), c.written);
    // Built after the files are written, on the working folder whose take folder serves "/".
    const server::StaticFiles files(dir.path().string());
    for (const auto& c : cases) {
        const auto file = files.find(std::string("/") + c.name);
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(*file->body, c.sent) << c.name;
    }
}

TEST(StaticFileHeaders, AcceptEncodingAndIfNoneMatchAreReadAsHttpMeansThem) {
    using server::StaticFiles;
    // The header's tokens are read case-insensitively with blanks around them; x-gzip counts as
    // gzip, q=0 in any spelling refuses, an explicit refusal beats the wildcard, and "gzipped" is
    // not gzip.
    const std::pair<const char*, bool> encodings[] = {
        {"gzip", true},          {"GZIP", true},        {"deflate, gzip;q=0.5", true}, {"x-gzip", true},
        {"*", true},             {"", false},           {"br", false},                 {"gzip;q=0", false},
        {"gzip; q=0.000", false}, {"*;q=0", false},     {"gzip;q=0, *", false},        {"identity", false},
        {"gzipped", false},      {" br , gzip ", true},
    };
    for (const auto& [value, accepted] : encodings) EXPECT_EQ(StaticFiles::acceptsGzip(value), accepted) << value;
    // A weak W/ tag, a list holding the tag, or * matches; a longer tag, an unquoted tag or an
    // empty header does not.
    const std::pair<const char*, bool> tags[] = {
        {"\"a\"", true},  {"W/\"a\"", true}, {"\"b\", \"a\"", true}, {"*", true},
        {"\"ab\"", false}, {"a", false},        {"", false},             {"\"b\"", false},
    };
    for (const auto& [value, matched] : tags) EXPECT_EQ(StaticFiles::matches(value, "\"a\""), matched) << value;
}

TEST_F(ServerApi, AFailedSaveIsReportedAndCompletedByTheServerOnItsOwn) {
    const std::string token = create();
    // Sets 1 to 19 are answered so that set 20, the last, triggers the save.
    for (int set = 1; set < 20; ++set)
        ASSERT_EQ(request(server->port(), "POST", "/api/tests/" + token + "/sets/" + std::to_string(set), kSet).status,
                  200u);
    // The results file's name taken by a folder: the save cannot happen.
    std::filesystem::remove(dir.file("q_vox_dat.txt"));
    // A folder under the results file's name makes the write fail.
    std::filesystem::create_directory(dir.file("q_vox_dat.txt"));
    const json failed = json::parse(request(server->port(), "POST", "/api/tests/" + token + "/sets/20", kSet).body);
    EXPECT_EQ(failed["saved"], false);
    // Plain words for the taker: no file names, no error numbers.
    const std::string reason = failed["reason"];
    EXPECT_EQ(reason.find("q_vox_dat.txt"), std::string::npos) << failed;
    EXPECT_EQ(reason.find_first_of("0123456789"), std::string::npos) << failed;
    EXPECT_FALSE(reason.empty());
    // The score is still sent, and no item rows are written when the results line could not be.
    EXPECT_TRUE(failed.contains("raw"));
    EXPECT_EQ(readAll(dir.file("q_vox_items.csv")), "");

    // A look-up only reports; the server's retry saves it once the file can be written.
    const json before = json::parse(request(server->port(), "GET", "/api/tests/" + token).body);
    EXPECT_EQ(before["saved"], false) << before;
    std::filesystem::remove(dir.file("q_vox_dat.txt"));
    json later;
    // The server retries on its own; polling up to 100 times at 100 ms gives it about ten seconds.
    for (int tries = 0; tries < 100; ++tries) {
        later = json::parse(request(server->port(), "GET", "/api/tests/" + token).body);
        if (later["saved"] == true) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(later["saved"], true) << later;
    EXPECT_FALSE(later.contains("reason"));
    const std::string results = readAll(dir.file("q_vox_dat.txt"));
    EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 1) << results;
    const std::string items = readAll(dir.file("q_vox_items.csv"));
    // One header line plus 20 sets of 6 item rows gives 121 lines.
    EXPECT_EQ(std::count(items.begin(), items.end(), '\n'), 121);
}

TEST(ServerStart, RefusesBadArgumentsAndASecondServerOnTheSameFolder) {
    TempDir dir;
    TempDir web;
    const std::string folder = dir.path().string();
    const std::string webRoot = web.path().string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Exit code 2 marks arguments that cannot be used; 1 marks a failure on start, such as a
    // missing folder or web root, or an address not on this machine.
    const Case cases[] = {
        {{}, 2},
        {{folder, "--listen", "nowhere"}, 2},
        {{folder, "--listen", "127.0.0.1:99999"}, 2},
        {{folder, "--idle-timeout", "0"}, 2},
        {{folder, "--max-connections-per-address", "-1"}, 2},
        {{folder, "--bogus"}, 2},
        {{dir.file("missing"), "--web", webRoot}, 1},
        {{folder, "--web", dir.file("missing")}, 1},
        {{folder, "--web", webRoot, "--listen", "10.255.255.1:0"}, 1},
    };
    for (const Case& c : cases) {
        const RunResult run = runProgram(QVOX_SERVER_PROGRAM, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find("q_vox_server: "), std::string::npos) << run.output;
    }

    ServerProcess first(QVOX_SERVER_PROGRAM, folder);
    // The second server gets a valid web root and port, so only the first one's hold on the folder
    // can refuse it.
    const RunResult second = runProgram(QVOX_SERVER_PROGRAM, {folder, "--web", webRoot, "--listen", "127.0.0.1:0"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.output.find("another q_vox_server"), std::string::npos) << second.output;
    // The one that runs creates the results files empty.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("q_vox_dat.txt")));
    EXPECT_EQ(readAll(dir.file("q_vox_dat.txt")), "");
    EXPECT_EQ(readAll(dir.file("q_vox_items.csv")), "");
}

TEST(ServerConnections, IdleOnesCloseAndOneAddressCannotCrowdOutOthers) {
    TempDir dir;
    ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string(),
                         {"--idle-timeout", "1", "--max-connections-per-address", "2"});
    // Two connections from the default address fill the per-address limit of 2.
    const int a = openIdleConnection(server.port());
    const int b = openIdleConnection(server.port());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ::usleep(200'000);  // both accepted and counted
    // The third request from the same address is turned away with 429 before its token is looked
    // up.
    const Reply crowded = request(server.port(), "GET", "/api/tests/" + std::string(32, 'a'));
    EXPECT_EQ(crowded.status, 429u);
    const Reply other = request(server.port(), "GET", kUnknown, "", "127.0.0.2");
    EXPECT_EQ(other.status, 404u);
    // Sending nothing, both are closed by the server (well within the limit).
    EXPECT_TRUE(closedByServer(a, 20));
    EXPECT_TRUE(closedByServer(b, 20));
    ::usleep(200'000);  // their slots are given back
    // With both idle connections closed, the address is served again.
    EXPECT_EQ(request(server.port(), "GET", kUnknown).status, 404u);
}

}  // namespace
}  // namespace qvox::testing

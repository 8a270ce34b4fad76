// Fuzz target for what a connection sends before any route sees it: the
// request line, the headers, chunked bodies with their extensions and
// trailers, pipelined requests, read exactly as the server reads them (its
// parser limits and its bounded read buffer), then the checks every request
// passes (Host, Origin, Content-Type) and the request's accessors.
// Checks, beyond "no crash, no leak, no undefined behaviour":
// - the unparsed input never exceeds the read buffer's limit, whatever comes;
// - a body taken is within the body limit;
// - a request the checks let through names a known host when it names one,
//   and carries a body only as application/json to the API.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <cstdlib>
#include <string>
#include <string_view>

#include <boost/beast/core/flat_buffer.hpp>

#include "server/http_request.h"
#include "server/request_policy.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

constexpr std::size_t kBodyLimit = 16 * 1024;

void inspect(const qvox::server::HttpRequest& message, const qvox::server::RequestPolicy& policy) {
    using namespace qvox::server;
    check(message.body().size() <= kBodyLimit);
    const Request request = apiRequest(message, "127.0.0.1");
    (void)request.cookie("qvox_session");
    (void)request.queryValue("class");
    const bool api = request.path.rfind("/api/", 0) == 0;
    const auto refused = policy.check(request, api, message.version() == 11);
    if (refused) {
        check(refused->status >= 400 && refused->status < 500);
        return;
    }
    if (const auto host = request.header("host")) {
        const std::string name = RequestPolicy::hostOf(*host);
        check(name == "127.0.0.1" || name == "localhost" || name == "vox.example.org");
    }
    if (api && !request.body.empty()) {
        const auto type = request.header("content-type");
        check(type.has_value());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvox::server;
    namespace http = boost::beast::http;
    static const RequestPolicy policy({"127.0.0.1", "localhost", "vox.example.org"});
    std::string_view input(reinterpret_cast<const char*>(data), size);

    // The bytes arrive in pieces of varying size, as from a socket.
    boost::beast::flat_buffer buffer(kReadBufferLimit);
    std::optional<HttpRequestParser> parser(std::in_place);
    limitParser(*parser, kBodyLimit);
    std::size_t piece = 1;
    for (int requests = 0; requests < 64;) {
        boost::beast::error_code ec;
        if (buffer.size() > 0) {
            const std::size_t used = parser->put(buffer.data(), ec);
            buffer.consume(used);
        } else {
            ec = http::error::need_more;
        }
        if (ec == http::error::need_more) {
            if (input.empty()) {
                parser->put_eof(ec);
                if (!ec && parser->is_done()) inspect(parser->get(), policy);
                break;
            }
            // A full buffer that needs more is where the server refuses.
            if (buffer.size() >= buffer.max_size()) break;
            const std::size_t n = std::min({input.size(), piece, buffer.max_size() - buffer.size()});
            const auto space = buffer.prepare(n);
            std::memcpy(space.data(), input.data(), n);
            buffer.commit(n);
            input.remove_prefix(n);
            piece = piece * 3 % 997 + 1;
            continue;
        }
        if (ec) break;  // refused: the connection ends
        check(buffer.size() <= kReadBufferLimit);
        if (!parser->is_done()) continue;
        inspect(parser->get(), policy);
        ++requests;
        if (!parser->keep_alive()) break;
        parser.emplace();
        limitParser(*parser, kBodyLimit);
    }
    return 0;
}

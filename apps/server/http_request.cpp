/*
 * Copies Beast's parsed request into the server's own Request and applies the read limits to a
 * parser.
 */
#include "server/http_request.h"

namespace qvox::server {

void limitParser(HttpRequestParser& parser, std::size_t bodyLimit) {
    parser.body_limit(bodyLimit);
    parser.header_limit(static_cast<std::uint32_t>(kHeaderLimit));
}

Request apiRequest(const HttpRequest& req, const std::string& peer) {
    Request out;
    out.method = std::string(req.method_string());
    const std::string_view target(req.target().data(), req.target().size());
    out.target = std::string(target);
    const std::size_t mark = target.find('?');
    // path is the target up to the first '?', undecoded; query is what follows it, and stays empty
    // when there is no '?'.
    out.path = std::string(target.substr(0, mark));
    if (mark != std::string_view::npos) out.query = std::string(target.substr(mark + 1));
    for (const auto& field : req) {
        std::string name(field.name_string());
        // Names are lowered in ASCII only; values are copied as they are, and repeated fields are
        // all kept, in order.
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    out.body = req.body();
    out.peer = peer;
    return out;
}

}  // namespace qvox::server

// How the server reads a request off the wire, shared by the HTTP layer and
// the fuzz target of the request line and headers: the parser's limits, and
// the Request the API and the request checks see.
#pragma once

#include <utility>  // Boost 1.74's Asio uses std::exchange without it

#include <boost/beast/http.hpp>
#include <cstddef>
#include <string>
#include <string_view>

#include "server/request.h"

namespace qvox::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpRequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// The request line and headers together; a trailer counts against the read
// buffer's limit.
inline constexpr std::size_t kHeaderLimit = 16 * 1024;
// What a connection may hold unparsed: the headers, or one chunk header with
// its extensions, or the trailer, with room for a pipelined request behind.
inline constexpr std::size_t kReadBufferLimit = 64 * 1024;

// Sets the limits every request is read under.
void limitParser(HttpRequestParser& parser, std::size_t bodyLimit);

// What the API sees of a request: no Beast types, header names in lower case.
Request apiRequest(const HttpRequest& req, const std::string& peer);

}  // namespace qvox::server

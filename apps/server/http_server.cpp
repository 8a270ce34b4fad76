#include "server/http_server.h"

#include <utility>  // Boost 1.74's Asio uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/api.h"
#include "server/request.h"
#include "server/static_files.h"

namespace qvox::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using HttpRequest = http::request<http::string_body>;
using Response = http::response<http::string_body>;

namespace {

constexpr const char* kJson = "application/json";

Response baseResponse(unsigned status, unsigned version, bool keepAlive) {
    Response res{static_cast<http::status>(status), version};
    // The page loads nothing from elsewhere, and is read as what it says it is.
    res.set("Content-Security-Policy", "default-src 'self'");
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Referrer-Policy", "no-referrer");
    res.keep_alive(keepAlive);
    return res;
}

Response errorResponse(unsigned status, const std::string& message, unsigned version, bool keepAlive) {
    Response res = baseResponse(status, version, keepAlive);
    res.set(http::field::content_type, kJson);
    res.set(http::field::cache_control, "no-store");
    // Messages here are fixed ASCII texts.
    res.body() = "{\"error\":\"" + message + "\"}";
    res.prepare_payload();
    return res;
}

}  // namespace

struct HttpServer::Impl {
    Api& api;
    const StaticFiles& files;
    ServerOptions options;
    net::io_context ioc;
    tcp::acceptor acceptor{ioc};
    net::steady_timer acceptRetry{ioc};
    net::thread_pool workers;
    net::signal_set signals{ioc, SIGINT, SIGTERM};

    std::mutex countsMutex;
    std::map<net::ip::address, std::size_t> connections;

    Impl(Api& a, const StaticFiles& f, ServerOptions o)
        : api(a), files(f), options(std::move(o)), workers(static_cast<std::size_t>(std::max(1, options.workers))) {}

    // Takes a connection slot for the address; false when it has none left.
    bool takeSlot(const net::ip::address& address) {
        std::lock_guard lock(countsMutex);
        std::size_t& count = connections[address];
        if (count >= options.maxConnectionsPerAddress) {
            if (count == 0) connections.erase(address);
            return false;
        }
        ++count;
        return true;
    }
    void releaseSlot(const net::ip::address& address) {
        std::lock_guard lock(countsMutex);
        const auto it = connections.find(address);
        if (it != connections.end() && --it->second == 0) connections.erase(it);
    }

    Response respond(const HttpRequest& req, const std::string& peer);
    void accept();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServer::Impl& server, std::optional<net::ip::address> slot, std::string peer)
        : stream_(std::move(socket)), server_(server), slot_(std::move(slot)), peer_(std::move(peer)) {}
    ~Session() {
        if (slot_) server_.releaseSlot(*slot_);
    }

    void start() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            if (self->slot_) self->read();
            else self->write(errorResponse(429, "too many connections from this address", 11, false));
        });
    }

private:
    void read() {
        parser_.emplace();
        parser_->body_limit(server_.options.bodyLimit);
        parser_->header_limit(16 * 1024);
        stream_.expires_after(server_.options.idleTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::body_limit) {
            write(errorResponse(413, "the body is larger than 16 KiB", 11, false));
            return;
        }
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted) {
            close();
            return;
        }
        if (ec) {
            // A request HTTP cannot read gets a plain refusal; a broken
            // connection gets nothing, as there is nobody to tell.
            if (ec.category() == http::make_error_code(http::error::bad_target).category())
                write(errorResponse(400, "malformed request", 11, false));
            else close();
            return;
        }
        auto request = std::make_shared<HttpRequest>(parser_->release());
        net::post(server_.workers, [self = shared_from_this(), request] {
            Response res;
            try {
                res = self->server_.respond(*request, self->peer_);
            } catch (const std::exception&) {
                // Out of memory, say: this request fails, the server goes on.
                res = errorResponse(500, "internal error", request->version(), false);
            }
            net::post(self->stream_.get_executor(),
                      [self, res = std::move(res)]() mutable { self->write(std::move(res)); });
        });
    }

    void write(Response res) {
        response_ = std::move(res);
        stream_.expires_after(server_.options.idleTimeout);
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || self->response_.need_eof()) self->close();
            else self->read();
        });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    HttpServer::Impl& server_;
    std::optional<net::ip::address> slot_;  // the address whose slot this holds; empty when refused
    std::string peer_;                       // the peer's address, as text
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Response response_;
};

}  // namespace

namespace {

// What the API sees of a request: no Beast types, header names in lower case.
server::Request apiRequest(const HttpRequest& req, std::string_view target, const std::string& peer) {
    server::Request out;
    out.method = std::string(req.method_string());
    out.target = std::string(target);
    const std::size_t mark = target.find('?');
    out.path = std::string(target.substr(0, mark));
    if (mark != std::string_view::npos) out.query = std::string(target.substr(mark + 1));
    for (const auto& field : req) {
        std::string name(field.name_string());
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    out.body = req.body();
    out.peer = peer;
    return out;
}

}  // namespace

Response HttpServer::Impl::respond(const HttpRequest& req, const std::string& peer) {
    const unsigned version = req.version();
    const bool keepAlive = req.keep_alive();
    const std::string_view target(req.target().data(), req.target().size());
    const std::string_view path = target.substr(0, target.find('?'));
    const bool head = req.method() == http::verb::head;

    Response res = baseResponse(200, version, keepAlive);
    if (Api::owns(path)) {
        ApiResponse answer = api.handle(apiRequest(req, target, peer));
        res.result(answer.status);
        if (!answer.allow.empty()) res.set(http::field::allow, answer.allow);
        res.set(http::field::content_type, answer.contentType);
        res.set(http::field::cache_control, "no-store");
        for (const auto& [name, value] : answer.headers) res.insert(name, value);
        res.body() = std::move(answer.body);
    } else if (req.method() != http::verb::get && !head) {
        res = errorResponse(405, "method not allowed", version, keepAlive);
        res.set(http::field::allow, "GET, HEAD");
    } else if (auto file = files.find(path)) {
        res.set(http::field::content_type, file->contentType);
        res.set(http::field::cache_control, "no-cache");
        res.body() = std::move(file->body);
    } else {
        res = errorResponse(404, "not found", version, keepAlive);
    }
    res.prepare_payload();
    if (head) res.body().clear();  // Content-Length stays that of the GET
    return res;
}

void HttpServer::Impl::accept() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors, say: wait a little rather than spin, then go on.
            acceptRetry.expires_after(std::chrono::milliseconds(50));
            acceptRetry.async_wait([this](beast::error_code e) {
                if (!e) accept();
            });
            return;
        }
        beast::error_code peerError;
        const tcp::endpoint peer = socket.remote_endpoint(peerError);
        if (!peerError) {
            std::optional<net::ip::address> slot;
            if (takeSlot(peer.address())) slot = peer.address();
            std::make_shared<Session>(std::move(socket), *this, slot, peer.address().to_string())->start();
        }
        accept();
    });
}

HttpServer::HttpServer(Api& api, const StaticFiles& files, ServerOptions options)
    : impl_(std::make_unique<Impl>(api, files, std::move(options))) {
    beast::error_code ec;
    const auto address = net::ip::make_address(impl_->options.address, ec);
    if (ec) throw std::runtime_error(impl_->options.address + ": not an IP address");
    const tcp::endpoint endpoint(address, impl_->options.port);
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + impl_->options.address + ":" +
                                     std::to_string(impl_->options.port) + ": " + ec.message());
}

HttpServer::~HttpServer() {
    stop();
    impl_->workers.join();
}

std::string HttpServer::url() const {
    const tcp::endpoint endpoint = impl_->acceptor.local_endpoint();
    const std::string host = endpoint.address().is_v6() ? "[" + endpoint.address().to_string() + "]"
                                                          : endpoint.address().to_string();
    return "http://" + host + ":" + std::to_string(endpoint.port()) + "/";
}

void HttpServer::run() {
    impl_->signals.async_wait([this](beast::error_code, int) { stop(); });
    impl_->accept();
    std::vector<std::thread> threads;
    for (int i = 1; i < std::max(1, impl_->options.ioThreads); ++i) threads.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (auto& thread : threads) thread.join();
}

void HttpServer::stop() {
    impl_->ioc.stop();
}

}  // namespace qvox::server

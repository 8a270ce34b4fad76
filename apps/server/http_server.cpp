#include "server/http_server.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/resource.h>

#include <utility>  // Boost 1.74's Asio uses std::exchange without it

#include <atomic>
#include <iostream>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/api.h"
#include "server/http_request.h"
#include "server/no_wait.h"
#include "server/request.h"
#include "server/request_policy.h"
#include "server/static_files.h"

namespace qvox::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Response = http::response<http::string_body>;

namespace {

constexpr const char* kJson = "application/json";
// Nothing from elsewhere, no framing by another site; a page may carry its
// icon in itself, as a data: image.
constexpr const char* kContentPolicy = "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'";
// Descriptors kept free of connections: results files, static files, the
// database, the word file.
constexpr std::size_t kReservedDescriptors = 64;

Response baseResponse(unsigned status, unsigned version, bool keepAlive) {
    Response res{static_cast<http::status>(status), version};
    // The page loads nothing from elsewhere, is read as what it says it is,
    // and is framed by no other site.
    res.set("Content-Security-Policy", kContentPolicy);
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Referrer-Policy", "no-referrer");
    res.keep_alive(keepAlive);
    return res;
}

Response errorResponse(unsigned status, const std::string& message, unsigned version, bool keepAlive) {
    Response res = baseResponse(status, version, keepAlive);
    res.set(http::field::content_type, kJson);
    res.set(http::field::cache_control, "no-store");
    if (status == 503) res.set(http::field::retry_after, "5");
    // Messages here are fixed ASCII texts.
    res.body() = "{\"error\":\"" + message + "\"}";
    res.prepare_payload();
    return res;
}

}  // namespace

class Session;

// An answer whose body is not in the response: a file, or a body made as it
// is sent, with its first piece made before the head goes out.
struct LongBody {
    std::string file;
    std::shared_ptr<BodySource> source;
    std::string first;
    bool more = false;
};

struct HttpServer::Impl {
    Api& api;
    const StaticFiles& files;
    ServerOptions options;

    // Declared before the I/O context, so destroyed after it: the context
    // destroys the connections it still holds, and they give back their
    // slots here as they go.
    std::mutex countsMutex;
    std::map<net::ip::address, std::size_t> connections;
    std::size_t total = 0;
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    std::atomic<bool> stopping{false};
    std::atomic<bool> ended{false};  // run() has returned: nothing more is posted

    net::io_context ioc;
    // Accepting, the signals and the stop run here, one at a time.
    net::strand<net::io_context::executor_type> control{ioc.get_executor()};
    tcp::acceptor acceptor{control};
    net::steady_timer acceptRetry{control};
    net::steady_timer drainTimer{control};
    net::signal_set signals{control, SIGINT, SIGTERM};
    net::thread_pool workers;
    // Answers that may wait on a results file's lock or the database's (the
    // last set's save) run here, so that however long they wait, every
    // other request still has the workers.
    net::thread_pool saves;

    std::optional<RequestPolicy> policy;

    Impl(Api& a, const StaticFiles& f, ServerOptions o)
        : api(a),
          files(f),
          options(std::move(o)),
          workers(static_cast<std::size_t>(std::max(1, options.workers))),
          saves(static_cast<std::size_t>(std::max(1, options.workers / 2))) {
        policy.emplace(options.hostNames.empty() ? serverHostNames(options.address, {}) : options.hostNames);
    }

    enum class Slot { Taken, AddressFull, ServerFull };
    Slot takeSlot(const net::ip::address& address, Session* session, const std::shared_ptr<Session>& owner);
    void releaseSlot(const std::optional<net::ip::address>& address, Session* session);

    // body: set when the answer's body is a file or made as it is sent.
    Response respond(const HttpRequest& req, const std::string& peer, LongBody& body);
    // respond, with a failure of the server (out of memory, say) a 500 for
    // this request alone.
    Response answer(const HttpRequest& req, const std::string& peer, LongBody& body);
    // Whether the I/O thread answers a request itself (see no_wait.h): a
    // page's file, and what the API says it may.
    bool answersInline(std::string_view method, std::string_view path) const noexcept {
        if (!Api::owns(path)) return method == "GET" || method == "HEAD";
        return api.answersInline(method, path);
    }
    void accept();
    void beginStop();
};

namespace {

bool isHttpError(const beast::error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_target).category();
}

}  // namespace

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServer::Impl& server)
        : stream_(std::move(socket)), server_(&server), buffer_(kReadBufferLimit) {}
    ~Session() { server_->releaseSlot(slot_, this); }

    void start(const net::ip::address& peer) {
        const auto taken = server_->takeSlot(peer, this, shared_from_this());
        if (taken == HttpServer::Impl::Slot::Taken) slot_ = peer;
        peer_ = peer.to_string();
        net::dispatch(stream_.get_executor(), [self = shared_from_this(), taken] {
            switch (taken) {
            case HttpServer::Impl::Slot::Taken:
                self->read();
                break;
            case HttpServer::Impl::Slot::AddressFull:
                self->write(errorResponse(429, "too many connections from this address", 11, false));
                break;
            case HttpServer::Impl::Slot::ServerFull:
                self->write(errorResponse(503, "the server is busy; please wait a moment and try again", 11, false));
                break;
            }
        });
    }

    // The server stops: an idle connection closes now, a busy one after its answer.
    void stop() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            self->stopping_ = true;
            if (!self->busy_) self->close();
        });
    }

private:
    void read() {
        if (stopping_ || server_->stopping) {
            close();
            return;
        }
        parser_.emplace();
        limitParser(*parser_, server_->options.bodyLimit);
        stream_.expires_after(server_->options.idleTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::body_limit) {
            write(errorResponse(413, "the body is larger than 16 KiB", 11, false));
            return;
        }
        if (ec == http::error::header_limit) {
            write(errorResponse(431, "the request's header fields are too large", 11, false));
            return;
        }
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted) {
            close();
            return;
        }
        if (ec) {
            // A request HTTP cannot read (or too long a chunk header or
            // trailer) gets a plain refusal; a broken connection gets
            // nothing, as there is nobody to tell.
            if (isHttpError(ec)) write(errorResponse(400, "malformed request", 11, false));
            else close();
            return;
        }
        busy_ = true;
        const HttpRequest& parsed = parser_->get();
        const std::string_view target(parsed.target().data(), parsed.target().size());
        const std::string_view path = target.substr(0, target.find('?'));
        const std::string_view method(parsed.method_string().data(), parsed.method_string().size());
        if (server_->answersInline(method, path)) {
            std::optional<Response> res;
            LongBody body;
            try {
                NoWaiting here;
                res = server_->answer(parsed, peer_, body);
            } catch (const WouldWait&) {
                // Something had to wait after all: a worker answers it from the start.
            }
            // A body made as it is sent may wait for its pieces: never here.
            if (res && !body.source) {
                if (body.file.empty()) write(std::move(*res));
                else writeFile(std::move(*res), body.file);
                return;
            }
        }
        auto& pool = Api::maySave(method, path) ? server_->saves : server_->workers;
        net::post(pool, [self = shared_from_this(), request = std::make_shared<HttpRequest>(parser_->release())] {
            LongBody body;
            Response res = self->server_->answer(*request, self->peer_, body);
            if (body.source) {
                // Until its first piece is made, a failure can still be
                // answered with a status of its own.
                try {
                    body.more = body.source->next(body.first);
                } catch (const std::exception& e) {
                    std::cerr << "q_vox_server: " << request->target() << ": " << e.what() << std::endl;
                    res = errorResponse(503, "the download cannot be made just now; please try again",
                                        request->version(), request->keep_alive());
                    body = LongBody();
                }
            }
            net::post(self->stream_.get_executor(), [self, res = std::move(res), body = std::move(body)]() mutable {
                if (body.source) self->writeStream(std::move(res), std::move(body));
                else if (!body.file.empty()) self->writeFile(std::move(res), body.file);
                else self->write(std::move(res));
            });
        });
    }

    void write(Response res) {
        busy_ = true;
        response_ = std::move(res);
        if (stopping_ || server_->stopping) response_.keep_alive(false);
        stream_.expires_after(server_->options.idleTimeout);
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->busy_ = false;
            if (ec || self->response_.need_eof()) self->close();
            else self->read();
        });
    }

    // The head of res with the file as its body, read in pieces as the
    // connection takes them: memory stays flat however large the file.
    void writeFile(Response head, const std::string& path) {
        beast::error_code ec;
        http::file_body::value_type body;
        body.open(path.c_str(), beast::file_mode::scan, ec);
        if (ec) {
            write(errorResponse(503, "the file cannot be read just now", head.version(), head.keep_alive()));
            return;
        }
        busy_ = true;
        fileResponse_.emplace(http::response<http::file_body>{head.result(), head.version()});
        for (const auto& field : head) fileResponse_->set(field.name_string(), field.value());
        fileResponse_->body() = std::move(body);
        fileResponse_->keep_alive(head.keep_alive() && !stopping_ && !server_->stopping);
        fileResponse_->prepare_payload();
        // The whole transfer may take longer than an idle connection may
        // wait, but a reader that stops reading is still let go in the end.
        stream_.expires_after(std::chrono::minutes(30));
        http::async_write(stream_, *fileResponse_, [self = shared_from_this()](beast::error_code e, std::size_t) {
            self->busy_ = false;
            const bool last = e || self->fileResponse_->need_eof();
            self->fileResponse_.reset();
            if (last) self->close();
            else self->read();
        });
    }

    // The head of res with a body made as it is sent: chunked, each piece
    // made on a worker once the one before has gone out. HTTP/1.0 has no
    // chunks: there the body ends with the connection.
    void writeStream(Response head, LongBody body) {
        busy_ = true;
        source_ = std::move(body.source);
        piece_ = std::move(body.first);
        chunked_ = head.version() == 11;
        streamHead_.emplace(head.result(), head.version());
        for (const auto& field : head) streamHead_->set(field.name_string(), field.value());
        streamHead_->keep_alive(chunked_ && head.keep_alive() && !stopping_ && !server_->stopping);
        if (chunked_) streamHead_->chunked(true);
        streamSerializer_.emplace(*streamHead_);
        stream_.expires_after(std::chrono::minutes(30));
        http::async_write_header(stream_, *streamSerializer_,
                                 [self = shared_from_this(), more = body.more](beast::error_code ec, std::size_t) {
                                     if (ec) self->abortStream();
                                     else self->sendPiece(more);
                                 });
    }

    void sendPiece(bool more) {
        if (piece_.empty()) {
            if (more) pullPiece();
            else endStream();
            return;
        }
        stream_.expires_after(std::chrono::minutes(30));
        auto sent = [self = shared_from_this(), more](beast::error_code ec, std::size_t) {
            if (ec) return self->abortStream();
            self->piece_.clear();
            if (more) self->pullPiece();
            else self->endStream();
        };
        if (chunked_) net::async_write(stream_, http::make_chunk(net::buffer(piece_)), std::move(sent));
        else net::async_write(stream_, net::buffer(piece_), std::move(sent));
    }

    void pullPiece() {
        net::post(server_->workers, [self = shared_from_this(), source = source_, piece = std::move(piece_)]() mutable {
            bool more = false, failed = false;
            try {
                more = source->next(piece);
            } catch (const std::exception& e) {
                std::cerr << "q_vox_server: a download was cut off: " << e.what() << std::endl;
                failed = true;
            }
            net::post(self->stream_.get_executor(), [self, piece = std::move(piece), more, failed]() mutable {
                if (failed) return self->abortStream();
                self->piece_ = std::move(piece);
                self->sendPiece(more);
            });
        });
    }

    void endStream() {
        source_.reset();
        if (!chunked_) {
            busy_ = false;
            close();
            return;
        }
        net::async_write(stream_, http::make_chunk_last(), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->busy_ = false;
            const bool last = ec || !self->streamHead_->keep_alive();
            self->streamSerializer_.reset();
            self->streamHead_.reset();
            if (last) self->close();
            else self->read();
        });
    }

    // The body cannot be completed: the connection is reset rather than
    // ended, and with no last chunk, so that no client takes what it has
    // for the whole.
    void abortStream() {
        source_.reset();
        busy_ = false;
        beast::error_code ignored;
        stream_.socket().set_option(net::socket_base::linger(true, 0), ignored);
        stream_.close();
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    HttpServer::Impl* server_;
    std::optional<net::ip::address> slot_;  // the address whose slot this holds; empty when refused
    std::string peer_;                       // the peer's address, as text
    beast::flat_buffer buffer_;
    std::optional<HttpRequestParser> parser_;
    Response response_;
    std::optional<http::response<http::file_body>> fileResponse_;
    std::shared_ptr<BodySource> source_;
    std::string piece_;
    bool chunked_ = false;
    std::optional<http::response<http::empty_body>> streamHead_;
    std::optional<http::response_serializer<http::empty_body>> streamSerializer_;
    bool busy_ = false;      // a request is being answered
    bool stopping_ = false;  // the server stops: no further request on this connection
};

HttpServer::Impl::Slot HttpServer::Impl::takeSlot(const net::ip::address& address, Session* session,
                                                  const std::shared_ptr<Session>& owner) {
    std::lock_guard lock(countsMutex);
    sessions.emplace(session, owner);
    if (total >= options.maxConnections) return Slot::ServerFull;
    std::size_t& count = connections[address];
    if (count >= options.maxConnectionsPerAddress) {
        if (count == 0) connections.erase(address);
        return Slot::AddressFull;
    }
    ++count;
    ++total;
    return Slot::Taken;
}

void HttpServer::Impl::releaseSlot(const std::optional<net::ip::address>& address, Session* session) {
    bool last = false;
    {
        std::lock_guard lock(countsMutex);
        sessions.erase(session);
        if (address) {
            --total;
            const auto it = connections.find(*address);
            if (it != connections.end() && --it->second == 0) connections.erase(it);
        }
        last = sessions.empty() && stopping;
    }
    // The last connection gone, a stop need not wait for its deadline.
    if (last && !ended) net::post(control, [this] { drainTimer.cancel(); });
}

namespace {

std::string_view view(beast::string_view text) noexcept { return {text.data(), text.size()}; }

}  // namespace

Response HttpServer::Impl::answer(const HttpRequest& req, const std::string& peer, LongBody& body) {
    try {
        return respond(req, peer, body);
    } catch (const std::exception&) {
        body = LongBody();
        return errorResponse(500, "internal error", req.version(), false);
    }
}

Response HttpServer::Impl::respond(const HttpRequest& req, const std::string& peer, LongBody& body) {
    const unsigned version = req.version();
    const bool keepAlive = req.keep_alive();
    const std::string_view target(req.target().data(), req.target().size());
    const std::string_view path = target.substr(0, target.find('?'));
    const bool head = req.method() == http::verb::head;

    const bool api = Api::owns(path);
    const Request request = apiRequest(req, peer);
    if (auto refused = policy->check(request, api, version == 11)) {
        Response res = errorResponse(refused->status, "", version, keepAlive);
        res.body() = std::move(refused->body);
        res.prepare_payload();
        if (head) res.body().clear();
        return res;
    }

    Response res = baseResponse(200, version, keepAlive);
    if (api) {
        ApiResponse answer = this->api.handle(request);
        res.result(answer.status);
        if (!answer.allow.empty()) res.set(http::field::allow, answer.allow);
        res.set(http::field::content_type, answer.contentType);
        res.set(http::field::cache_control, "no-store");
        for (const auto& [name, value] : answer.headers) res.insert(name, value);
        res.body() = std::move(answer.body);
        // HEAD gets the head alone, with no length: the file is not opened
        // for it, and a body made as it is sent is not begun.
        if ((!answer.bodyFile.empty() || answer.bodySource) && !head) {
            body.file = std::move(answer.bodyFile);
            body.source = std::move(answer.bodySource);
            return res;
        }
    } else if (req.method() != http::verb::get && !head) {
        res = errorResponse(405, "method not allowed", version, keepAlive);
        res.set(http::field::allow, "GET, HEAD");
    } else {
        std::optional<StaticFile> file;
        try {
            file = files.find(path);
        } catch (const FilesUnavailable&) {
            // Out of descriptors or memory for a moment: the file is there.
            return errorResponse(503, "the server is busy; please wait a moment and try again", version, keepAlive);
        }
        if (file) {
            res = Response{http::status::ok, version};
            res.keep_alive(keepAlive);
            res.set("X-Content-Type-Options", "nosniff");
            if (file->document) {
                // These govern a document; a script or a style sheet it loads ignores them.
                res.set("Content-Security-Policy", kContentPolicy);
                res.set("Referrer-Policy", "no-referrer");
            }
            // A file asked for by its version never changes: it is kept for
            // good. A teacher's pages are kept in no cache, a shared
            // computer's included; the taker's are asked after on every load,
            // and an unchanged one is answered by its tag alone.
            const std::string_view query = target.size() > path.size() ? target.substr(path.size() + 1) : "";
            const bool versioned = query.size() == file->version.size() + 2 && query.substr(0, 2) == "v=" &&
                                   query.substr(2) == file->version;
            // A versioned file goes without Vary, which its bytes would need
            // in a shared cache (a proxy, nginx's proxy_cache) that could
            // hand the gzip form to a client that did not ask for it: so
            // only the browser's own cache may keep it.
            res.set(http::field::cache_control, path.substr(0, 7) == "/teach/" ? "no-store"
                                                : versioned ? "private, max-age=31536000, immutable"
                                                            : "no-cache");
            const bool gzip = file->gzipped && StaticFiles::acceptsGzip(view(req[http::field::accept_encoding]));
            const std::string& tag = gzip ? file->gzipEtag : file->etag;
            res.set(http::field::etag, tag);
            if (file->gzipped && !versioned) res.set(http::field::vary, "Accept-Encoding");
            const auto ifNoneMatch = req.find(http::field::if_none_match);
            if (ifNoneMatch != req.end() && StaticFiles::matches(view(ifNoneMatch->value()), tag)) {
                res.result(http::status::not_modified);
                return res;
            }
            res.set(http::field::content_type, std::string(file->contentType));
            if (gzip) res.set(http::field::content_encoding, "gzip");
            res.body() = gzip ? *file->gzipped : *file->body;
        } else {
            res = errorResponse(404, "not found", version, keepAlive);
        }
    }
    res.prepare_payload();
    if (head) res.body().clear();  // Content-Length stays that of the GET
    return res;
}

void HttpServer::Impl::accept() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || stopping) return;
        if (ec) {
            // Out of descriptors, say: wait a little rather than spin, then go on.
            acceptRetry.expires_after(std::chrono::milliseconds(50));
            acceptRetry.async_wait([this](beast::error_code e) {
                if (!e && !stopping) accept();
            });
            return;
        }
        beast::error_code peerError;
        const tcp::endpoint peer = socket.remote_endpoint(peerError);
        if (!peerError) std::make_shared<Session>(std::move(socket), *this)->start(peer.address());
        accept();
    });
}

void HttpServer::Impl::beginStop() {
    if (stopping.exchange(true)) return;
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptRetry.cancel();
    signals.cancel();
    std::vector<std::shared_ptr<Session>> live;
    {
        std::lock_guard lock(countsMutex);
        for (const auto& [raw, weak] : sessions)
            if (auto session = weak.lock()) live.push_back(std::move(session));
    }
    for (const auto& session : live) session->stop();
    const bool none = live.empty();
    live.clear();
    if (none) return;
    // Past the deadline, whatever is still under way is cut off.
    drainTimer.expires_after(options.drainTime);
    drainTimer.async_wait([this](beast::error_code ec) {
        if (!ec) ioc.stop();
    });
    std::lock_guard lock(countsMutex);
    if (sessions.empty()) drainTimer.cancel();
}

std::size_t raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : static_cast<std::size_t>(limit.rlim_cur);
}

HttpServer::HttpServer(Api& api, const StaticFiles& files, ServerOptions options)
    : impl_(std::make_unique<Impl>(api, files, std::move(options))) {
    auto& o = impl_->options;
    const std::size_t descriptors = raiseDescriptorLimit();
    const std::size_t fit = descriptors > 2 * kReservedDescriptors ? descriptors - kReservedDescriptors
                                                                     : descriptors / 2;
    if (o.maxConnections == 0 || o.maxConnections > fit) o.maxConnections = std::max<std::size_t>(1, fit);
    o.maxConnectionsPerAddress = std::max<std::size_t>(
        1, std::min(o.maxConnectionsPerAddress, std::max<std::size_t>(1, o.maxConnections / 4)));

    beast::error_code ec;
    const auto address = net::ip::make_address(o.address, ec);
    if (ec) throw std::runtime_error(o.address + ": not an IP address");
    const tcp::endpoint endpoint(address, o.port);
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + o.address + ":" + std::to_string(o.port) + ": " +
                                     ec.message());
}

HttpServer::~HttpServer() {
    impl_->ended = true;
    // Requests still on a worker finish (their answers go nowhere); nothing
    // queued behind them starts.
    impl_->workers.stop();
    impl_->saves.stop();
    impl_->workers.join();
    impl_->saves.join();
}

std::size_t HttpServer::maxConnections() const noexcept { return impl_->options.maxConnections; }

namespace {

std::string urlFor(const net::ip::address& address, unsigned short port) {
    const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    return "http://" + host + ":" + std::to_string(port) + "/";
}

}  // namespace

std::string HttpServer::url() const {
    const tcp::endpoint endpoint = impl_->acceptor.local_endpoint();
    return urlFor(endpoint.address(), endpoint.port());
}

std::vector<std::string> HttpServer::urlsToOpen() const {
    const tcp::endpoint endpoint = impl_->acceptor.local_endpoint();
    if (!endpoint.address().is_unspecified()) return {url()};
    std::vector<std::string> urls;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {url()};
    const bool v6 = endpoint.address().is_v6();
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP)) continue;
        const int family = entry->ifa_addr->sa_family;
        std::optional<net::ip::address> address;
        if (family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            address = net::ip::address_v4(ntohl(in->sin_addr.s_addr));
        } else if (family == AF_INET6 && v6) {
            const auto* in = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            net::ip::address_v6::bytes_type bytes;
            std::copy(std::begin(in->sin6_addr.s6_addr), std::end(in->sin6_addr.s6_addr), bytes.begin());
            const net::ip::address_v6 a6(bytes);
            if (a6.is_link_local()) continue;  // needs a zone no browser bar takes
            address = a6;
        }
        if (address) urls.push_back(urlFor(*address, endpoint.port()));
    }
    ::freeifaddrs(list);
    // Addresses other machines can reach first; the machine's own last.
    std::stable_partition(urls.begin(), urls.end(), [](const std::string& u) {
        return u.find("//127.") == std::string::npos && u.find("//[::1]") == std::string::npos;
    });
    if (urls.empty()) urls.push_back(url());
    return urls;
}

void HttpServer::run() {
    Impl* impl = impl_.get();
    impl->signals.async_wait([impl](beast::error_code ec, int) {
        if (!ec) impl->beginStop();
    });
    net::post(impl->control, [impl] { impl->accept(); });
    std::vector<std::thread> threads;
    for (int i = 1; i < std::max(1, impl_->options.ioThreads); ++i) threads.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (auto& thread : threads) thread.join();
    impl_->ended = true;
}

void HttpServer::stop() {
    Impl* impl = impl_.get();
    if (!impl->ended) net::post(impl->control, [impl] { impl->beginStop(); });
}

}  // namespace qvox::server

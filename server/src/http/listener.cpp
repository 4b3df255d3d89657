/*
 * Puts the Dispatcher behind an httplib server. Listener forwards to Impl, whose constructor sets
 * the limits and handlers before bind and run are called. Each request first passes the
 * pre-routing handler, which applies CORS, answers preflights and refuses oversized or undeclared
 * bodies before they are read. Matching /trpc paths are turned into an RpcRequest, and the reply
 * is copied back. Library-level failures that have no body get the same error envelope as
 * dispatcher errors.
 */
#include "http/listener.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "http/rpc_error.hpp"

namespace terralux::server {

namespace {

// Exposes the bound socket, whose backlog the library leaves at 5.
class HttpServer : public httplib::Server {
 public:
  // svr_sock_ is the library's listening socket; bind uses it to raise the backlog.
  int socketFd() const { return svr_sock_; }
};

void sendError(httplib::Response& res, ErrorCode code, const std::string& message, const std::string& path = {}) {
  res.status = httpStatus(code);
  res.set_content(errorEnvelope(jsonRpcCode(code), message, codeName(code), res.status, path), "application/json");
}

}  // namespace

bool originAllowed(const std::vector<std::string>& allowed, const std::string& origin) {
  for (const auto& entry : allowed) {
    if (entry == origin) return true;
    if (entry.size() > 2 && entry.compare(entry.size() - 2, 2, ":*") == 0) {
      auto prefix = entry.substr(0, entry.size() - 1);  // keeps the colon
      if (origin.size() > prefix.size() && origin.compare(0, prefix.size(), prefix) == 0 &&
          std::all_of(origin.begin() + prefix.size(), origin.end(), [](unsigned char c) { return std::isdigit(c); }))
        return true;
    }
  }
  return false;
}

class Listener::Impl {
 public:
  Impl(const Settings& settings, Dispatcher& dispatcher) : settings_(settings), dispatcher_(dispatcher) {
    server_.new_task_queue = [n = settings.threads] { return new httplib::ThreadPool(static_cast<size_t>(n)); };
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(100000);
    server_.set_keep_alive_timeout(5);
    server_.set_read_timeout(15, 0);
    server_.set_write_timeout(30, 0);
    server_.set_payload_max_length(settings.maxBodyBytes);

    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      auto origin = req.get_header_value("Origin");
      // The allowed origin is echoed back rather than "*", and Vary tells caches that the reply
      // depends on it.
      bool allowed = !origin.empty() && originAllowed(settings_.corsOrigins, origin);
      if (allowed) {
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Vary", "Origin");
      }
      if (req.method == "OPTIONS") {
        if (allowed) {
          res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
          res.set_header("Access-Control-Allow-Headers", "authorization, content-type, trpc-accept, x-trpc-source");
          res.set_header("Access-Control-Max-Age", "600");
        }
        // Preflights always get 204 and never reach the routes. A refused origin simply gets no
        // allow headers.
        res.status = 204;
        return httplib::Server::HandlerResponse::Handled;
      }
      // Refused before the body is read: a declared size over the limit, or an upload
      // whose size is not declared at all.
      if (req.has_header("Transfer-Encoding")) {
        // Closing the connection keeps the unread body from being taken as the start of a next
        // request on the same connection.
        res.set_header("Connection", "close");
        sendError(res, ErrorCode::BadRequest, "Envio fragmentado não é aceito; informe o tamanho do corpo.");
        return httplib::Server::HandlerResponse::Handled;
      }
      auto length = req.get_header_value("Content-Length");
      if (!length.empty()) {
        unsigned long long n = 0;
        // Only digits, and at most 18 of them, so stoull cannot throw or overflow. Any other value
        // is treated as too large.
        bool numeric = std::all_of(length.begin(), length.end(), [](unsigned char c) { return std::isdigit(c); }) &&
                       length.size() < 19;
        if (numeric) n = std::stoull(length);
        if (!numeric || n > settings_.maxBodyBytes) {
          res.set_header("Connection", "close");
          sendError(res, ErrorCode::PayloadTooLarge, "Requisição grande demais (máximo de 32 MiB).");
          return httplib::Server::HandlerResponse::Handled;
        }
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });

    server_.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"status\":\"ok\"}", "application/json");
    });
    auto rpc = [this](const httplib::Request& req, httplib::Response& res) {
      RpcRequest call;
      // The route capture, which holds only letters, digits, underscore and dot.
      call.procedure = req.matches[1];
      call.isPost = req.method == "POST";
      if (call.isPost) {
        call.hasInput = !req.body.empty();
        call.inputText = req.body;
      } else if (req.has_param("input")) {
        call.hasInput = true;
        call.inputText = req.get_param_value("input");
      }
      auto authorization = req.get_header_value("Authorization");
      // Only "Bearer " or "bearer " followed by at least one character sets a token. Any other
      // value leaves it empty, which the dispatcher treats as not signed in.
      if (authorization.size() > 7 && (authorization.compare(0, 7, "Bearer ") == 0 ||
                                       authorization.compare(0, 7, "bearer ") == 0))
        call.bearerToken = authorization.substr(7);
      call.clientAddress = req.remote_addr;
      auto reply = dispatcher_.call(call);
      res.status = reply.status;
      res.set_content(std::move(reply.body), "application/json");
    };
    server_.Get(R"(/trpc/([A-Za-z0-9_.]+))", rpc);
    server_.Post(R"(/trpc/([A-Za-z0-9_.]+))", rpc);

    server_.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
      // A body that is already set, such as a dispatcher 404 reply, is kept. Only bare library
      // statuses 404, 413 and 400 get an envelope.
      if (!res.body.empty()) return;
      if (res.status == 404) sendError(res, ErrorCode::NotFound, "Endereço não encontrado: " + req.path);
      else if (res.status == 413) sendError(res, ErrorCode::PayloadTooLarge, "Requisição grande demais (máximo de 32 MiB).");
      else if (res.status == 400) sendError(res, ErrorCode::BadRequest, "Requisição HTTP inválida.");
    });
    server_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
      sendError(res, ErrorCode::Internal, "Erro interno do servidor.");
    });
  }

  int bind() {
    // Port 0 lets the system choose; bind_to_any_port returns the chosen port or a negative value,
    // and a failed fixed bind is mapped to -1. After success, listen is called again on the bound
    // socket with a backlog of 1024.
    int port = settings_.listenPort == 0 ? server_.bind_to_any_port(settings_.listenHost)
                                         : (server_.bind_to_port(settings_.listenHost, settings_.listenPort)
                                                ? settings_.listenPort
                                                : -1);
    if (port < 0) throw std::runtime_error("não foi possível escutar em " + settings_.listenHost + ":" +
                                           std::to_string(settings_.listenPort));
    ::listen(server_.socketFd(), 1024);
    return port;
  }

  void run() { server_.listen_after_bind(); }
  void stop() { server_.stop(); }

 private:
  const Settings& settings_;
  Dispatcher& dispatcher_;
  HttpServer server_;
};

Listener::Listener(const Settings& settings, Dispatcher& dispatcher)
    : impl_(std::make_unique<Impl>(settings, dispatcher)) {}
Listener::~Listener() = default;
int Listener::bind() { return impl_->bind(); }
void Listener::run() { impl_->run(); }
void Listener::stop() { impl_->stop(); }

}  // namespace terralux::server

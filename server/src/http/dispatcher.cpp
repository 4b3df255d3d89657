/*
 * Turns one parsed RPC request into a reply. Dispatcher::call checks the procedure against the
 * schema table and the handler table, then checks the HTTP method. Inside database_.with it
 * authenticates the caller, applies the access level, parses and validates the input and runs the
 * handler. A handler can hand back stored JSON text through Context's raw callback, which leaves
 * quoted markers in the reply; spliceRaw replaces them with those texts after the reply is dumped.
 * An RpcError becomes the error envelope with its own status, and any other exception becomes a
 * 500 with a logged request id.
 */
#include "http/dispatcher.hpp"

#include <sodium.h>

#include <cstdio>
#include <optional>
#include <semaphore>

#include "auth/roles.hpp"
#include "auth/tokens.hpp"
#include "http/json.hpp"
#include "http/rpc_error.hpp"
#include "routers/context.hpp"
#include "schema/procedure_schemas.hpp"

namespace terralux::server {

namespace {

// Holds one slot of the semaphore for its lifetime. acquire blocks while every slot is taken, and
// release also runs when the guarded work throws.
struct SemaphoreGuard {
  explicit SemaphoreGuard(std::counting_semaphore<>& s) : sem(s) { sem.acquire(); }
  ~SemaphoreGuard() { sem.release(); }
  std::counting_semaphore<>& sem;
};

const char* kRawTag = "\\u0001tlxraw";

// Replaces the markers that Context::raw left in the dumped reply by the stored texts.
std::string spliceRaw(std::string text, const std::string& nonce, const std::vector<std::string>& raws) {
  if (raws.empty()) return text;
  std::string out;
  out.reserve(text.size());
  std::string prefix = std::string("\"") + kRawTag + nonce + ":";
  std::size_t pos = 0;
  while (true) {
    auto at = text.find(prefix, pos);
    if (at == std::string::npos) break;
    auto end = text.find('"', at + prefix.size());
    auto index = std::stoul(text.substr(at + prefix.size(), end - at - prefix.size()));
    out.append(text, pos, at - pos);
    out += raws.at(index);
    pos = end + 1;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// Twelve hex digits from six random bytes; the 13-char buffer leaves room for the terminating NUL
// that sodium_bin2hex writes. The result is used both as the raw-marker nonce and as the id of an
// internal error.
std::string requestId() {
  unsigned char b[6];
  randombytes_buf(b, sizeof b);
  char hex[13];
  sodium_bin2hex(hex, sizeof hex, b, sizeof b);
  return hex;
}

RpcReply failure(const RpcError& e, const std::string& path) {
  return {httpStatus(e.code()), errorEnvelope(jsonRpcCode(e.code()), e.what(), codeName(e.code()),
                                              httpStatus(e.code()), path, e.inputPath())};
}

}  // namespace

// Builds {"error":{"code","message","data":{"code","httpStatus","path","inputPath"}}}. path and
// inputPath are left out when they are empty, as in listener-level errors.
std::string errorEnvelope(int jsonCode, const std::string& message, const std::string& codeName, int status,
                          const std::string& path, const std::string& inputPath) {
  Json data = {{"code", codeName}, {"httpStatus", status}};
  if (!path.empty()) data["path"] = path;
  if (!inputPath.empty()) data["inputPath"] = inputPath;
  return dumpJson(Json{{"error", {{"code", jsonCode}, {"message", message}, {"data", data}}}});
}

RpcReply Dispatcher::call(const RpcRequest& request) {
  const auto& path = request.procedure;
  try {
    const auto& schemas = schema::procedureSchemas();
    auto schemaIt = schemas.find(path);
    if (schemaIt == schemas.end())
      throw RpcError(ErrorCode::NotFound, "Procedimento desconhecido: " + path + ".");
    const auto& table = procedureTable();
    auto procIt = table.find(path);
    if (procIt == table.end())
      throw RpcError(ErrorCode::NotFound, "Procedimento ainda não implementado neste servidor: " + path + ".");
    const bool isQuery = schemaIt->second.kind == schema::Kind::Query;
    // Queries must arrive by GET and mutations by POST, so isQuery equal to isPost means the wrong
    // method was used.
    if (isQuery == request.isPost)
      throw RpcError(ErrorCode::MethodNotSupported,
                     isQuery ? "Consultas usam GET: " + path + "." : "Alterações usam POST: " + path + ".");
    const auto& procedure = procIt->second;

    // At most four password-hashing calls run at once across all threads. The slot is taken before
    // database_.with is entered, and it is released when call returns or unwinds.
    static std::counting_semaphore<> passwordGate(4);
    std::optional<SemaphoreGuard> gate;
    if (procedure.hashesPassword) gate.emplace(passwordGate);
    return database_.with([&](store::Db& db) -> RpcReply {
      std::optional<auth::Caller> caller;
      // Public procedures skip authentication. Every other level needs a token that authenticate
      // accepts, and an absent token gets the same Unauthorized as an invalid one.
      if (procedure.access.level != Access::Level::Public) {
        if (!request.bearerToken.empty()) caller = auth::authenticate(db, request.bearerToken);
        if (!caller) throw RpcError(ErrorCode::Unauthorized, "Sessão expirada ou inválida. Entre novamente.");
        if (procedure.access.level == Access::Level::PlatformAdmin && !caller->isPlatformAdmin)
          throw RpcError(ErrorCode::Forbidden, "Acesso restrito aos administradores da plataforma.");
        if (procedure.access.level == Access::Level::Member) {
          if (!caller->orgId)
            throw RpcError(ErrorCode::Forbidden, "Você não participa de nenhuma organização.");
          if (!auth::roleAtLeast(caller->role, procedure.access.minRole))
            throw RpcError(ErrorCode::Forbidden, "Seu papel nesta organização não permite esta ação.");
        }
      }
      // No input becomes JSON null, so the schema decides whether an absent input is allowed. The
      // handler sees validate's result, not the raw input.
      Json input = request.hasInput ? parseInputJson(request.inputText) : Json();
      Json checked = schema::validate(schemaIt->second.input, input);

      std::vector<std::string> raws;
      // A fresh nonce for each call, so only markers made by this call's raw callback carry it and
      // get spliced.
      std::string nonce = requestId();
      Context ctx{db, settings_, mailer_, checked, caller, request.clientAddress,
                  [&](const std::string& text) -> Json {
                    raws.push_back(text);
                    // The number after the colon is the text's position in raws, which spliceRaw
                    // reads back.
                    return std::string("\x01tlxraw") + nonce + ":" + std::to_string(raws.size() - 1);
                  }};
      Json data = procedure.handler(ctx);
      std::string body = dumpJson(Json{{"result", {{"data", std::move(data)}}}});
      return {200, spliceRaw(std::move(body), nonce, raws)};
    });
  } catch (const RpcError& e) {
    return failure(e, path);
  } catch (const std::exception& e) {
    // Database and library messages may carry bound values (passwords, tokens): the log
    // gets the error class only, the client only the request id.
    auto id = requestId();
    // The message is cut from " with :" onward before it is logged.
    std::string what = e.what();
    if (auto cut = what.find(" with :"); cut != std::string::npos) what.erase(cut);
    std::fprintf(stderr, "terralux-server: erro interno [%s] em %s: %s\n", id.c_str(), path.c_str(), what.c_str());
    return {500, errorEnvelope(jsonRpcCode(ErrorCode::Internal),
                               "Erro interno do servidor (ocorrência " + id + ").", codeName(ErrorCode::Internal),
                               500, path)};
  }
}

}  // namespace terralux::server

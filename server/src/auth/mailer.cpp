/*
 * Mailer builds a plain-text UTF-8 message with a base64-encoded subject. It either writes the
 * message as a .eml file to the outbox under the data dir or, when an SMTP URL is set, uploads it
 * with libcurl. send is the only public path, and it catches and logs any exception from either
 * route, so callers never see a mail failure. settings_ is held by reference, so the Settings
 * object must outlive the Mailer.
 */
#include "auth/mailer.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "auth/sessions.hpp"
#include "auth/tokens.hpp"

namespace terralux::server {

namespace {

std::string addressOnly(const std::string& from) {
  auto lt = from.find('<');
  auto gt = from.find('>');
  if (lt != std::string::npos && gt != std::string::npos && gt > lt) return from.substr(lt, gt - lt + 1);
  return "<" + from + ">";
}

// Header values come from our own texts and a checked e-mail; line breaks are still removed
// so nothing can add headers.
std::string oneLine(std::string v) {
  for (auto& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

// Read position over the message for libcurl's upload. data points at the caller's string, which
// must stay alive for the whole transfer.
struct Upload {
  const std::string* data;
  std::size_t offset = 0;
};

// libcurl read callback that copies up to size*count bytes from the current offset. Returning 0
// once the offset reaches the end tells libcurl the upload is complete.
std::size_t readChunk(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* up = static_cast<Upload*>(user);
  std::size_t n = std::min(size * count, up->data->size() - up->offset);
  std::memcpy(buffer, up->data->data() + up->offset, n);
  up->offset += n;
  return n;
}

}  // namespace

Mailer::Mailer(const Settings& settings) : settings_(settings) {}

std::string Mailer::outboxDir() const { return (std::filesystem::path(settings_.dataDir) / "outbox").string(); }

void Mailer::send(const std::string& to, const std::string& subject, const std::string& body) {
  std::string message = "From: " + oneLine(settings_.smtpFrom) + "\r\nTo: <" + oneLine(to) + ">\r\nSubject: =?UTF-8?B?";
  // Subject in RFC 2047 base64, so accents survive any relay.
  static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string enc;
  // Each 3 bytes become 4 characters, and a short last group is padded with "=". e.g. the one-byte
  // subject "a" encodes to "YQ==".
  for (std::size_t i = 0; i < subject.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(subject[i]) << 16;
    if (i + 1 < subject.size()) v |= static_cast<unsigned char>(subject[i + 1]) << 8;
    if (i + 2 < subject.size()) v |= static_cast<unsigned char>(subject[i + 2]);
    enc += b64[(v >> 18) & 63];
    enc += b64[(v >> 12) & 63];
    enc += i + 1 < subject.size() ? b64[(v >> 6) & 63] : '=';
    enc += i + 2 < subject.size() ? b64[v & 63] : '=';
  }
  message += enc + "?=\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                   "Content-Transfer-Encoding: 8bit\r\n\r\n" + body + "\r\n";
  try {
    // An empty smtpUrl selects the outbox.
    if (settings_.smtpUrl.empty()) writeToOutbox(message);
    else sendSmtp(to, message);
  } catch (const std::exception& e) {
    // Only the error text is logged, never the recipient or the message.
    std::fprintf(stderr, "terralux-server: falha ao enviar e-mail: %s\n", e.what());
  }
}

void Mailer::writeToOutbox(const std::string& message) {
  auto dir = outboxDir();
  // chmod also runs when the folder already exists, so it is set to owner-only on every write.
  std::filesystem::create_directories(dir);
  ::chmod(dir.c_str(), 0700);
  // Millisecond time plus a random id gives each message its own name.
  auto path = dir + "/" + std::to_string(auth::nowMs()) + "-" + auth::newId() + ".eml";
  // O_EXCL fails rather than reuse an existing file, and the file is created owner-read/write
  // only.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("não foi possível criar o arquivo na caixa de saída");
  std::size_t written = 0;
  while (written < message.size()) {
    auto n = ::write(fd, message.data() + written, message.size() - written);
    // A zero or failed write stops the loop. The size check below reports it after the descriptor
    // is closed.
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (written != message.size()) throw std::runtime_error("gravação incompleta na caixa de saída");
}

void Mailer::sendSmtp(const std::string& to, const std::string& message) {
  CURL* curl = curl_easy_init();
  if (!curl) throw std::runtime_error("libcurl indisponível");
  Upload upload{&message};
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + oneLine(to) + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_URL, settings_.smtpUrl.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, addressOnly(settings_.smtpFrom).c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // Uses TLS when the server offers it and continues without it otherwise.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  // Keeps libcurl from using signals for its timeout, which libcurl requires when transfers run on
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  CURLcode rc = curl_easy_perform(curl);
  // Both are freed before the result is checked, so a failed send does not leak them.
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) throw std::runtime_error(curl_easy_strerror(rc));
}

}  // namespace terralux::server

// terralux-server: the API server. Settings come from TERRALUX_* variables (see settings.hpp).
//   terralux-server                  serve
//   terralux-server --ensure-demo    on an empty database create a demo account, print its
//                                    password once, then serve
//   terralux-server --make-admin E   make the existing account E a platform administrator
#include <curl/curl.h>
#include <malloc.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "auth/accounts.hpp"
#include "auth/mailer.hpp"
#include "auth/passwords.hpp"
#include "auth/tokens.hpp"
#include "http/dispatcher.hpp"
#include "http/listener.hpp"
#include "settings.hpp"
#include "store/database.hpp"

using namespace terralux::server;

namespace {

int usage() {
  std::fprintf(stderr, "uso: terralux-server [--ensure-demo] | --make-admin EMAIL\n");
  return 2;
}

int makeAdmin(store::Database& database, const std::string& email) {
  auto normalised = auth::normaliseEmail(email);
  auto changed = database.with([&](store::Db& db) {
    return db.exec("UPDATE users SET is_platform_admin = 1 WHERE email = :e", {{"e", normalised}});
  });
  if (changed == 0) {
    std::fprintf(stderr, "terralux-server: nenhuma conta com o e-mail %s\n", normalised.c_str());
    return 1;
  }
  std::printf("terralux-server: %s agora é administrador da plataforma\n", normalised.c_str());
  return 0;
}

void ensureDemo(store::Database& database) {
  database.with([&](store::Db& db) {
    if (db.queryOne("SELECT 1 FROM users LIMIT 1")) return 0;
    const std::string email = "demo@terralux.local";
    auto password = auth::randomPassword();
    auth::createAccount(db, "Conta Demonstração", email, auth::hashPassword(password), "Terralux Demonstração",
                        "PRESTADOR");
    std::printf("terralux-server: conta de demonstração criada: e-mail %s, senha %s\n", email.c_str(),
                password.c_str());
    std::fflush(stdout);
    return 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  bool demo = false;
  std::string adminEmail;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--ensure-demo") demo = true;
    else if (arg == "--make-admin" && i + 1 < argc) adminEmail = argv[++i];
    else return usage();
  }
  // Replies of a few hundred KB are built on every list call; keeping them off mmap and the
  // heap untrimmed avoids a page-fault storm per request.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  if (sodium_init() < 0 || curl_global_init(CURL_GLOBAL_DEFAULT) != 0) {
    std::fprintf(stderr, "terralux-server: falha ao iniciar as bibliotecas de criptografia\n");
    return 1;
  }

  // Termination signals are taken by one thread, so the others never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    auto settings = Settings::fromEnvironment();
    std::string sqlitePath;
    if (settings.databaseUrl.empty()) {
      std::filesystem::create_directories(settings.dataDir);
      ::chmod(settings.dataDir.c_str(), 0700);
      sqlitePath = (std::filesystem::path(settings.dataDir) / "terralux.db").string();
    }
    std::size_t poolSize = settings.databaseUrl.empty() ? 32 : 24;
    store::Database database(settings.databaseUrl, sqlitePath, adminEmail.empty() ? poolSize : 1);
    database.migrate();
    if (!adminEmail.empty()) return makeAdmin(database, adminEmail);
    if (demo) ensureDemo(database);

    Mailer mailer(settings);
    Dispatcher dispatcher(settings, database, mailer);
    Listener listener(settings, dispatcher);
    int port = listener.bind();
    std::thread stopper([&] {
      int sig = 0;
      sigwait(&stopSignals, &sig);
      listener.stop();
    });
    stopper.detach();
    std::printf("terralux-server: ouvindo em http://%s:%d\n", settings.listenHost.c_str(), port);
    std::fflush(stdout);
    listener.run();
    return 0;
  } catch (const std::exception& e) {
    std::string what = e.what();
    if (auto cut = what.find(" with :"); cut != std::string::npos) what.erase(cut);
    std::fprintf(stderr, "terralux-server: %s\n", what.c_str());
    return 1;
  }
}

// SIGKILL during a burst of writes: every acknowledged write survives the restart.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "server_process.hpp"

namespace terralux::test {
namespace {

TEST(CrashSafety, AcknowledgedWritesSurviveSigkill) {
  auto db = std::make_shared<TestDatabase>();
  // Skipped when the test database is PostgreSQL; only the SQLite file in the data directory is
  // checked.
  if (db->isPostgres()) GTEST_SKIP() << "durability of the SQLite file is what is checked here";
  ServerProcess server(db);
  auto a = signUp(server, "crash");

  std::mutex mutex;
  std::set<std::string> acknowledged;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    // Each of four threads creates producers with distinct names until stop is set. Only ids from
    // 200 replies are recorded, under the mutex. A transport error means the server died, so the
    // thread returns.
    writers.emplace_back([&, w] {
      for (int i = 0; !stop; ++i) {
        try {
          auto r = server.post("producers.create", {{"nome", "P" + std::to_string(w) + "-" + std::to_string(i)}},
                               a.accessToken);
          if (r.status == 200) {
            std::lock_guard lock(mutex);
            acknowledged.insert(r.data().at("id").get<std::string>());
          }
        } catch (const std::exception&) {
          return;  // the server is gone
        }
      }
    });
  }
  // Polls every 50 ms until at least 200 writes have been acknowledged.
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(mutex);
    if (acknowledged.size() >= 200) break;
  }
  // kill comes before stop is set, so requests are still in flight when the process dies.
  server.kill();
  stop = true;
  for (auto& t : writers) t.join();

  // Restarts on the same database, so the recovered data is read from the SQLite file.
  server.start();
  auto token = server.post("auth.login", {{"email", a.email}, {"senha", a.senha}}).data().at("accessToken");
  auto list = server.get("producers.list", Json(), token).data();
  std::set<std::string> stored;
  for (const auto& p : list) stored.insert(p.at("id"));
  for (const auto& id : acknowledged) EXPECT_TRUE(stored.count(id)) << id;
  // stored may be larger, because a write can commit after the process received it but before its
  // reply arrived.
  EXPECT_GE(stored.size(), acknowledged.size());
}

}  // namespace
}  // namespace terralux::test

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace soci {
class session;
class connection_pool;
}  // namespace soci

namespace terralux::server::store {

enum class Dialect { Sqlite, Postgres };

//! A bound parameter or a fetched column: null, text, integer or real.
using Value = std::variant<std::monostate, std::string, long long, double>;

//! A named parameter for a `:name` placeholder.
struct Param {
  std::string name;
  Value value;
};

//! One fetched row; accessors convert between the numeric kinds each backend reports.
class Row {
 public:
  explicit Row(std::vector<Value> values) : values_(std::move(values)) {}
  bool isNull(std::size_t col) const;
  std::string text(std::size_t col) const;
  std::optional<std::string> optText(std::size_t col) const;
  long long integer(std::size_t col) const;
  std::optional<long long> optInteger(std::size_t col) const;
  double real(std::size_t col) const;
  std::optional<double> optReal(std::size_t col) const;

 private:
  std::vector<Value> values_;
};

//! Helper for optional values bound as NULL when empty.
template <typename T>
Value nullable(const std::optional<T>& v) {
  if (!v) return std::monostate{};
  if constexpr (std::is_same_v<T, int> || std::is_same_v<T, bool>)
    return static_cast<long long>(*v);
  else
    return *v;
}

//! One leased connection. Every statement is parameterised; values never enter SQL text.
class Db {
 public:
  Db(soci::session& session, Dialect dialect) : session_(session), dialect_(dialect) {}
  Dialect dialect() const { return dialect_; }

  std::vector<Row> query(const std::string& sql, const std::vector<Param>& params = {});
  std::optional<Row> queryOne(const std::string& sql, const std::vector<Param>& params = {});
  //! Runs a statement; returns the number of affected rows.
  long long exec(const std::string& sql, const std::vector<Param>& params = {});
  //! Runs fn inside a transaction (a write lock up front on SQLite, so concurrent writers
  //! wait on the busy timeout instead of failing on upgrade); rolls back on any throw.
  void transaction(const std::function<void()>& fn);

 private:
  soci::session& session_;
  Dialect dialect_;
  bool inTransaction_ = false;
};

//! The connection pool of the server. SQLite: a file with WAL, foreign keys and a busy
//! timeout. PostgreSQL: a postgresql:// URL converted to SOCI's key=value form.
class Database {
 public:
  //! url empty: SQLite file sqlitePath. Throws std::runtime_error when it cannot connect.
  Database(const std::string& url, const std::string& sqlitePath, std::size_t poolSize);
  ~Database();
  Dialect dialect() const { return dialect_; }

  //! Leases a connection for the call of fn.
  template <typename Fn>
  auto with(Fn&& fn) {
    Lease lease(*this);
    Db db(lease.session(), dialect_);
    return fn(db);
  }

  //! Applies the migrations not applied yet, each in its own transaction.
  void migrate();

 private:
  class Lease {
   public:
    explicit Lease(Database& database);
    ~Lease();
    soci::session& session();

   private:
    Database& database_;
    std::size_t index_;
  };

  std::unique_ptr<soci::connection_pool> pool_;
  std::size_t poolSize_;
  Dialect dialect_;
};

//! Converts postgresql://user:pass@host:port/db?k=v to "host=… port=… dbname=… …".
//! Throws std::invalid_argument on a malformed URL.
std::string postgresConnectString(const std::string& url);

}  // namespace terralux::server::store

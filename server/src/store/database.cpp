#include "store/database.hpp"

#include <soci/connection-pool.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <charconv>
#include <chrono>
#include <deque>
#include <stdexcept>

#include "store/migrations.hpp"

namespace terralux::server::store {

namespace {

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Holders for bound values: SOCI keeps references, so they must outlive the statement.
struct Bound {
  std::string text;
  long long integer = 0;
  double real = 0;
  soci::indicator ind = soci::i_ok;
};

void bindParams(soci::statement& st, const std::vector<Param>& params, std::deque<Bound>& holders) {
  for (const auto& p : params) {
    auto& h = holders.emplace_back();
    if (std::holds_alternative<std::monostate>(p.value)) {
      h.ind = soci::i_null;
      st.exchange(soci::use(h.text, h.ind, p.name));
    } else if (auto* s = std::get_if<std::string>(&p.value)) {
      h.text = *s;
      st.exchange(soci::use(h.text, h.ind, p.name));
    } else if (auto* i = std::get_if<long long>(&p.value)) {
      h.integer = *i;
      st.exchange(soci::use(h.integer, h.ind, p.name));
    } else {
      h.real = std::get<double>(p.value);
      st.exchange(soci::use(h.real, h.ind, p.name));
    }
  }
}

Value columnValue(const soci::row& row, std::size_t col) {
  if (row.get_indicator(col) == soci::i_null) return std::monostate{};
  switch (row.get_properties(col).get_data_type()) {
    case soci::dt_string:
    case soci::dt_xml:
    case soci::dt_blob:
      return row.get<std::string>(col);
    case soci::dt_integer:
      return static_cast<long long>(row.get<int>(col));
    case soci::dt_long_long:
      return row.get<long long>(col);
    case soci::dt_unsigned_long_long:
      return static_cast<long long>(row.get<unsigned long long>(col));
    case soci::dt_double:
      return row.get<double>(col);
    case soci::dt_date:
      break;
  }
  throw std::runtime_error("tipo de coluna não suportado");
}

std::string quoteValue(const std::string& v) {
  std::string out = "'";
  for (char c : v) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

std::string percentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int v = 0;
      auto [p, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
      if (ec != std::errc() || p != s.data() + i + 3) throw std::invalid_argument("bad escape");
      out += static_cast<char>(v);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Statements of a migration are split at a semicolon that ends a line.
std::vector<std::string> splitStatements(const std::string& sql) {
  std::vector<std::string> out;
  std::string current;
  std::size_t start = 0;
  while (start < sql.size()) {
    auto end = sql.find('\n', start);
    if (end == std::string::npos) end = sql.size();
    std::string line = sql.substr(start, end - start);
    start = end + 1;
    auto trimmed = line.find_first_not_of(" \t\r");
    if (trimmed == std::string::npos || line.compare(trimmed, 2, "--") == 0) continue;
    current += line + "\n";
    auto last = line.find_last_not_of(" \t\r");
    if (line[last] == ';') {
      current.erase(current.find_last_of(';'));
      out.push_back(current);
      current.clear();
    }
  }
  if (current.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(current);
  return out;
}

}  // namespace

bool Row::isNull(std::size_t col) const { return std::holds_alternative<std::monostate>(values_.at(col)); }

std::string Row::text(std::size_t col) const {
  const auto& v = values_.at(col);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  return {};
}

std::optional<std::string> Row::optText(std::size_t col) const {
  if (isNull(col)) return std::nullopt;
  return text(col);
}

long long Row::integer(std::size_t col) const {
  const auto& v = values_.at(col);
  if (auto* i = std::get_if<long long>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return static_cast<long long>(*d);
  if (auto* s = std::get_if<std::string>(&v)) {
    long long out = 0;
    std::from_chars(s->data(), s->data() + s->size(), out);
    return out;
  }
  return 0;
}

std::optional<long long> Row::optInteger(std::size_t col) const {
  if (isNull(col)) return std::nullopt;
  return integer(col);
}

double Row::real(std::size_t col) const {
  const auto& v = values_.at(col);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* i = std::get_if<long long>(&v)) return static_cast<double>(*i);
  if (auto* s = std::get_if<std::string>(&v)) return std::stod(*s);
  return 0;
}

std::optional<double> Row::optReal(std::size_t col) const {
  if (isNull(col)) return std::nullopt;
  return real(col);
}

std::vector<Row> Db::query(const std::string& sql, const std::vector<Param>& params) {
  std::deque<Bound> holders;
  soci::row row;
  soci::statement st(session_);
  st.exchange(soci::into(row));
  bindParams(st, params, holders);
  st.alloc();
  st.prepare(sql);
  st.define_and_bind();
  st.execute(false);
  std::vector<Row> out;
  while (st.fetch()) {
    std::vector<Value> values;
    values.reserve(row.size());
    for (std::size_t col = 0; col < row.size(); ++col) values.push_back(columnValue(row, col));
    out.emplace_back(std::move(values));
  }
  return out;
}

std::optional<Row> Db::queryOne(const std::string& sql, const std::vector<Param>& params) {
  auto rows = query(sql, params);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

long long Db::exec(const std::string& sql, const std::vector<Param>& params) {
  std::deque<Bound> holders;
  soci::statement st(session_);
  bindParams(st, params, holders);
  st.alloc();
  st.prepare(sql);
  st.define_and_bind();
  st.execute(true);
  return st.get_affected_rows();
}

void Db::transaction(const std::function<void()>& fn) {
  if (inTransaction_) {
    fn();
    return;
  }
  session_ << (dialect_ == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
  inTransaction_ = true;
  try {
    fn();
    session_ << "COMMIT";
    inTransaction_ = false;
  } catch (...) {
    inTransaction_ = false;
    try {
      session_ << "ROLLBACK";
    } catch (...) {
      // The connection is unusable either way; the original error is what matters.
    }
    throw;
  }
}

std::string postgresConnectString(const std::string& url) {
  std::string_view rest = url;
  for (std::string_view scheme : {"postgresql://", "postgres://"}) {
    if (rest.substr(0, scheme.size()) == scheme) {
      rest.remove_prefix(scheme.size());
      break;
    }
    if (scheme == "postgres://") throw std::invalid_argument("URL do banco inválida");
  }
  std::string out;
  auto add = [&](const std::string& key, const std::string& value) {
    if (value.empty()) return;
    if (!out.empty()) out += ' ';
    out += key + "=" + quoteValue(value);
  };
  std::string_view query;
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  std::string_view dbname;
  if (auto slash = rest.find('/'); slash != std::string_view::npos) {
    dbname = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
  }
  if (auto at = rest.rfind('@'); at != std::string_view::npos) {
    auto userinfo = rest.substr(0, at);
    rest = rest.substr(at + 1);
    auto colon = userinfo.find(':');
    add("user", percentDecode(userinfo.substr(0, colon)));
    if (colon != std::string_view::npos) add("password", percentDecode(userinfo.substr(colon + 1)));
  }
  std::string_view host = rest, port = "5432";
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    if (close == std::string_view::npos) throw std::invalid_argument("URL do banco inválida");
    host = rest.substr(1, close - 1);
    if (close + 1 < rest.size() && rest[close + 1] == ':') port = rest.substr(close + 2);
  } else if (auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  add("host", percentDecode(host));
  add("port", std::string(port));
  add("dbname", percentDecode(dbname));
  while (!query.empty()) {
    auto amp = query.find('&');
    auto pair = query.substr(0, amp);
    auto eq = pair.find('=');
    if (eq != std::string_view::npos)
      add(percentDecode(pair.substr(0, eq)), percentDecode(pair.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

Database::Database(const std::string& url, const std::string& sqlitePath, std::size_t poolSize)
    : pool_(std::make_unique<soci::connection_pool>(poolSize)),
      poolSize_(poolSize),
      dialect_(url.empty() ? Dialect::Sqlite : Dialect::Postgres) {
  for (std::size_t i = 0; i < poolSize; ++i) {
    auto& session = pool_->at(i);
    if (dialect_ == Dialect::Sqlite) {
      session.open(soci::sqlite3, "db=\"" + sqlitePath + "\" timeout=10 shared_cache=false");
      session << "PRAGMA journal_mode=WAL";
      session << "PRAGMA synchronous=NORMAL";
      session << "PRAGMA foreign_keys=ON";
      session << "PRAGMA busy_timeout=10000";
    } else {
      session.open(soci::postgresql, postgresConnectString(url));
    }
  }
}

Database::~Database() = default;

Database::Lease::Lease(Database& database) : database_(database), index_(database.pool_->lease()) {}
Database::Lease::~Lease() { database_.pool_->give_back(index_); }
soci::session& Database::Lease::session() { return database_.pool_->at(index_); }

void Database::migrate() {
  with([&](Db& db) {
    db.exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
        "name TEXT NOT NULL, applied_at BIGINT NOT NULL)");
    for (const auto& m : migrations()) {
      db.transaction([&] {
        // Replicas starting together take turns; the second one finds the step applied.
        if (db.dialect() == Dialect::Postgres) db.exec("LOCK TABLE schema_migrations IN EXCLUSIVE MODE");
        if (db.queryOne("SELECT version FROM schema_migrations WHERE version = :v",
                        {{"v", static_cast<long long>(m.version)}}))
          return;
        for (const auto& statement : splitStatements(m.sql)) db.exec(statement);
        db.exec("INSERT INTO schema_migrations (version, name, applied_at) VALUES (:v, :n, :t)",
                {{"v", static_cast<long long>(m.version)}, {"n", std::string(m.name)}, {"t", nowMs()}});
      });
    }
    return 0;
  });
}

}  // namespace terralux::server::store

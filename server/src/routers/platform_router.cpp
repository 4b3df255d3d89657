// platform.*: usage figures, every user and every organization; platform administrators only.
#include <fmt/format.h>

#include <ctime>
#include <map>

#include "auth/passwords.hpp"
#include "auth/sessions.hpp"
#include "routers/context.hpp"
#include "routers/records.hpp"

namespace terralux::server {

namespace {

// Milliseconds in one day; the metrics multiply it by 30 and by 7 to get the look-back windows.
constexpr long long kDayMs = 24LL * 3600 * 1000;

// Returns the first column of a one-row query as an integer. The result is dereferenced without a
// check, so this helper is meant for aggregate queries such as COUNT(*), which return a row even
// when the table is empty.
long long count(Context& ctx, const std::string& sql, const std::vector<store::Param>& params = {}) {
  return ctx.db.queryOne(sql, params)->integer(0);
}

// Each figure is a separate COUNT query. The 30-day and 7-day windows are measured back from the
// current millisecond clock. The comparisons are strict, so a login or a creation exactly at the
// cutoff is not counted.
Json metricas(Context& ctx) {
  auto now = auth::nowMs();
  return {
      {"usuarios", count(ctx, "SELECT COUNT(*) FROM users")},
      {"usuariosAtivos", count(ctx, "SELECT COUNT(*) FROM users WHERE last_login_at > :s", {{"s", now - 30 * kDayMs}})},
      {"usuariosNovos", count(ctx, "SELECT COUNT(*) FROM users WHERE created_at > :s", {{"s", now - 30 * kDayMs}})},
      {"organizacoes", count(ctx, "SELECT COUNT(*) FROM organizations")},
      {"produtores", count(ctx, "SELECT COUNT(*) FROM producers")},
      {"analises", count(ctx, "SELECT COUNT(*) FROM analyses")},
      {"analisesAssinadas", count(ctx, "SELECT COUNT(*) FROM analyses WHERE assinado_em IS NOT NULL")},
      {"ativos7d", count(ctx, "SELECT COUNT(*) FROM users WHERE last_login_at > :s", {{"s", now - 7 * kDayMs}})},
  };
}

// Returns one entry per month, with the number of analyses created in it. Months with no analyses
// still appear, with a count of 0.
Json graficos(Context& ctx) {
  // The last 12 calendar months (UTC), this one included, oldest first.
  std::time_t secs = static_cast<std::time_t>(auth::nowMs() / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  int year = tm.tm_year + 1900, month = tm.tm_mon + 1;
  std::vector<std::pair<int, int>> months;
  // Steps back from the current month and wraps into the previous year. For example, with month =
  // 3, i = 11 gives m = -8, which becomes month 4 of the previous year, and i = 0 gives the
  // current month.
  for (int i = 11; i >= 0; --i) {
    int m = month - i, y = year;
    while (m <= 0) m += 12, --y;
    months.emplace_back(y, m);
  }
  // Midnight UTC on the first day of the oldest month; timegm reads the tm as UTC, which matches
  // the gmtime_r call above.
  std::tm first{};
  first.tm_year = months.front().first - 1900;
  first.tm_mon = months.front().second - 1;
  first.tm_mday = 1;
  long long since = static_cast<long long>(timegm(&first)) * 1000;
  std::map<std::string, long long> perMonth;
  // The key is the "YYYY-MM" prefix of isoTime, so grouping uses the same UTC months and the same
  // format as the keys built below.
  for (const auto& r : ctx.db.query("SELECT created_at FROM analyses WHERE created_at >= :s", {{"s", since}}))
    ++perMonth[isoTime(r.integer(0)).substr(0, 7)];
  Json meses = Json::array();
  for (auto [y, m] : months) {
    auto key = fmt::format("{:04}-{:02}", y, m);
    // The map's operator[] inserts 0 for a month that had no analyses.
    meses.push_back({{"mes", key}, {"analises", perMonth[key]}});
  }
  return {{"meses", meses}};
}

// Builds a LIKE pattern that matches the lowercased term anywhere in the text. Each %, _ and ! is
// prefixed with '!', so it matches literally under ESCAPE '!'. For example, "50%" becomes
// "%50!%%".
std::string likePattern(const std::string& term) {
  std::string out = "%";
  for (char c : term) {
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out + "%";
}

// The name/email filter is added only when busca is present and non-empty; otherwise every user is
// listed. The same pattern is bound twice, once for each placeholder.
Json usuarios(Context& ctx) {
  std::string where;
  std::vector<store::Param> params;
  if (auto busca = ctx.optStr("busca"); busca && !busca->empty()) {
    where = " WHERE LOWER(u.nome) LIKE :q1 ESCAPE '!' OR LOWER(u.email) LIKE :q2 ESCAPE '!'";
    params = {{"q1", likePattern(*busca)}, {"q2", likePattern(*busca)}};
  }
  // All memberships are loaded in one query and grouped by user id, instead of one query per user.
  // The ORDER BY keeps each user's organizations sorted by name.
  std::map<std::string, Json> orgsByUser;
  for (const auto& r : ctx.db.query(
           "SELECT m.user_id, o.id, o.nome, m.role FROM memberships m JOIN organizations o ON o.id = m.org_id "
           "ORDER BY o.nome, o.id"))
    orgsByUser[r.text(0)].push_back({{"id", r.text(1)}, {"nome", r.text(2)}, {"role", r.text(3)}});
  Json out = Json::array();
  for (const auto& r : ctx.db.query(
           "SELECT u.id, u.nome, u.email, u.disabled, u.is_platform_admin, u.created_at FROM users u" + where +
               " ORDER BY u.nome, u.id",
           params)) {
    auto it = orgsByUser.find(r.text(0));
    out.push_back({{"id", r.text(0)},
                   {"nome", r.text(1)},
                   {"email", r.text(2)},
                   {"organizacoes", it == orgsByUser.end() ? Json::array() : it->second},
                   {"ativo", r.integer(3) == 0},
                   {"isPlatformAdmin", r.integer(4) != 0},
                   {"criadoEm", isoTime(r.integer(5))}});
  }
  return out;
}

// Returns one row per organization, with correlated subqueries counting members, producers, farms
// and analyses. The column indexes do not follow the JSON order: created_at is column 3, and the
// counts are columns 4 to 7.
Json organizacoes(Context& ctx) {
  Json out = Json::array();
  for (const auto& r : ctx.db.query(
           "SELECT o.id, o.nome, o.tipo, o.created_at, "
           "(SELECT COUNT(*) FROM memberships m WHERE m.org_id = o.id), "
           "(SELECT COUNT(*) FROM producers p WHERE p.org_id = o.id), "
           "(SELECT COUNT(*) FROM farms f WHERE f.org_id = o.id), "
           "(SELECT COUNT(*) FROM analyses a WHERE a.org_id = o.id) "
           "FROM organizations o ORDER BY o.nome, o.id"))
    out.push_back({{"id", r.text(0)},
                   {"nome", r.text(1)},
                   {"tipo", r.text(2)},
                   {"membros", r.integer(4)},
                   {"produtores", r.integer(5)},
                   {"fazendas", r.integer(6)},
                   {"analises", r.integer(7)},
                   {"criadoEm", isoTime(r.integer(3))}});
  return out;
}

// Throws not-found when no user has this id, so updates never silently match zero rows.
void requireUser(Context& ctx, const std::string& userId) {
  if (!ctx.db.queryOne("SELECT 1 FROM users WHERE id = :u", {{"u", userId}})) throw notFound("Usuário não encontrado.");
}

// Only disabling one's own account is refused; re-enabling oneself passes. The flag update and the
// session revocation share one transaction, so they are committed together or not at all.
Json setDisabled(Context& ctx) {
  auto userId = ctx.str("userId");
  bool disabled = ctx.input.at("disabled").get<bool>();
  if (userId == ctx.user().userId && disabled) throw forbidden("Você não pode desativar a sua própria conta.");
  requireUser(ctx, userId);
  ctx.db.transaction([&] {
    ctx.db.exec("UPDATE users SET disabled = :d WHERE id = :u", {{"d", static_cast<long long>(disabled)}, {"u", userId}});
    if (disabled) auth::revokeUserSessions(ctx.db, userId);
  });
  return ok();
}

// The password is hashed before the transaction opens. When the target is the caller, the caller's
// familyId is passed to revokeUserSessions; for any other user an empty string is passed.
Json resetPassword(Context& ctx) {
  auto userId = ctx.str("userId");
  requireUser(ctx, userId);
  auto hash = auth::hashPassword(ctx.str("novaSenha"));
  ctx.db.transaction([&] {
    ctx.db.exec("UPDATE users SET password_hash = :p WHERE id = :u", {{"p", hash}, {"u", userId}});
    auth::revokeUserSessions(ctx.db, userId, userId == ctx.user().userId ? ctx.user().familyId : "");
  });
  return ok();
}

// Refuses to let a caller remove their own administrator flag, which keeps at least the caller as
// an administrator; granting the flag to oneself is allowed. A single UPDATE needs no transaction.
Json setAdmin(Context& ctx) {
  auto userId = ctx.str("userId");
  bool flag = ctx.input.at("isPlatformAdmin").get<bool>();
  if (userId == ctx.user().userId && !flag)
    throw forbidden("Você não pode remover a sua própria permissão de administrador.");
  requireUser(ctx, userId);
  ctx.db.exec("UPDATE users SET is_platform_admin = :a WHERE id = :u", {{"a", static_cast<long long>(flag)}, {"u", userId}});
  return ok();
}

// Uses the affected-row count returned by exec to detect an unknown organization, so no separate
// existence query is needed.
Json setOrgTipo(Context& ctx) {
  if (ctx.db.exec("UPDATE organizations SET tipo = :t WHERE id = :o", {{"t", ctx.str("tipo")}, {"o", ctx.str("orgId")}}) == 0)
    throw notFound("Organização não encontrada.");
  return ok();
}

}  // namespace

// Every platform procedure requires platformAdmin. Only the resetPassword entry sets a third
// field, to true.
void registerPlatformRouter(ProcedureTable& t) {
  t["platform.metricas"] = {platformAdmin(), metricas};
  t["platform.graficos"] = {platformAdmin(), graficos};
  t["platform.usuarios"] = {platformAdmin(), usuarios};
  t["platform.organizacoes"] = {platformAdmin(), organizacoes};
  t["platform.setDisabled"] = {platformAdmin(), setDisabled};
  t["platform.resetPassword"] = {platformAdmin(), resetPassword, true};
  t["platform.setAdmin"] = {platformAdmin(), setAdmin};
  t["platform.setOrgTipo"] = {platformAdmin(), setOrgTipo};
}

}  // namespace terralux::server

-- Whole-product schema. Ids are random text; times are Unix milliseconds; flags are 0/1;
-- JSON documents are kept as the exact text received, so they come back byte for byte.
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  is_platform_admin INTEGER NOT NULL DEFAULT 0,
  disabled INTEGER NOT NULL DEFAULT 0,
  last_login_at BIGINT,
  created_at BIGINT NOT NULL
);

CREATE TABLE organizations (
  id TEXT PRIMARY KEY,
  nome TEXT NOT NULL,
  tipo TEXT NOT NULL,
  created_at BIGINT NOT NULL
);

CREATE TABLE memberships (
  org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  tecnico_user_id TEXT,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (org_id, user_id)
);
CREATE INDEX memberships_user ON memberships (user_id);

CREATE TABLE org_configs (
  org_id TEXT PRIMARY KEY REFERENCES organizations(id) ON DELETE CASCADE,
  config_json TEXT,
  updated_at BIGINT NOT NULL
);

CREATE TABLE org_brandings (
  org_id TEXT PRIMARY KEY REFERENCES organizations(id) ON DELETE CASCADE,
  logo_base64 TEXT,
  updated_at BIGINT NOT NULL
);

CREATE TABLE producers (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  nome TEXT NOT NULL,
  documento TEXT,
  contato TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX producers_org ON producers (org_id);

-- A technician's portfolio of producers inside a cooperative.
CREATE TABLE portfolios (
  org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  producer_id TEXT NOT NULL REFERENCES producers(id) ON DELETE CASCADE,
  PRIMARY KEY (org_id, user_id, producer_id)
);

CREATE TABLE farms (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  producer_id TEXT NOT NULL REFERENCES producers(id),
  nome TEXT NOT NULL,
  municipio TEXT,
  uf TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX farms_org ON farms (org_id);
CREATE INDEX farms_producer ON farms (producer_id);

CREATE TABLE fields (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  farm_id TEXT NOT NULL REFERENCES farms(id),
  nome TEXT NOT NULL,
  area_ha DOUBLE PRECISION,
  geojson TEXT,
  plano_amostragem TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX fields_org ON fields (org_id);
CREATE INDEX fields_farm ON fields (farm_id);

-- Points collected by the field app, shown as the field's "coletas".
CREATE TABLE collections (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL REFERENCES fields(id) ON DELETE CASCADE,
  ponto_id TEXT NOT NULL,
  coletado_em TEXT NOT NULL,
  lat DOUBLE PRECISION NOT NULL,
  lon DOUBLE PRECISION NOT NULL,
  precisao DOUBLE PRECISION,
  nota TEXT,
  foto_url TEXT,
  codigo_bag TEXT,
  profundidade TEXT,
  user_id TEXT,
  created_at BIGINT NOT NULL
);
CREATE INDEX collections_field ON collections (field_id);

CREATE TABLE zone_sets (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL REFERENCES fields(id) ON DELETE CASCADE,
  nome TEXT NOT NULL,
  origem TEXT NOT NULL,
  geojson TEXT NOT NULL,
  n_zonas INTEGER NOT NULL,
  area_ha DOUBLE PRECISION NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX zone_sets_field ON zone_sets (field_id, updated_at);

CREATE TABLE analyses (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  farm_id TEXT NOT NULL REFERENCES farms(id),
  field_id TEXT NOT NULL REFERENCES fields(id),
  nome TEXT NOT NULL,
  safra TEXT,
  status TEXT NOT NULL,
  laudo_json TEXT,
  geometria_json TEXT,
  config_json TEXT,
  casamento_json TEXT,
  recomendacoes_json TEXT,
  assinado_em BIGINT,
  assinado_por TEXT,
  created_by TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX analyses_org ON analyses (org_id, updated_at);
CREATE INDEX analyses_field ON analyses (field_id);

CREATE TABLE schedules (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES organizations(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL REFERENCES fields(id) ON DELETE CASCADE,
  data_prevista TEXT NOT NULL,
  responsavel_user_id TEXT,
  obs TEXT,
  created_by TEXT,
  created_at BIGINT NOT NULL
);
CREATE INDEX schedules_field ON schedules (field_id);

-- Access and refresh tokens, stored only as hashes. A family is one sign-in and the
-- refresh chain that follows it; reusing a spent refresh token revokes the family.
CREATE TABLE tokens (
  token_hash TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  org_id TEXT,
  family_id TEXT NOT NULL,
  expires_at BIGINT NOT NULL,
  used_at BIGINT,
  revoked_at BIGINT,
  created_at BIGINT NOT NULL
);
CREATE INDEX tokens_user ON tokens (user_id);
CREATE INDEX tokens_family ON tokens (family_id);

CREATE TABLE password_resets (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at BIGINT NOT NULL,
  used_at BIGINT,
  created_at BIGINT NOT NULL
);

CREATE TABLE login_attempts (
  email TEXT NOT NULL,
  address TEXT NOT NULL,
  succeeded INTEGER NOT NULL,
  at BIGINT NOT NULL
);
CREATE INDEX login_attempts_email ON login_attempts (email, at);
CREATE INDEX login_attempts_address ON login_attempts (address, at);

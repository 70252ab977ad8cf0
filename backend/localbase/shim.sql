-- SPDX-License-Identifier: Apache-2.0

-- What a Supabase project provides before its owner runs schema.sql: the API
-- roles, the auth schema with auth.uid(), default grants and the realtime
-- publication. Then localbase's own bookkeeping, out of the API's reach.

do $$
begin
  begin create role anon nologin noinherit; exception when duplicate_object then null; end;
  begin create role authenticated nologin noinherit; exception when duplicate_object then null; end;
  begin create role service_role nologin noinherit bypassrls; exception when duplicate_object then null; end;
  begin create role authenticator login noinherit; exception when duplicate_object then null; end;
end $$;
grant anon, authenticated, service_role to authenticator;

create schema if not exists auth;
create schema if not exists extensions;

create table if not exists auth.users (
  id                 uuid primary key default gen_random_uuid(),
  email              text unique not null,
  email_confirmed_at timestamptz,
  last_sign_in_at    timestamptz,
  created_at         timestamptz not null default now(),
  updated_at         timestamptz not null default now()
);

create or replace function auth.uid() returns uuid language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claim.sub', true), ''),
                  (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub'))::uuid
$$;
create or replace function auth.role() returns text language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claim.role', true), ''),
                  (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'role'))::text
$$;
create or replace function auth.email() returns text language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claim.email', true), ''),
                  (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'email'))::text
$$;
create or replace function auth.jwt() returns jsonb language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claim', true), ''),
                  nullif(current_setting('request.jwt.claims', true), ''))::jsonb
$$;

grant usage on schema public, auth, extensions to anon, authenticated, service_role;
alter default privileges in schema public grant all on tables to anon, authenticated, service_role;
alter default privileges in schema public grant all on functions to anon, authenticated, service_role;
alter default privileges in schema public grant all on sequences to anon, authenticated, service_role;

do $$
begin
  if not exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
    create publication supabase_realtime;
  end if;
end $$;

create schema if not exists localbase;
revoke all on schema localbase from public;

create table if not exists localbase.settings (key text primary key, value text not null);

-- One pending code per user; only its hash is kept.
create table if not exists localbase.otps (
  user_id   uuid primary key references auth.users (id) on delete cascade,
  code_hash text not null,
  sent_at   timestamptz not null default now()
);
alter table localbase.otps add column if not exists attempts int not null default 0;

create table if not exists localbase.sessions (
  id         uuid primary key default gen_random_uuid(),
  user_id    uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now()
);

create table if not exists localbase.refresh_tokens (
  token_hash text primary key,
  session_id uuid not null references localbase.sessions (id) on delete cascade,
  revoked    boolean not null default false,
  created_at timestamptz not null default now()
);
alter table localbase.refresh_tokens add column if not exists revoked_at timestamptz;

-- The "mail" that went out: what a test or the user reads to sign in.
create table if not exists localbase.inbox (
  seq     bigserial primary key,
  email   text not null,
  code    text not null,
  sent_at timestamptz not null default now()
);

-- Row changes of published tables, written in the writer's transaction so
-- that only committed changes are ever seen, and read by the realtime side.
create table if not exists localbase.changes (
  seq          bigserial primary key,
  schema_name  text not null,
  table_name   text not null,
  op           text not null,
  record       jsonb,
  old_record   jsonb,
  committed_at timestamptz not null default now()
);

create or replace function localbase.capture() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
begin
  insert into localbase.changes (schema_name, table_name, op, record, old_record)
  values (tg_table_schema, tg_table_name, tg_op,
          case when tg_op <> 'DELETE' then to_jsonb(new) end,
          case when tg_op <> 'INSERT' then to_jsonb(old) end);
  perform pg_notify('localbase_changes', '');
  return null;
end $$;

-- SPDX-License-Identifier: Apache-2.0

-- Corvala's tables in a Supabase project. Run this once in the project's SQL
-- editor; running it again changes nothing.
--
-- Every row belongs to the user in user_id, and row-level security lets each
-- signed-in user read, add, change and delete only their own rows. The ids
-- are made by the program and are unique across users, so `id` alone is the
-- key the program upserts on.

create table if not exists public.maps (
  id          text        primary key,
  user_id     uuid        not null default auth.uid() references auth.users (id) on delete cascade,
  title       text        not null default '',
  data        jsonb       not null,
  updated_at  timestamptz not null default now()
);

create table if not exists public.user_templates (
  id          text        primary key,
  user_id     uuid        not null default auth.uid() references auth.users (id) on delete cascade,
  name        text        not null default '',
  description text,
  snapshot    jsonb       not null,
  updated_at  timestamptz not null default now()
);

create index if not exists maps_user_id_idx on public.maps (user_id);
create index if not exists user_templates_user_id_idx on public.user_templates (user_id);

-- Supabase grants these by default; said here so that nothing depends on it.
grant select, insert, update, delete on public.maps, public.user_templates to authenticated;

alter table public.maps enable row level security;
alter table public.user_templates enable row level security;

-- (select auth.uid()) is evaluated once per statement rather than per row.
drop policy if exists "maps: owner can read" on public.maps;
drop policy if exists "maps: owner can insert" on public.maps;
drop policy if exists "maps: owner can update" on public.maps;
drop policy if exists "maps: owner can delete" on public.maps;
create policy "maps: owner can read" on public.maps
  for select to authenticated using ((select auth.uid()) = user_id);
create policy "maps: owner can insert" on public.maps
  for insert to authenticated with check ((select auth.uid()) = user_id);
-- The check stops a user handing a row over to somebody else.
create policy "maps: owner can update" on public.maps
  for update to authenticated using ((select auth.uid()) = user_id) with check ((select auth.uid()) = user_id);
create policy "maps: owner can delete" on public.maps
  for delete to authenticated using ((select auth.uid()) = user_id);

drop policy if exists "templates: owner can read" on public.user_templates;
drop policy if exists "templates: owner can insert" on public.user_templates;
drop policy if exists "templates: owner can update" on public.user_templates;
drop policy if exists "templates: owner can delete" on public.user_templates;
create policy "templates: owner can read" on public.user_templates
  for select to authenticated using ((select auth.uid()) = user_id);
create policy "templates: owner can insert" on public.user_templates
  for insert to authenticated with check ((select auth.uid()) = user_id);
create policy "templates: owner can update" on public.user_templates
  for update to authenticated using ((select auth.uid()) = user_id) with check ((select auth.uid()) = user_id);
create policy "templates: owner can delete" on public.user_templates
  for delete to authenticated using ((select auth.uid()) = user_id);

-- Realtime filters deletions by user_id, which the old row only carries when
-- the whole row is logged.
alter table public.maps replica identity full;
alter table public.user_templates replica identity full;

do $$
declare t text;
begin
  foreach t in array array['maps', 'user_templates'] loop
    if not exists (select 1 from pg_publication_tables
                   where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = t) then
      execute format('alter publication supabase_realtime add table public.%I', t);
    end if;
  end loop;
end $$;

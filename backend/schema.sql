-- SPDX-License-Identifier: Apache-2.0

-- Corvala's tables in a Supabase project. Run this once in the project's SQL
-- editor; running it again changes nothing, and brings a project made with an
-- earlier version of this file up to date.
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

-- The server numbers each row's versions: 1 when it is made, one more at
-- every change, whatever the devices' clocks say. A device writes only on
-- the version it last merged.
alter table public.maps add column if not exists rev bigint not null default 1;
alter table public.user_templates add column if not exists rev bigint not null default 1;

-- A row made again after a removal goes on from the removed version, so that
-- a deletion replayed later never passes for a newer one. The change time is
-- the server's, not the clock of whichever device wrote.
create or replace function public.corvala_next_rev() returns trigger
  language plpgsql security definer set search_path = public as $$
begin
  if tg_op = 'INSERT' then
    delete from public.removed_rows r
      where r.tbl = tg_table_name and r.id = new.id and r.user_id = new.user_id
      returning r.rev into new.rev;
    new.rev := coalesce(new.rev, 0) + 1;
  else
    new.rev := old.rev + 1;
  end if;
  new.updated_at := now();
  return new;
end $$;
revoke all on function public.corvala_next_rev() from public;

drop trigger if exists corvala_maps_rev on public.maps;
create trigger corvala_maps_rev before insert or update on public.maps
  for each row execute function public.corvala_next_rev();
drop trigger if exists corvala_user_templates_rev on public.user_templates;
create trigger corvala_user_templates_rev before insert or update on public.user_templates
  for each row execute function public.corvala_next_rev();

-- What was deleted for good, so that a device that was away does not send it
-- back as missing on the server. Written by the server alone; each user reads
-- only their own. No key to auth.users: a user's rows go with the user, and
-- their tombstones must not stop that.
create table if not exists public.removed_rows (
  tbl         text        not null check (tbl in ('maps', 'user_templates')),
  id          text        not null,
  user_id     uuid        not null,
  rev         bigint      not null,
  removed_at  timestamptz not null default now(),
  primary key (tbl, id)
);
create index if not exists removed_rows_user_id_idx on public.removed_rows (user_id);

create or replace function public.corvala_remember_removal() returns trigger
  language plpgsql security definer set search_path = public as $$
begin
  if exists (select 1 from auth.users where id = old.user_id) then
    insert into public.removed_rows (tbl, id, user_id, rev)
      values (tg_table_name, old.id, old.user_id, old.rev + 1)
      on conflict (tbl, id) do update
        set user_id = excluded.user_id, rev = excluded.rev, removed_at = now();
  end if;
  return old;
end $$;
revoke all on function public.corvala_remember_removal() from public;

drop trigger if exists corvala_maps_removed on public.maps;
create trigger corvala_maps_removed after delete on public.maps
  for each row execute function public.corvala_remember_removal();
drop trigger if exists corvala_user_templates_removed on public.user_templates;
create trigger corvala_user_templates_removed after delete on public.user_templates
  for each row execute function public.corvala_remember_removal();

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

grant select on public.removed_rows to authenticated;
alter table public.removed_rows enable row level security;
drop policy if exists "removed rows: owner can read" on public.removed_rows;
create policy "removed rows: owner can read" on public.removed_rows
  for select to authenticated using ((select auth.uid()) = user_id);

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

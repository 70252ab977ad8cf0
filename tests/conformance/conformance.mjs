// SPDX-License-Identifier: Apache-2.0

// The official JavaScript client against localbase: signs in with a mailed
// code, selects, upserts, deletes and listens to row changes the way Corvala
// does, and checks that a second user can neither read, change, delete nor
// hear about the first user's rows.
//
// Environment: LOCALBASE_BIN (the server), CONFORMANCE_MODULES (where
// install.sh put node_modules), PGHOST (the test cluster).
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import assert from 'node:assert/strict';
import path from 'node:path';

const require = createRequire(path.resolve(process.env.CONFORMANCE_MODULES) + '/');
const { createClient } = require('@supabase/supabase-js');
const WebSocket = require('ws');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function within(ms, what, predicate) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (predicate()) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function startLocalbase() {
  return new Promise((resolve, reject) => {
    const child = spawn(process.env.LOCALBASE_BIN, ['--port', '0', '--database', 'conformance', '--exit-with-stdin'], {
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    let out = '';
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`localbase exited with ${code}`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/localbase url=(\S+) anon_key=(\S+)/);
      if (m) {
        child.removeAllListeners('exit');
        resolve({ child, url: m[1], key: m[2] });
      }
    });
  });
}

function memoryStorage() {
  const items = new Map();
  return {
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => void items.set(k, v),
    removeItem: (k) => void items.delete(k),
  };
}

async function signIn(server, email) {
  const client = createClient(server.url, server.key, {
    auth: { storage: memoryStorage(), autoRefreshToken: false, persistSession: true },
    realtime: { transport: WebSocket },
  });
  const { error: otpError } = await client.auth.signInWithOtp({ email });
  assert.equal(otpError, null, 'code requested');
  const inbox = await (await fetch(`${server.url}/localbase/inbox?email=${encodeURIComponent(email)}`)).json();
  const code = inbox.at(-1).code;

  const wrong = await client.auth.verifyOtp({ email, token: code === '000000' ? '111111' : '000000', type: 'email' });
  assert.equal(wrong.error?.message, 'Token has expired or is invalid', 'wrong code refused');

  const { data, error } = await client.auth.verifyOtp({ email, token: code, type: 'email' });
  assert.equal(error, null, 'code verified');
  assert.equal(data.user.email, email);
  assert.ok(data.session.access_token && data.session.refresh_token);
  return { client, uid: data.user.id };
}

function listen(client, name, table, filter) {
  const events = [];
  let status = '';
  const channel = client
    .channel(name)
    .on('postgres_changes', { event: '*', schema: 'public', table, filter }, (p) => events.push(p))
    .subscribe((s) => (status = s));
  return { channel, events, subscribed: () => status === 'SUBSCRIBED', status: () => status };
}

const mapData = (id, title) => ({
  id, title, createdAt: '2025-03-07T09:05:02.153412', updatedAt: '2025-03-07T09:05:03.000001',
  nodes: [{ id: 'n1', text: 'Åsa & "Örjan"', x: -12.5, y: 40, w: 140, h: 64 }], edges: [], tags: ['a+b'], trashed: false,
});
const mapRow = (id, uid, title, at) => ({ id, user_id: uid, title, data: mapData(id, title), updated_at: at });

let server;
let failed = false;
const timer = setTimeout(() => {
  console.error('conformance: overall time limit reached');
  process.exitCode = 1;
  server?.child.kill('SIGTERM');
  process.exit(1);
}, 90_000);

try {
  server = await startLocalbase();
  // The database outlives a run started by hand; ids of this run are new.
  const run = Date.now().toString(36);
  const a = await signIn(server, 'anna.conformance@example.com');
  const b = await signIn(server, 'bo.conformance@example.com');
  assert.notEqual(a.uid, b.uid);

  const aMaps = listen(a.client, `public:maps:user=${a.uid}`, 'maps', `user_id=eq.${a.uid}`);
  const aTemplates = listen(a.client, `public:templates:user=${a.uid}`, 'user_templates', `user_id=eq.${a.uid}`);
  const bMaps = listen(b.client, `public:maps:user=${b.uid}`, 'maps', `user_id=eq.${b.uid}`);
  // B asking for A's rows by name gets no inserts or updates: the rows are
  // not B's to read.
  const bSnoop = listen(b.client, `public:maps:user=${a.uid}`, 'maps', `user_id=eq.${a.uid}`);
  await within(10_000, 'subscriptions', () => [aMaps, aTemplates, bMaps, bSnoop].every((l) => l.subscribed()));

  const id = `conf+${run} &x=%`;
  // Each change is awaited before the next: an insert or update whose row is
  // gone by the time the server looks is not delivered, on Supabase as here.
  let r = await a.client.from('maps').upsert(mapRow(id, a.uid, 'Första', '2025-03-07T08:05:03.000Z'), { onConflict: 'id' });
  assert.equal(r.error, null, 'insert by upsert');
  await within(10_000, 'the insert event', () => aMaps.events.length >= 1);
  r = await a.client.from('maps').upsert(mapRow(id, a.uid, 'Ändrad', '2025-03-07T08:05:04.000Z'), { onConflict: 'id' });
  assert.equal(r.error, null, 'update by upsert');
  await within(10_000, 'the update event', () => aMaps.events.length >= 2);

  r = await a.client.from('maps').select('id, title, data, updated_at').eq('user_id', a.uid);
  assert.equal(r.error, null);
  assert.equal(r.data.length, 1);
  assert.equal(r.data[0].id, id);
  assert.equal(r.data[0].title, 'Ändrad');
  assert.deepEqual(r.data[0].data, mapData(id, 'Ändrad'));
  // The server's clock, not the one the row was sent with.
  assert.ok(Math.abs(new Date(r.data[0].updated_at).getTime() - Date.now()) < 300_000, 'updated_at is the server time');

  // The keyset pages Corvala's pull reads, as the official client writes them.
  const page = () =>
    a.client.from('maps').select('id').eq('user_id', a.uid).order('id', { ascending: true }).limit(1000);
  r = await page();
  assert.deepEqual([r.error, r.data], [null, [{ id }]], 'the first page');
  r = await page().gt('id', id);
  assert.deepEqual([r.error, r.data], [null, []], 'the empty page after the last row');

  // The second user can neither read, change nor delete the row.
  r = await b.client.from('maps').select('id, title, data, updated_at').eq('user_id', a.uid);
  assert.deepEqual([r.error, r.data], [null, []], 'B reads nothing of A');
  r = await b.client.from('maps').select('id').eq('id', id);
  assert.deepEqual(r.data, [], 'B cannot find the row by id');
  r = await b.client.from('maps').upsert(mapRow(id, b.uid, 'Kapad', '2025-03-08T00:00:00Z'), { onConflict: 'id' });
  assert.equal(r.error?.code, '42501', 'B cannot take the row over');
  r = await b.client.from('maps').upsert(mapRow(id, a.uid, 'Kapad', '2025-03-08T00:00:00Z'), { onConflict: 'id' });
  assert.equal(r.error?.code, '42501', 'B cannot write a row in A\'s name');
  r = await b.client.from('maps').update({ title: 'Kapad' }).eq('id', id);
  assert.equal(r.error, null);
  r = await b.client.from('maps').delete().eq('id', id).eq('user_id', a.uid);
  assert.equal(r.error, null, 'a delete of rows one may not see deletes nothing, quietly');
  r = await a.client.from('maps').select('id, title').eq('user_id', a.uid);
  assert.deepEqual(r.data, [{ id, title: 'Ändrad' }], 'A\'s row is untouched');

  r = await a.client.from('user_templates').upsert(
    { id: `tpl-${run}`, user_id: a.uid, name: 'Mall', description: null, snapshot: mapData('tpl1', 'S'), updated_at: '2025-03-07T08:05:03.5Z' },
    { onConflict: 'id' });
  assert.equal(r.error, null, 'template upsert');

  r = await a.client.from('maps').delete().eq('id', id).eq('user_id', a.uid);
  assert.equal(r.error, null, 'delete');
  r = await a.client.from('maps').select('id').eq('user_id', a.uid);
  assert.deepEqual(r.data, []);

  await within(10_000, 'three map events and one template event', () => aMaps.events.length >= 3 && aTemplates.events.length >= 1);
  await sleep(500);
  assert.deepEqual(aMaps.events.map((e) => e.eventType), ['INSERT', 'UPDATE', 'DELETE']);
  const [ins, upd, del] = aMaps.events;
  assert.equal(ins.table, 'maps');
  assert.deepEqual(ins.new.data, mapData(id, 'Första'));
  assert.equal(upd.new.title, 'Ändrad');
  assert.deepEqual(del.old, { id }, 'a deletion carries only the key');
  assert.equal(aTemplates.events[0].eventType, 'INSERT');
  assert.equal(aTemplates.events[0].new.description, null);
  r = await a.client.from('user_templates').delete().eq('id', `tpl-${run}`).eq('user_id', a.uid);
  assert.equal(r.error, null);

  assert.deepEqual(bMaps.events, [], 'B\'s own channel hears nothing of A');
  assert.deepEqual(bSnoop.events.filter((e) => e.eventType !== 'DELETE'), [], 'no insert or update reaches B');
  for (const e of bSnoop.events) assert.deepEqual(e.old, { id }, 'a deletion B may hear of names the key only');

  // The writes Corvala makes: an insert only where the id is free, an update
  // and a delete only on the version last seen, each answering with the
  // rows it wrote; the server numbers versions and keeps what was removed.
  const cid = `cond+${run}`;
  const insertNew = () =>
    a.client.from('maps').upsert(mapRow(cid, a.uid, 'Ny', '2025-03-07T08:05:03.000Z'),
                                 { onConflict: 'id', ignoreDuplicates: true }).select('rev,updated_at');
  r = await insertNew();
  assert.equal(r.error, null, 'insert where the id is free');
  assert.equal(r.data.length, 1);
  assert.equal(r.data[0].rev, 1, 'a new row is version 1');
  r = await insertNew();
  assert.deepEqual([r.error, r.data], [null, []], 'an insert on a taken id writes nothing');
  const updateOn = (rev) =>
    a.client.from('maps').update({ title: 'Två' }).eq('id', cid).eq('user_id', a.uid).eq('rev', rev).select('rev,updated_at');
  r = await updateOn(1);
  assert.equal(r.error, null);
  assert.deepEqual(r.data.map((x) => x.rev), [2], 'an update on the version seen is the next version');
  r = await updateOn(1);
  assert.deepEqual([r.error, r.data], [null, []], 'an update on an older version writes nothing');
  const removeOn = (rev) => a.client.from('maps').delete().eq('id', cid).eq('user_id', a.uid).eq('rev', rev).select('id');
  r = await removeOn(1);
  assert.deepEqual([r.error, r.data], [null, []], 'a delete on an older version removes nothing');
  r = await removeOn(2);
  assert.deepEqual([r.error, r.data], [null, [{ id: cid }]], 'a delete on the version seen');
  r = await a.client.from('removed_rows').select('id, rev').eq('tbl', 'maps').eq('id', cid);
  assert.deepEqual([r.error, r.data], [null, [{ id: cid, rev: 3 }]], 'the removal is kept, as the next version');
  r = await b.client.from('removed_rows').select('id').eq('id', cid);
  assert.deepEqual([r.error, r.data], [null, []], 'B reads nothing of A\'s removals');
  r = await a.client.from('removed_rows').insert({ tbl: 'maps', id: 'fake', user_id: a.uid, rev: 1 });
  assert.equal(r.error?.code, '42501', 'no client writes removals');
  r = await insertNew();
  assert.deepEqual(r.data?.map((x) => x.rev), [4], 'made again, it goes on from the removed version');
  r = await a.client.from('removed_rows').select('id').eq('id', cid);
  assert.deepEqual(r.data, [], 'and is no longer kept as removed');
  r = await removeOn(4);
  assert.equal(r.error, null);

  for (const l of [aMaps, aTemplates, bMaps, bSnoop]) assert.equal(await l.channel.unsubscribe(), 'ok');
  assert.equal((await a.client.auth.signOut({ scope: 'local' })).error, null);
  assert.equal((await b.client.auth.signOut({ scope: 'local' })).error, null);
  a.client.realtime.disconnect();
  b.client.realtime.disconnect();
  console.log('conformance: all checks passed');
} catch (e) {
  failed = true;
  console.error('conformance: FAILED:', e);
} finally {
  clearTimeout(timer);
  server?.child.kill('SIGTERM');
  // Open sockets of the clients would keep Node waiting.
  process.exit(failed ? 1 : 0);
}

// @vitest-environment node
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { request } from 'node:http';
import { get } from 'node:https';
import type { Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connect as tlsConnect } from 'node:tls';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import {
  configuredServiceHost,
  makeTestCa,
  readMatchScenario,
  startFakeService,
  type FakeService,
} from '../../tools/fake-service/server.mjs';
import { createApiClient, type ApiClient } from './api-client';
import { ApiHttpError } from './errors';
import type { LocalRosterPlayer } from './records';
import { webFetchTransport } from './transport';

const ID = '0f8fad5b-d9cb-469f-a165-70867728950e';
const MATCH = 8000000001;
const localPlayers: LocalRosterPlayer[] = Array.from({ length: 10 }, (_, slot) => ({
  account_id: 1000 + slot,
  player_name: `p${slot}`,
  team: slot < 5 ? 0 : 1,
  team_slot: slot % 5,
}));

describe('fake service over HTTP', () => {
  let service: FakeService;
  let api: ApiClient;
  beforeAll(async () => {
    service = await startFakeService();
  });
  afterAll(() => service.close());
  beforeEach(() => {
    service.reset();
    api = createApiClient({ baseUrl: service.url, transport: webFetchTransport, orluId: ID });
  });

  it('listens on 127.0.0.1', () => {
    expect(service.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
  });

  it('gives default answers that pass the client checks for all thirteen operations', async () => {
    const results = {
      recommendDraft: (await api.recommendDraft({ side: 'dire', required_position: 3, known_heroes: [], top_k: 10 }))
        .recommendations.length,
      sendHeartbeat: (await api.sendHeartbeat({ app_version: '1.0.6' })).status,
      createFeedback: (await api.createFeedback('hello')).status,
      searchPlayers: await api.searchPlayers('x'),
      searchPlayerProfiles: (await api.searchPlayerProfiles('Ab')).query,
      getPlayer: await api.getPlayer(5),
      enrichLocalGsiRoster: (await api.enrichLocalGsiRoster(MATCH, localPlayers)).players.length,
      getLiveMatchPlayers: await api.getLiveMatchPlayers(MATCH, ''),
      getMatchFriendships: await api.getMatchFriendships(MATCH),
      getPlayerInsights: (await api.getPlayerInsights([7, 8], 7)).players.map((p) => [p.dota_id, p.is_viewer]),
      createIncident: (
        await api.createIncident({
          dota_id: 1001,
          player_name: 'p1',
          observed_name: 'p1',
          match_id: MATCH,
          category: 'feeding',
          description: 'ran down mid ten times',
          evidence_url: null,
          reporter_install_id: ID,
        })
      ).status,
      getOwnIncidents: (await api.getOwnIncidents(ID)).map((incident) => incident.description),
      getLatestGsi: await api.getLatestGsi(),
    };
    expect(results).toEqual({
      recommendDraft: 10,
      sendHeartbeat: 'ok',
      createFeedback: 'accepted',
      searchPlayers: [],
      searchPlayerProfiles: 'ab',
      getPlayer: null,
      enrichLocalGsiRoster: 10,
      getLiveMatchPlayers: { state: 'not_ready', retryAfterMs: 2000 },
      getMatchFriendships: { relationships: [], accounts: [] },
      getPlayerInsights: [
        [7, true],
        [8, false],
      ],
      createIncident: 'pending',
      getOwnIncidents: ['ran down mid ten times'],
      getLatestGsi: null,
    });
    expect(new Set(service.requests.map((entry) => entry.operation)).size).toBe(13);
    expect(service.requests.every((entry) => entry.orluId === ID)).toBe(true);
  });

  it('answers the update check with no update unless a rule scripts one', async () => {
    const check = `${service.url}/api/v1/updates/linux/x86_64/1.0.6`;
    const plain = await fetch(check);
    expect([plain.status, await plain.text()]).toEqual([204, '']);
    const offered = { version: '9.9.9', url: 'https://downloads.example/orlu', signature: 'c2ln' };
    service.script({ operation: 'checkForUpdate', status: 200, body: offered });
    const scripted = await fetch(check);
    expect([scripted.status, await scripted.json()]).toEqual([200, offered]);
    expect(service.requestsFor('checkForUpdate')).toHaveLength(2);
  });

  it('records each request with its header, query and body', async () => {
    await createApiClient({ baseUrl: service.url, transport: webFetchTransport, orluId: null }).sendHeartbeat({
      dota_account_id: 42,
    });
    await api.getLiveMatchPlayers(MATCH, '76561197960265770');
    expect(service.requests.map(({ operation, orluId, query, body }) => ({ operation, orluId, query, body }))).toEqual([
      { operation: 'sendHeartbeat', orluId: null, query: {}, body: { dota_account_id: 42 } },
      { operation: 'getLiveMatchPlayers', orluId: ID, query: { target_steam_id64: '76561197960265770' }, body: null },
    ]);
    expect(service.requests[0]?.headers['content-type']).toBe('application/json');
  });

  it('answers scripted rules first, in order and as often as asked, also when scripted over HTTP', async () => {
    service.script({ operation: 'createFeedback', status: 429, headers: { 'retry-after': '30' }, times: 2 });
    await fetch(`${service.url}/__fake/script`, {
      method: 'POST',
      body: JSON.stringify({ method: 'GET', path: '/api/v1/gsi/latest', body: { receivedAt: '2024-05-01T12:00:00Z', payload: { a: 1 } } }),
    });
    const failures = await Promise.all([api.createFeedback('a'), api.createFeedback('b')].map((p) => p.catch((e: unknown) => e)));
    expect(failures.map((e) => [e instanceof ApiHttpError && e.status, (e as ApiHttpError).retryAfterSeconds])).toEqual([
      [429, 30],
      [429, 30],
    ]);
    expect((await api.createFeedback('c')).status).toBe('accepted');
    expect(await api.getLatestGsi()).toEqual({ receivedAt: '2024-05-01T12:00:00Z', payload: { a: 1 } });
    expect(await api.getLatestGsi()).toBeNull();
    const recorded = (await (await fetch(`${service.url}/__fake/requests`)).json()) as unknown[];
    expect(recorded).toHaveLength(5);
  });

  it('writes the SteamID64 with all its digits', async () => {
    const response = await fetch(`${service.url}/api/v1/matches/${MATCH}/local-roster/enrich`, {
      method: 'POST',
      body: JSON.stringify({ players: [{ account_id: 4294967295, player_name: null, team: 1, team_slot: 4 }] }),
    });
    expect(await response.text()).toContain('"steam_id64":76561202255233023');
  });
});

describe('fake service over HTTPS', () => {
  function getStatus(url: string, ca?: Buffer): Promise<number> {
    return new Promise((resolve, reject) => {
      get(url, ca ? { ca } : {}, (response) => {
        response.resume();
        resolve(response.statusCode ?? 0);
      }).on('error', reject);
    });
  }

  it('serves with a certificate of its own test CA and removes the CA at close', async () => {
    const service = await startFakeService({ https: true });
    try {
      expect(service.url).toMatch(/^https:\/\/127\.0\.0\.1:\d+$/);
      const caPath = service.caPath ?? '';
      expect(await getStatus(`${service.url}/api/v1/gsi/latest`, readFileSync(caPath))).toBe(404);
      await expect(getStatus(`${service.url}/api/v1/gsi/latest`)).rejects.toThrow();
      await service.close();
      expect(existsSync(caPath)).toBe(false);
    } finally {
      await service.close().catch(() => undefined);
    }
  });
});

describe('fake service with the scripted match', () => {
  const scenario = readMatchScenario();
  let service: FakeService;
  let api: ApiClient;
  beforeAll(async () => {
    service = await startFakeService({ scenario });
    api = createApiClient({ baseUrl: service.url, transport: webFetchTransport, orluId: ID });
  });
  afterAll(() => service.close());

  it('answers every per-match operation with records that pass the client checks', async () => {
    const ids = scenario.players.map((player) => player.account_id);
    const local = scenario.players.map((player) => ({
      account_id: player.account_id,
      player_name: player.name,
      team: player.team,
      team_slot: player.slot,
    }));
    const live = await api.getLiveMatchPlayers(scenario.match_id, '76561198093115429');
    const roster = await api.enrichLocalGsiRoster(scenario.match_id, local);
    const insights = await api.getPlayerInsights(ids, scenario.viewer);
    const friendships = await api.getMatchFriendships(scenario.match_id);
    const own = await api.getOwnIncidents(ID);
    const record = await api.getPlayer(scenario.players[2]!.account_id);
    const suggestions = await api.searchPlayers('лам');
    expect(live.state === 'ready' ? live.data.players.map((player) => player.dota_id) : []).toEqual(ids);
    expect(roster.players.map((player) => [player.player_name, player.status])).toEqual(
      scenario.players.map((player) => [player.name, player.status]),
    );
    expect(insights.players.map((insight) => [insight.dota_id, insight.is_viewer, insight.data_available])).toEqual(
      ids.map((id) => [id, id === scenario.viewer, true]),
    );
    expect(friendships?.relationships).toHaveLength(scenario.friendships.length);
    expect(own.map((incident) => incident.status)).toEqual(['approved', 'pending']);
    expect([record?.status, record?.incidents.length]).toEqual(['Токсик', 3]);
    expect(suggestions.map((suggestion) => suggestion.officialName)).toEqual(['Лампа']);
  });

  it('finds the match players by name in the name search', async () => {
    const cases: [string, string[]][] = [
      ['Kira', ['Kira']],
      ['лам', ['Лампа']],
      ['Nobody here', []],
    ];
    for (const [name, found] of cases) {
      const answer = await api.searchPlayerProfiles(name);
      expect(answer.matches.map((match) => match.current_name), name).toEqual(found);
    }
    const kira = scenario.players.find((player) => player.name === 'Kira');
    expect((await api.searchPlayerProfiles('kira')).matches[0]?.dota_account_id).toBe(kira?.account_id);
  });
});

describe('fake service tunnel', () => {
  // A CONNECT through the tunnel; the proxy's status line.
  function connect(proxyUrl: string, target: string): Promise<{ status: number; socket: Socket }> {
    const proxy = new URL(proxyUrl);
    return new Promise((resolve, reject) => {
      request({ host: proxy.hostname, port: proxy.port, method: 'CONNECT', path: target })
        .on('connect', (response, socket) => resolve({ status: response.statusCode ?? 0, socket }))
        .on('error', reject)
        .end();
    });
  }

  it('takes the service address to the service over TLS with the given CA and refuses other hosts', async () => {
    const caDir = mkdtempSync(join(tmpdir(), 'orlu-fake-ca-'));
    const service = await startFakeService({ https: true, proxy: true, caDir: makeTestCa(caDir) && caDir });
    try {
      const host = configuredServiceHost();
      const refused = await connect(service.proxyUrl ?? '', 'example.com:443');
      refused.socket.destroy();
      expect(refused.status).toBe(403);
      const tunnel = await connect(service.proxyUrl ?? '', `${host}:443`);
      expect(tunnel.status).toBe(200);
      const status = await new Promise<number>((resolve, reject) => {
        const secure = tlsConnect({ socket: tunnel.socket, servername: host, ca: readFileSync(join(caDir, 'ca.pem')) }, () => {
          secure.write(`GET /api/v1/gsi/latest HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`);
        });
        let text = '';
        secure.on('data', (chunk: Buffer) => (text += chunk.toString()));
        secure.on('end', () => resolve(Number(text.split(' ')[1])));
        secure.on('error', reject);
      });
      expect(status).toBe(404);
    } finally {
      await service.close();
      rmSync(caDir, { recursive: true, force: true });
    }
  });
});

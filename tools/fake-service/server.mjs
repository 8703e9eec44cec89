#!/usr/bin/env node
// A local stand-in for the maker's service on 127.0.0.1: the routes the page's service client calls,
// answers scripted by the test (or sensible defaults), and a record of every request with its
// headers. With `https: true` it makes a throw-away test CA with openssl and serves a certificate
// signed by it for 127.0.0.1 and localhost. No dependencies beyond Node.js itself.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const HOST = '127.0.0.1';
const CONTROL_PREFIX = '/__fake/';
// A SteamID64 is this plus the account ID.
export const STEAM_ID64_BASE = 76561197960265728n;

// A JSON integer written with all its digits (a SteamID64 does not fit a double).
class ExactInteger {
  constructor(value) {
    this.text = BigInt(value).toString();
  }
}

export function toJsonText(value) {
  const text = JSON.stringify(value, (_, v) => (v instanceof ExactInteger ? `\u0000${v.text}\u0000` : v));
  return text === undefined ? '' : text.replace(/"\\u0000(-?\d+)\\u0000"/g, '$1');
}

const json = (status, body, headers = {}) => ({ status, headers, body });
const notFound = (code) => json(404, { detail: { code } });
const nowText = () => new Date().toISOString();

function rosterFromLocalPlayers(matchId, players) {
  return {
    match_id: matchId,
    source: 'local_gsi',
    statistics_scope: 'ranked',
    players: (Array.isArray(players) ? players : []).map((player) => ({
      dota_id: player.account_id,
      account_id: player.account_id,
      steam_id64: new ExactInteger(STEAM_ID64_BASE + BigInt(player.account_id)),
      player_name: player.player_name ?? null,
      profile_avatar_url: null,
      hero_id: null,
      team: player.team,
      team_slot: player.team_slot,
      status: 'Без статуса',
      confirmed_incidents: 0,
    })),
  };
}

function plainInsight(dotaId, viewerId) {
  return {
    dota_id: dotaId,
    is_viewer: dotaId === viewerId,
    peer_stats: null,
    rank_tier: null,
    leaderboard_rank: null,
    rank_state: 'unavailable',
    games_7d: 0,
    wins_7d: 0,
    losses_7d: 0,
    winrate_7d: null,
    recent_form: [],
    top_heroes: [],
    data_available: false,
    stats_visibility: 'unavailable',
  };
}

// The service's routes: operation name, method, path pattern and the default answer.
const ROUTES = [
  {
    operation: 'recommendDraft',
    method: 'POST',
    path: /^\/api\/v1\/draft\/recommend$/,
    answer: ({ body }) => {
      const topK = Number.isInteger(body?.top_k) ? Math.min(Math.max(body.top_k, 1), 50) : 10;
      return json(200, {
        model_version: 'fake-1',
        mode: 'fake',
        stage: Array.isArray(body?.known_heroes) && body.known_heroes.length > 0 ? 1 : 0,
        required_position: body?.required_position ?? 1,
        latency_ms: 1,
        recommendations: Array.from({ length: topK }, (_, i) => ({
          rank: i + 1,
          hero_id: i + 1,
          hero_name: null,
          score: Math.round((1 - i / 50) * 100) / 100,
        })),
      });
    },
  },
  {
    operation: 'sendHeartbeat',
    method: 'POST',
    path: /^\/api\/v1\/client\/heartbeat$/,
    answer: () => json(200, { status: 'ok', user_number: 1, device_number: 1, blocked: false }),
  },
  {
    operation: 'createFeedback',
    method: 'POST',
    path: /^\/api\/v1\/client\/feedback$/,
    answer: ({ state }) => json(201, { feedback_id: ++state.feedbackCount, status: 'accepted', created_at: nowText() }),
  },
  { operation: 'searchPlayers', method: 'GET', path: /^\/api\/v1\/players\/search$/, answer: () => json(200, []) },
  {
    operation: 'searchPlayerProfiles',
    method: 'GET',
    path: /^\/players\/search$/,
    answer: ({ query }) => json(200, { query: query.name ?? '', matches: [] }),
  },
  { operation: 'getPlayer', method: 'GET', path: /^\/api\/v1\/players\/[^/]+$/, answer: () => notFound('player_not_found') },
  {
    operation: 'enrichLocalGsiRoster',
    method: 'POST',
    path: /^\/api\/v1\/matches\/(\d+)\/local-roster\/enrich$/,
    answer: ({ match, body }) => json(200, rosterFromLocalPlayers(Number(match[1]), body?.players)),
  },
  {
    operation: 'getLiveMatchPlayers',
    method: 'GET',
    path: /^\/api\/v1\/matches\/(\d+)\/live-players$/,
    answer: () => json(202, { detail: { code: 'roster_not_ready' } }, { 'retry-after': '2' }),
  },
  {
    operation: 'getMatchFriendships',
    method: 'GET',
    path: /^\/api\/v1\/matches\/(\d+)\/friendships$/,
    answer: () => json(200, { relationships: [], accounts: [] }),
  },
  {
    operation: 'getPlayerInsights',
    method: 'POST',
    path: /^\/api\/v1\/player-insights\/batch$/,
    answer: ({ body }) =>
      json(200, {
        players: (Array.isArray(body?.dota_ids) ? body.dota_ids : []).map((id) => plainInsight(id, body.viewer_dota_id)),
      }),
  },
  {
    operation: 'createIncident',
    method: 'POST',
    path: /^\/incidents$/,
    answer: ({ body, state }) => {
      const incident = {
        incident_id: state.incidents.length + 1,
        status: 'pending',
        resolved_player_id: body?.player_id ?? null,
        observed_name: body?.observed_name ?? null,
        match_id: body?.match_id ?? null,
        category: String(body?.category ?? ''),
        description: String(body?.description ?? ''),
        evidence_url: body?.evidence_url ?? null,
        created_at: nowText(),
        moderation_comment: null,
      };
      state.incidents.push({ reporter: body?.reporter_install_id, incident });
      return json(201, { incident_id: incident.incident_id, status: 'pending', resolved_player_id: incident.resolved_player_id });
    },
  },
  {
    operation: 'getOwnIncidents',
    method: 'GET',
    path: /^\/incidents\/mine$/,
    answer: ({ query, state }) =>
      json(
        200,
        state.incidents.filter((entry) => entry.reporter === query.reporter_install_id).map((entry) => entry.incident),
      ),
  },
  { operation: 'getLatestGsi', method: 'GET', path: /^\/api\/v1\/gsi\/latest$/, answer: () => notFound('no_snapshot') },
  // The updater's check (docs/update-endpoint.md): no update unless a rule scripts one.
  {
    operation: 'checkForUpdate',
    method: 'GET',
    path: /^\/api\/v1\/updates\/[^/]+\/[^/]+\/[^/]+$/,
    answer: () => json(204, undefined),
  },
];

// A scripted match (demo-match.json): its ten players with their registry standing, rank, form,
// heroes and friendships, and the user's own earlier complaints. These answers replace the plain
// defaults of the same operations.
export function readMatchScenario(path = new URL('./demo-match.json', import.meta.url)) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

function scenarioPlayer(scenario, dotaId) {
  return scenario.players.find((player) => player.account_id === dotaId) ?? null;
}

function scenarioRosterPlayer(player) {
  return {
    dota_id: player.account_id,
    account_id: player.account_id,
    steam_id64: new ExactInteger(STEAM_ID64_BASE + BigInt(player.account_id)),
    player_name: player.name,
    profile_avatar_url: null,
    hero_id: player.hero_id,
    team: player.team,
    team_slot: player.slot,
    status: player.status,
    confirmed_incidents: player.incidents,
  };
}

function scenarioInsight(scenario, dotaId, viewerId) {
  const player = scenarioPlayer(scenario, dotaId);
  if (!player) return plainInsight(dotaId, viewerId);
  const results = [...player.form];
  const wins = results.filter((result) => result === 'W').length;
  const games = results.length;
  const winrate = games > 0 ? Math.round((wins / games) * 1000) / 10 : null;
  const isViewer = dotaId === scenario.viewer;
  return {
    dota_id: dotaId,
    is_viewer: isViewer,
    peer_stats: isViewer
      ? null
      : { with_games: 3, with_wins: 2, with_losses: 1, against_games: 2, against_wins: 1, against_losses: 1, data_available: true },
    rank_tier: player.rank_tier,
    leaderboard_rank: null,
    rank_state: 'calibrated',
    games_7d: games,
    wins_7d: wins,
    losses_7d: games - wins,
    winrate_7d: winrate,
    recent_form: results.slice(0, 5),
    top_heroes: [
      { hero_id: player.hero_id, games: 40, wins: 24, winrate: 60, pick_stage: 'early', pick_stage_percent: 55 },
      { hero_id: ((player.hero_id + 10) % 120) + 1, games: 21, wins: 10, winrate: 47.6, pick_stage: 'mid', pick_stage_percent: 30 },
    ],
    form: { window_days: 14, max_matches: 0, games, wins, losses: games - wins, winrate, recent_results: results },
    recent_heroes: [{ hero_id: player.hero_id, games: 3, wins: 2, losses: 1, winrate: 66.7 }],
    history_available: true,
    data_available: true,
    stats_visibility: 'public',
  };
}

function scenarioRegistryRecord(player) {
  const incidents = Array.from({ length: player.incidents }, (_, i) => ({
    type: player.status,
    matchId: 7938000000 + i,
    date: `2026-12-0${(i % 9) + 1}`,
  }));
  return {
    id: String(player.account_id),
    officialName: player.name,
    professionalName: player.name,
    status: player.status,
    reportsThisWeek: Math.min(player.incidents, 1),
    reports30Days: player.incidents,
    reportsTotal: player.incidents,
    violationBreakdown: player.incidents > 0 ? [{ type: player.status, count: player.incidents }] : [],
    manuallyModerated: false,
    lastConfirmedIncident: incidents.at(-1) ?? null,
    incidents,
  };
}

const SCENARIO_ANSWERS = {
  enrichLocalGsiRoster: ({ scenario, match, body }) => {
    const asked = Array.isArray(body?.players) ? body.players : [];
    const players = asked.map((entry) => {
      const known = scenarioPlayer(scenario, entry.account_id);
      return known ? scenarioRosterPlayer(known) : rosterFromLocalPlayers(0, [entry]).players[0];
    });
    return json(200, { match_id: Number(match[1]), source: 'local_gsi', statistics_scope: 'ranked', players });
  },
  getLiveMatchPlayers: ({ scenario, match }) =>
    Number(match[1]) === scenario.match_id
      ? json(200, {
          match_id: scenario.match_id,
          source: 'dota_gc_sourcetv',
          statistics_scope: 'ranked',
          players: scenario.players.map(scenarioRosterPlayer),
        })
      : json(202, { detail: { code: 'roster_not_ready' } }, { 'retry-after': '2' }),
  getMatchFriendships: ({ scenario }) =>
    json(200, {
      relationships: scenario.friendships.map(([a, b]) => ({ account_id_a: a, account_id_b: b })),
      accounts: scenario.players.map((player) => ({ account_id: player.account_id, friend_list_state: 'public' })),
    }),
  getPlayerInsights: ({ scenario, body }) =>
    json(200, {
      players: (Array.isArray(body?.dota_ids) ? body.dota_ids : []).map((id) =>
        scenarioInsight(scenario, id, body.viewer_dota_id ?? scenario.viewer),
      ),
    }),
  getPlayer: ({ scenario, path }) => {
    const player = scenarioPlayer(scenario, Number(path.split('/').at(-1)));
    return player ? json(200, scenarioRegistryRecord(player)) : notFound('player_not_found');
  },
  searchPlayers: ({ scenario, query }) => {
    const text = String(query.q ?? query.query ?? '').toLowerCase();
    const found = scenario.players.filter((player) => text !== '' && player.name.toLowerCase().includes(text));
    return json(200, found.map((player) => ({ id: String(player.account_id), officialName: player.name, professionalName: player.name, status: player.status })));
  },
  searchPlayerProfiles: ({ scenario, query }) => {
    const text = String(query.name ?? '');
    const wanted = text.toLowerCase();
    const found = scenario.players.filter((player) => wanted !== '' && player.name.toLowerCase().includes(wanted));
    return json(200, {
      query: text,
      matches: found.map((player) => ({
        player_id: player.account_id,
        dota_account_id: player.account_id,
        current_name: player.name,
        matched_name: player.name,
        match_type: 'official_name',
        confirmed_incidents: player.incidents,
        status: player.status,
      })),
    });
  },
  getOwnIncidents: ({ scenario, query, state }) =>
    json(200, [
      ...scenario.own_complaints,
      ...state.incidents.filter((entry) => entry.reporter === query.reporter_install_id).map((entry) => entry.incident),
    ]),
};

const CORS_HEADERS = {
  'access-control-allow-origin': '*',
  'access-control-allow-methods': 'GET, POST, OPTIONS',
  'access-control-allow-headers': 'content-type, x-orlu-id',
  'access-control-expose-headers': 'retry-after',
};

const runOpenssl = (...args) => execFileSync('openssl', args, { stdio: ['ignore', 'ignore', 'pipe'] });
const EC_KEY = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];

// Makes a throw-away test CA in `dir`: ca.pem (to trust) and ca.key (to sign with).
export function makeTestCa(dir) {
  mkdirSync(dir, { recursive: true });
  runOpenssl('req', '-x509', ...EC_KEY, '-keyout', join(dir, 'ca.key'), '-out', join(dir, 'ca.pem'), '-days', '30',
    '-subj', '/CN=orlu fake service test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
  return join(dir, 'ca.pem');
}

// The service host named in config/app.json, which the program reaches through this service as
// its HTTPS proxy.
export function configuredServiceHost() {
  const config = JSON.parse(readFileSync(new URL('../../config/app.json', import.meta.url), 'utf8'));
  return new URL(config.service_base_url).hostname;
}

// A server certificate for 127.0.0.1, localhost and the service host, signed by the CA in `caDir`
// (a new one in a temporary folder when none is given).
function makeTestCertificates(caDir) {
  const dir = mkdtempSync(join(tmpdir(), 'orlu-fake-service-'));
  const file = (name) => join(dir, name);
  const ca = caDir ?? dir;
  if (!caDir) makeTestCa(dir);
  runOpenssl('req', ...EC_KEY, '-keyout', file('server.key'), '-out', file('server.csr'), '-subj', '/CN=127.0.0.1');
  writeFileSync(
    file('server.ext'),
    `subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:${configuredServiceHost()}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n`,
  );
  runOpenssl('x509', '-req', '-in', file('server.csr'), '-CA', join(ca, 'ca.pem'), '-CAkey', join(ca, 'ca.key'),
    '-CAcreateserial', '-CAserial', file('ca.srl'), '-out', file('server.pem'), '-days', '2', '-extfile', file('server.ext'));
  return {
    dir,
    caPath: join(ca, 'ca.pem'),
    key: readFileSync(file('server.key')),
    cert: readFileSync(file('server.pem')),
  };
}

function readRequestBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

function parseJson(text) {
  if (text === '') return null;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function ruleMatches(rule, operation, method, path) {
  if (rule.operation !== undefined && rule.operation !== operation) return false;
  if (rule.method !== undefined && rule.method.toUpperCase() !== method) return false;
  if (rule.path !== undefined && rule.path !== path) return false;
  return true;
}

/**
 * Starts the fake service. Options: port (0 picks a free one), https (make a test CA and serve TLS),
 * script (rules to load at start).
 */
export async function startFakeService(options = {}) {
  const tls = options.https ? makeTestCertificates(options.caDir) : null;
  const requests = [];
  let rules = [];
  let state = { feedbackCount: 0, incidents: [] };

  const service = {
    url: '',
    caPath: tls?.caPath ?? null,
    requests,
    script(...added) {
      for (const rule of added.flat()) rules.push({ times: 1, ...rule });
    },
    reset() {
      requests.length = 0;
      rules = [];
      state = { feedbackCount: 0, incidents: [] };
    },
    requestsFor(operation) {
      return requests.filter((entry) => entry.operation === operation);
    },
    close: () => undefined,
  };

  function takeRule(operation, method, path) {
    const index = rules.findIndex((rule) => ruleMatches(rule, operation, method, path));
    if (index < 0) return null;
    const rule = rules[index];
    if (!rule.repeat) {
      rule.times -= 1;
      if (rule.times <= 0) rules.splice(index, 1);
    }
    return rule;
  }

  function send(response, status, headers, bodyText) {
    response.writeHead(status, { ...CORS_HEADERS, 'content-type': 'application/json; charset=utf-8', ...headers });
    response.end(bodyText);
  }

  function control(path, method, body, response) {
    if (path === `${CONTROL_PREFIX}requests` && method === 'GET') return send(response, 200, {}, toJsonText(requests));
    if (path === `${CONTROL_PREFIX}script` && method === 'POST' && body !== undefined && body !== null) {
      service.script(body);
      return send(response, 204, {}, '');
    }
    if (path === `${CONTROL_PREFIX}reset` && method === 'POST') {
      service.reset();
      return send(response, 204, {}, '');
    }
    return send(response, 404, {}, toJsonText({ detail: { code: 'unknown_control' } }));
  }

  async function handle(request, response) {
    const url = new URL(request.url ?? '/', 'http://fake.invalid');
    const method = (request.method ?? 'GET').toUpperCase();
    const bodyText = await readRequestBody(request);
    const body = parseJson(bodyText);
    if (method === 'OPTIONS') return send(response, 204, {}, '');
    if (url.pathname.startsWith(CONTROL_PREFIX)) return control(url.pathname, method, body, response);

    const query = Object.fromEntries(url.searchParams);
    const route = ROUTES.find((candidate) => candidate.method === method && candidate.path.test(url.pathname));
    const operation = route?.operation ?? null;
    requests.push({
      operation,
      method,
      path: url.pathname,
      query,
      headers: { ...request.headers },
      orluId: request.headers['x-orlu-id'] ?? null,
      body: body === undefined ? null : body,
      bodyText,
      at: Date.now(),
    });

    const rule = takeRule(operation, method, url.pathname);
    if (rule?.hang) return undefined; // Never answered; the client's time-out or cancellation ends it.
    if (rule?.delayMs) await new Promise((resolve) => setTimeout(resolve, rule.delayMs));
    if (rule) {
      const text = rule.rawBody ?? (rule.body === undefined ? '' : toJsonText(rule.body));
      return send(response, rule.status ?? 200, rule.headers ?? {}, text);
    }
    if (!route) return send(response, 404, {}, toJsonText({ detail: { code: 'not_found' } }));
    const match = route.path.exec(url.pathname);
    const scenarioAnswer = options.scenario ? SCENARIO_ANSWERS[route.operation] : undefined;
    const answer = (scenarioAnswer ?? route.answer)({ match, body, query, state, scenario: options.scenario, path: url.pathname });
    return send(response, answer.status, answer.headers, toJsonText(answer.body));
  }

  const listener = (request, response) => {
    handle(request, response).catch((error) => {
      if (!response.headersSent) send(response, 500, {}, toJsonText({ detail: { code: 'fake_service_error', message: String(error) } }));
    });
  };
  const server = tls ? https.createServer({ key: tls.key, cert: tls.cert }, listener) : http.createServer(listener);
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, HOST, resolve);
  });
  const { port } = server.address();
  service.url = `${tls ? 'https' : 'http'}://${HOST}:${port}`;
  if (options.script) service.script(options.script);
  const proxy = tls && options.proxy ? await startTunnel(server, configuredServiceHost()) : null;
  service.proxyUrl = proxy?.url ?? null;
  service.close = () =>
    new Promise((resolve) => {
      for (const socket of sockets) socket.destroy();
      proxy?.close();
      server.close(() => {
        if (tls) rmSync(tls.dir, { recursive: true, force: true });
        resolve();
      });
    });
  return service;
}

// An HTTP proxy on 127.0.0.1 that takes CONNECT to the service host (port 443) and hands the
// tunnel to the HTTPS server, so a client built for the real service address reaches this one
// (libcurl follows the standard https_proxy variable). Any other destination is refused.
async function startTunnel(httpsServer, serviceHost) {
  const tunnel = http.createServer((_, response) => {
    response.writeHead(405);
    response.end();
  });
  const sockets = new Set();
  tunnel.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  tunnel.on('connect', (request, socket, head) => {
    if (request.url !== `${serviceHost}:443`) {
      socket.end('HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    socket.write('HTTP/1.1 200 Connection Established\r\n\r\n');
    if (head.length > 0) socket.unshift(head);
    httpsServer.emit('connection', socket);
  });
  await new Promise((resolve, reject) => {
    tunnel.once('error', reject);
    tunnel.listen(0, HOST, resolve);
  });
  return {
    url: `http://${HOST}:${tunnel.address().port}`,
    close: () => {
      for (const socket of sockets) socket.destroy();
      tunnel.close();
    },
  };
}

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 1) {
    const argument = argv[i];
    if (argument === '--https') options.https = true;
    else if (argument === '--port') options.port = Number(argv[++i]);
    else if (argument === '--script') options.script = JSON.parse(readFileSync(argv[++i], 'utf8'));
    else if (argument === '--ca-dir') options.caDir = argv[++i];
    else if (argument === '--proxy') options.proxy = true;
    else if (argument === '--match') options.scenario = readMatchScenario();
    else if (argument === '--make-ca') options.makeCa = argv[++i];
    else throw new Error(`unknown argument ${argument}`);
  }
  return options;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const options = parseArguments(process.argv.slice(2));
  if (options.makeCa) {
    process.stdout.write(`${makeTestCa(options.makeCa)}\n`);
    process.exit(0);
  }
  const service = await startFakeService(options);
  const line = { url: service.url, ca: service.caPath, ...(service.proxyUrl ? { proxy: service.proxyUrl } : {}) };
  process.stdout.write(`${JSON.stringify(line)}\n`);
  const stop = () => service.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

#!/usr/bin/env node
// A local stand-in for the maker's service on 127.0.0.1: the routes the page's service client calls,
// answers scripted by the test (or sensible defaults), and a record of every request with its
// headers. With `https: true` it makes a throw-away test CA with openssl and serves a certificate
// signed by it for 127.0.0.1 and localhost. No dependencies beyond Node.js itself.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const HOST = '127.0.0.1';
const CONTROL_PREFIX = '/__fake/';
const STEAM_ID64_BASE = 76561197960265728n;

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
];

const CORS_HEADERS = {
  'access-control-allow-origin': '*',
  'access-control-allow-methods': 'GET, POST, OPTIONS',
  'access-control-allow-headers': 'content-type, x-orlu-id',
  'access-control-expose-headers': 'retry-after',
};

function makeTestCertificates() {
  const dir = mkdtempSync(join(tmpdir(), 'orlu-fake-service-'));
  const file = (name) => join(dir, name);
  const run = (...args) => execFileSync('openssl', args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  run('req', '-x509', ...ec, '-keyout', file('ca.key'), '-out', file('ca.pem'), '-days', '2',
    '-subj', '/CN=orlu fake service test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
  run('req', ...ec, '-keyout', file('server.key'), '-out', file('server.csr'), '-subj', '/CN=127.0.0.1');
  writeFileSync(
    file('server.ext'),
    'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n',
  );
  run('x509', '-req', '-in', file('server.csr'), '-CA', file('ca.pem'), '-CAkey', file('ca.key'),
    '-CAcreateserial', '-out', file('server.pem'), '-days', '2', '-extfile', file('server.ext'));
  return {
    dir,
    caPath: file('ca.pem'),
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
  const tls = options.https ? makeTestCertificates() : null;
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
    const answer = route.answer({ match, body, query, state });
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
  service.close = () =>
    new Promise((resolve) => {
      for (const socket of sockets) socket.destroy();
      server.close(() => {
        if (tls) rmSync(tls.dir, { recursive: true, force: true });
        resolve();
      });
    });
  return service;
}

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 1) {
    const argument = argv[i];
    if (argument === '--https') options.https = true;
    else if (argument === '--port') options.port = Number(argv[++i]);
    else if (argument === '--script') options.script = JSON.parse(readFileSync(argv[++i], 'utf8'));
    else throw new Error(`unknown argument ${argument}`);
  }
  return options;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const service = await startFakeService(parseArguments(process.argv.slice(2)));
  process.stdout.write(`${JSON.stringify({ url: service.url, ca: service.caPath })}\n`);
  const stop = () => service.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

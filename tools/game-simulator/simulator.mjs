#!/usr/bin/env node
// A stand-in for the game on a machine without it: a fake Steam tree under --home, the game's
// process and window (tools/game-simulator's dota2, copied into the tree so that its image path
// names the installation), a console.log that grows as the game writes it, and game-state posts
// to 127.0.0.1:<--gsi-port>/gsi/ at the game's rate of ten a second, replaying one scripted match
// (tools/fake-service/demo-match.json): draft, game in progress, end.
//
//   node simulator.mjs --home DIR --window PATH --gsi-port PORT [--fast] [--hold]
//
// --fast shortens the draft and the game to seconds; --hold keeps the game in progress until a
// line "end" arrives on the standard input. "quit" on the standard input, SIGINT or SIGTERM end
// the game window and the simulator. Each phase is announced on the standard output as
// "SIMULATOR phase=NAME".
import { spawn } from 'node:child_process';
import { appendFileSync, chmodSync, copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { pathToFileURL } from 'node:url';
import { STEAM_ID64_BASE, readMatchScenario } from '../fake-service/server.mjs';

const POST_INTERVAL_MS = 100;
// The game's launch options: its console log, and a window as large as a player's windowed game,
// so the overlay over it has the room it has over the real one.
const LAUNCH_OPTIONS = ['-condebug', '-w', '1600', '-h', '900'];

// How long each phase lasts, in posts (ten a second).
const PACE = {
  real: { menu: 30, draft: 300, game: 6000, postGame: 50, afterEnd: 50 },
  fast: { menu: 5, draft: 10, game: 50, postGame: 10, afterEnd: 10 },
};

// The fake Steam installation: registry.vdf naming the Steam folder, its library list, the
// game's folders and its executable. Returns the paths the simulator writes to.
export function makeSteamTree(home, windowProgram) {
  const steam = join(home, '.local', 'share', 'Steam');
  const game = join(steam, 'steamapps', 'common', 'dota 2 beta', 'game');
  const bin = join(game, 'bin', 'linuxsteamrt64');
  for (const folder of [join(home, '.steam'), bin, join(game, 'dota', 'cfg', 'gamestate_integration')]) {
    mkdirSync(folder, { recursive: true });
  }
  writeFileSync(
    join(home, '.steam', 'registry.vdf'),
    `"Registry"\n{\n\t"HKCU"\n\t{\n\t\t"Software"\n\t\t{\n\t\t\t"Valve"\n\t\t\t{\n\t\t\t\t"Steam"\n\t\t\t\t{\n` +
      `\t\t\t\t\t"SteamPath"\t\t"${steam}"\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n`,
  );
  writeFileSync(
    join(steam, 'steamapps', 'libraryfolders.vdf'),
    `"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"${steam}"\n\t\t"apps"\n\t\t{\n\t\t\t"570"\t\t"0"\n\t\t}\n\t}\n}\n`,
  );
  const executable = join(bin, 'dota2');
  copyFileSync(windowProgram, executable);
  chmodSync(executable, 0o755);
  return { executable, consoleLog: join(game, 'dota', 'console.log') };
}

const two = (value) => String(value).padStart(2, '0');
// The game's time stamp "MM/DD HH:MM:SS" in local time.
function stamp(date) {
  return `${two(date.getMonth() + 1)}/${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

// The lines the console command "status" prints for the scripted match.
export function statusBlock(scenario, gameState) {
  const lines = [
    `Lobby MatchID: ${scenario.match_id}`,
    'GameMode: DOTA_GAMEMODE_ALL_DRAFT',
    `GameState: ${gameState}`,
    '---------players--------',
    '  id     time ping loss      state   rate name',
  ];
  scenario.players.forEach((player, index) => {
    lines.push(`${String(index + 2).padStart(3)} 00:${two(10 + index)}:31 ${String(30 + index * 3).padStart(4)}    0     active 786432 '${player.name}'`);
  });
  lines.push('#end');
  return lines;
}

// One game-state post of the scripted match, as the game sends it to a spectating user: the
// map, the user's own player and all ten players by team.
export function gameStatePayload(scenario, gameState, tick, activity = 'playing') {
  const teams = { team2: {}, team3: {} };
  for (const player of scenario.players) {
    const slot = player.team === 0 ? player.slot : player.slot + 5;
    teams[player.team === 0 ? 'team2' : 'team3'][`player${slot}`] = {
      steamid: (STEAM_ID64_BASE + BigInt(player.account_id)).toString(),
      accountid: String(player.account_id),
      name: player.name,
      team_name: player.team === 0 ? 'radiant' : 'dire',
      player_slot: player.team === 0 ? player.slot : player.slot + 128,
    };
  }
  const viewer = scenario.players.find((player) => player.account_id === scenario.viewer);
  const timestamp = 1765900000 + Math.floor(tick / 10);
  if (activity === 'menu') {
    return { provider: { name: 'Dota 2', appid: 570, version: 47, timestamp }, player: { activity: 'menu' } };
  }
  return {
    provider: { name: 'Dota 2', appid: 570, version: 47, timestamp },
    map: {
      name: 'start',
      matchid: String(scenario.match_id),
      game_time: Math.floor(tick / 10),
      clock_time: Math.floor(tick / 10) - 90,
      daytime: true,
      game_state: gameState,
      paused: false,
      win_team: gameState.includes('POST_GAME') ? 'radiant' : 'none',
    },
    player: {
      steamid: (STEAM_ID64_BASE + BigInt(viewer.account_id)).toString(),
      accountid: String(viewer.account_id),
      name: viewer.name,
      activity,
      team_name: 'radiant',
      player_slot: viewer.slot,
      ...teams,
    },
    hero: { id: viewer.hero_id, name: `npc_dota_hero_${viewer.hero}` },
  };
}

// One connection per post, as the game does: the receiver closes each one after its answer.
function post(port, payload) {
  const body = JSON.stringify(payload);
  return new Promise((resolve) => {
    const request = http.request(
      { host: '127.0.0.1', port, path: '/gsi/', method: 'POST', agent: false, headers: { 'content-type': 'application/json', 'content-length': Buffer.byteLength(body) } },
      (response) => {
        response.resume();
        response.on('end', () => resolve(response.statusCode));
      },
    );
    // The receiver may not listen yet or any more: the game keeps posting regardless.
    request.on('error', () => resolve(null));
    request.end(body);
  });
}

function parseArguments(argv) {
  const options = { fast: false, hold: false };
  for (let i = 0; i < argv.length; i += 1) {
    const argument = argv[i];
    if (argument === '--home') options.home = argv[++i];
    else if (argument === '--window') options.window = argv[++i];
    else if (argument === '--gsi-port') options.port = Number(argv[++i]);
    else if (argument === '--fast') options.fast = true;
    else if (argument === '--hold') options.hold = true;
    else throw new Error(`unknown argument ${argument}`);
  }
  if (!options.home || !options.window || !Number.isInteger(options.port) || options.port <= 0) {
    throw new Error('usage: simulator.mjs --home DIR --window PATH --gsi-port PORT [--fast] [--hold]');
  }
  return options;
}

async function run(options) {
  const scenario = readMatchScenario();
  const pace = options.fast ? PACE.fast : PACE.real;
  const { executable, consoleLog } = makeSteamTree(options.home, options.window);
  // The game starts its console log afresh, as "-condebug" does.
  writeFileSync(consoleLog, '');
  const log = (...lines) => {
    const now = stamp(new Date());
    appendFileSync(consoleLog, lines.map((line) => `${now} ${line}\n`).join(''));
  };
  const game = spawn(executable, LAUNCH_OPTIONS, { stdio: 'ignore' });
  let stopping = false;
  // Ends the game window, then the simulator.
  const stop = () => {
    stopping = true;
    if (game.exitCode !== null || game.signalCode !== null) process.exit(0);
    game.once('exit', () => process.exit(0));
    game.kill('SIGTERM');
  };
  game.on('exit', (code) => {
    if (!stopping) process.stderr.write(`game simulator: the game window ended (${code ?? 'signal'})\n`);
    stopping = true;
  });
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  let endAsked = false;
  createInterface({ input: process.stdin }).on('line', (line) => {
    if (line.trim() === 'end') endAsked = true;
    if (line.trim() === 'quit') stop();
  });
  const announce = (phase) => process.stdout.write(`SIMULATOR phase=${phase} match_id=${scenario.match_id}\n`);

  log('[Client] Dota 2 build 6543, steam client started', '[Client] Initializing script VMs', '[Console] Connected to Steam');
  let tick = 0;
  const sleep = () => new Promise((resolve) => setTimeout(resolve, POST_INTERVAL_MS));
  // Posts one state per tick while `until` says so (or for `ticks` posts).
  const play = async (payloadOf, ticks, keepGoing = () => false) => {
    for (let i = 0; !stopping && (i < ticks || keepGoing()); i += 1, tick += 1) {
      await post(options.port, payloadOf());
      if (tick % 10 === 0) log(`[Client] CL: frame ${tick}`);
      await sleep();
    }
  };

  announce('menu');
  await play(() => gameStatePayload(scenario, '', tick, 'menu'), pace.menu);

  announce('draft');
  log(
    `[Client] Lobby created, connecting to MatchID ${scenario.match_id} Player AccountID ${scenario.viewer}`,
    '[Client] DOTA_GAMERULES_STATE_WAIT_FOR_PLAYERS_TO_LOAD',
    '[Client] DOTA_GAMERULES_STATE_HERO_SELECTION',
  );
  await play(() => gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_HERO_SELECTION', tick), pace.draft);

  announce('in_progress');
  log('[Client] DOTA_GAMERULES_STATE_PRE_GAME', '[Client] DOTA_GAMERULES_STATE_GAME_IN_PROGRESS', '] status');
  log(...statusBlock(scenario, 'DOTA_GAMERULES_STATE_GAME_IN_PROGRESS'));
  await play(() => gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_GAME_IN_PROGRESS', tick), options.hold ? 0 : pace.game, () => options.hold && !endAsked);

  announce('post_game');
  log('[Client] DOTA_GAMERULES_STATE_POST_GAME');
  await play(() => gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_POST_GAME', tick), pace.postGame);
  log('[Client] disconnect game end');

  announce('ended');
  await play(() => gameStatePayload(scenario, '', tick, 'menu'), pace.afterEnd, () => options.hold);
  announce('stopped');
  stop();
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  run(parseArguments(process.argv.slice(2))).catch((failure) => {
    process.stderr.write(`game simulator: ${failure.message}\n`);
    process.exit(1);
  });
}

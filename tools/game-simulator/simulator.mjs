#!/usr/bin/env node
// A stand-in for the game on a machine without it: a fake Steam tree under --home, the game's
// process and window (tools/game-simulator's dota2, copied into the tree so that its image path
// names the installation), a console.log that grows as the game writes it, and game-state posts
// to 127.0.0.1:<--gsi-port>/gsi/ in the shapes the real client posts, replaying one scripted
// match (tools/fake-service/demo-match.json) as its player: menu, draft, game in progress, post
// game, menu; then, from the menu, the user watches another match (watched-match.json) as a
// spectator during its hero selection. While the state changes (the draft, the game, the watched
// match) the game posts ten times a second; while it stands still (out of a match, the post
// game) it posts the body once and then repeats the same body every 30 s, as its heartbeat does.
// Out of a match the real client posts a player block without any field and no map:
// {"provider":{...},"player":{}}; the console names the next match 2 s after such a post (a
// watched match is then loaded for some seconds before the game posts about it). A
// player's posts carry the player's own block (team_slot and player_slot 0 for the first
// Radiant player); a spectator's carry no own player but all ten players by team, with team_slot
// 0 to 4 and player_slot numbers that are no slots (11, 2, 4, 16, 1), as captures of the game
// show.
//
//   node simulator.mjs --home DIR --window PATH --gsi-port PORT [--fast] [--hold]
//
// --fast shortens the phases to seconds. --hold keeps the game in progress until a line on the
// standard input moves it on: "leave" (the player leaves the match: out-of-match posts, and
// nothing about it in the console log), "rejoin" (back into the same match), "end" (the match
// ends: the post game, held until "leave" moves to the menu, held in turn until "spectate" goes
// to watch the other match, held until the end). "quit" on the standard input, SIGINT or
// SIGTERM end the game window and the simulator. Each phase is announced on the standard output
// as "SIMULATOR phase=NAME match_id=ID".
import { spawn } from 'node:child_process';
import { appendFileSync, chmodSync, copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { pathToFileURL } from 'node:url';
import { STEAM_ID64_BASE, readMatchScenario } from '../fake-service/server.mjs';

const POST_INTERVAL_MS = 100;
const HEARTBEAT_MS = 30_000;
// From the menu post to the console line that names the next match, as the game's own timing.
const MENU_BEFORE_LINE_MS = 2_000;
// The game's launch options: its console log, and a window as large as a player's windowed game,
// so the overlay over it has the room it has over the real one.
const LAUNCH_OPTIONS = ['-condebug', '-w', '1600', '-h', '900'];

// How long each phase lasts, in milliseconds.
const PACE = {
  real: { draft: 30_000, game: 600_000, postGame: 5_000, afterEnd: 5_000, watchLoad: 5_000, watch: 60_000 },
  fast: { draft: 1_000, game: 5_000, postGame: 1_000, afterEnd: 1_000, watchLoad: 3_000, watch: 5_000 },
};

// The match the user watches from the menu: its ID and ten players with their slots and the
// player_slot numbers the game posts for them.
export function readWatchedMatch(path = new URL('./watched-match.json', import.meta.url)) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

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

const provider = (tick) => ({ name: 'Dota 2', appid: 570, version: 47, timestamp: 1765900000 + Math.floor(tick / 10) });

// What the game posts out of a match (the main menu, after leaving or finishing a game).
export function outOfMatchPayload(tick) {
  return { provider: provider(tick), player: {} };
}

const steamIdOf = (player) => (STEAM_ID64_BASE + BigInt(player.account_id)).toString();
const teamName = (player) => (player.team === 0 ? 'radiant' : 'dire');

function mapBlock(matchId, gameState, tick) {
  return {
    name: 'start',
    matchid: String(matchId),
    game_time: Math.floor(tick / 10),
    clock_time: Math.floor(tick / 10) - 90,
    daytime: true,
    game_state: gameState,
    paused: false,
    win_team: gameState.includes('POST_GAME') ? 'radiant' : 'none',
  };
}

// One game-state post of the scripted match as the game sends it to its player: the map, the
// player's own block and hero, and no other player.
export function gameStatePayload(scenario, gameState, tick) {
  const viewer = scenario.players.find((player) => player.account_id === scenario.viewer);
  return {
    provider: provider(tick),
    map: mapBlock(scenario.match_id, gameState, tick),
    player: {
      steamid: steamIdOf(viewer),
      accountid: String(viewer.account_id),
      name: viewer.name,
      activity: 'playing',
      team_name: teamName(viewer),
      team_slot: viewer.slot,
      player_slot: viewer.team === 0 ? viewer.slot : viewer.slot + 128,
    },
    hero: { id: viewer.hero_id, name: `npc_dota_hero_${viewer.hero}` },
  };
}

// One game-state post of a watched match as the game sends it to a spectator: the map and all ten
// players by team (player0..player4 radiant, player5..player9 dire), no own player.
export function spectatorPayload(match, gameState, tick) {
  const teams = { team2: {}, team3: {} };
  for (const player of match.players) {
    teams[player.team === 0 ? 'team2' : 'team3'][`player${player.team * 5 + player.slot}`] = {
      steamid: steamIdOf(player),
      accountid: String(player.account_id),
      name: player.name,
      team_name: teamName(player),
      team_slot: player.slot,
      player_slot: player.player_slot,
    };
  }
  return { provider: provider(tick), map: mapBlock(match.match_id, gameState, tick), player: teams };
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
  // Lines of the standard input that move a held game on, taken in order by the phases.
  const moves = [];
  let moved = () => undefined;
  createInterface({ input: process.stdin }).on('line', (line) => {
    const word = line.trim();
    if (word === 'quit') stop();
    else if (['leave', 'rejoin', 'end', 'spectate'].includes(word)) {
      moves.push(word);
      moved();
    }
  });
  // The first waiting move among `accepted`; other moves are dropped.
  const takeMove = (accepted) => {
    while (moves.length > 0) {
      const word = moves.shift();
      if (accepted.includes(word)) return word;
    }
    return undefined;
  };
  const announce = (phase, matchId = scenario.match_id) => process.stdout.write(`SIMULATOR phase=${phase} match_id=${matchId}\n`);

  log('[Client] Dota 2 build 6543, steam client started', '[Client] Initializing script VMs', '[Console] Connected to Steam');
  let tick = 0;
  // The game's time moves on by ticks of a tenth of a second; a move on the standard input cuts
  // the wait short.
  const nextTick = () =>
    new Promise((resolve) => {
      const timer = setTimeout(resolve, POST_INTERVAL_MS);
      moved = () => {
        clearTimeout(timer);
        resolve();
      };
    });
  // Plays one phase for `durationMs`, or, when `heldUntil` lists moves, until one of them comes
  // (and returns it). While the state changes each tick posts a new body; while it stands still the
  // phase's one body is posted at its start and repeated every heartbeat.
  const play = async (payloadOf, { changing, durationMs, heldUntil }) => {
    const start = Date.now();
    const stillBody = changing ? null : payloadOf();
    let lastPost = -Infinity;
    while (!stopping) {
      if (heldUntil) {
        const move = takeMove(heldUntil);
        if (move) return move;
      } else if (Date.now() - start >= durationMs) {
        return undefined;
      }
      if (changing || Date.now() - lastPost >= HEARTBEAT_MS) {
        lastPost = Date.now();
        await post(options.port, stillBody ?? payloadOf());
      }
      if (tick % 10 === 0) log(`[Client] CL: frame ${tick}`);
      tick += 1;
      await nextTick();
    }
    return undefined;
  };
  // With --hold a phase waits for these moves; otherwise it lasts its time.
  const held = (accepted) => (options.hold ? accepted : undefined);
  const outOfMatch = () => outOfMatchPayload(tick);
  const inProgress = () => gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_GAME_IN_PROGRESS', tick);

  // The menu posts its body; the console names the next match 2 s later.
  const fromTheMenu = () => play(outOfMatch, { changing: false, durationMs: MENU_BEFORE_LINE_MS });

  announce('menu');
  await fromTheMenu();

  announce('draft');
  log(
    `[Client] Lobby created, connecting to MatchID ${scenario.match_id} Player AccountID ${scenario.viewer}`,
    '[Client] DOTA_GAMERULES_STATE_WAIT_FOR_PLAYERS_TO_LOAD',
    '[Client] DOTA_GAMERULES_STATE_HERO_SELECTION',
  );
  await play(() => gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_HERO_SELECTION', tick), { changing: true, durationMs: pace.draft });

  announce('in_progress');
  log('[Client] DOTA_GAMERULES_STATE_PRE_GAME', '[Client] DOTA_GAMERULES_STATE_GAME_IN_PROGRESS', '] status');
  log(...statusBlock(scenario, 'DOTA_GAMERULES_STATE_GAME_IN_PROGRESS'));
  let move = await play(inProgress, { changing: true, durationMs: pace.game, heldUntil: held(['leave', 'end']) });
  // Leaving writes nothing about the match to the console log: only the game state tells.
  while (move === 'leave') {
    announce('left');
    await play(outOfMatch, { changing: false, heldUntil: ['rejoin'] });
    announce('in_progress');
    move = await play(inProgress, { changing: true, heldUntil: ['leave', 'end'] });
  }

  announce('post_game');
  log('[Client] DOTA_GAMERULES_STATE_POST_GAME');
  await play(() => gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_POST_GAME', tick), { changing: false, durationMs: pace.postGame, heldUntil: held(['leave']) });
  log('[Client] disconnect game end');

  announce('ended');
  await play(outOfMatch, { changing: false, durationMs: pace.afterEnd, heldUntil: held(['spectate']) });

  // The user watches a live match from the menu: the console names it, the game loads it without
  // posting (the menu post stays the latest), then posts as to a spectator.
  const watched = readWatchedMatch();
  await fromTheMenu();
  announce('watching', watched.match_id);
  log(`[Client] Watch game: connecting to live match, spectate_match_id=${watched.match_id}`);
  const loaded = Date.now() + pace.watchLoad;
  while (!stopping && Date.now() < loaded) await nextTick();
  log('[Client] DOTA_GAMERULES_STATE_HERO_SELECTION');
  await play(() => spectatorPayload(watched, 'DOTA_GAMERULES_STATE_HERO_SELECTION', tick), { changing: true, durationMs: pace.watch, heldUntil: held([]) });
  announce('stopped');
  stop();
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  run(parseArguments(process.argv.slice(2))).catch((failure) => {
    process.stderr.write(`game simulator: ${failure.message}\n`);
    process.exit(1);
  });
}

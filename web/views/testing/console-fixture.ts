// The console status the back end reports while the game is not running; the views' tests and the
// browser tests' stand-in shell answer with it.
import type { ConsoleStatusSnapshot } from '../../shell/backend-records';

export const NOT_RUNNING_STATUS: ConsoleStatusSnapshot = Object.freeze({
  state: 'dota_not_running',
  players: [],
  status_players: [],
  match_id: null,
  game_mode: null,
  game_state: null,
  message: 'Dota 2 не запущена',
});

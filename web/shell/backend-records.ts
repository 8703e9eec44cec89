// The JSON records the back end answers and emits, as the page receives them. Keys keep the
// back end's spelling (snake_case for its records, camelCase for the shell's own answers).
import type { OverlayActionName } from './overlay-actions.generated';

export type { OverlayActionName };

export const CONSOLE_READ_STATES = ['dota_not_running', 'waiting', 'file_not_found', 'empty', 'found', 'error'] as const;
export type ConsoleReadState = (typeof CONSOLE_READ_STATES)[number];

/** One player of the console command "status" output. */
export interface StatusPlayer {
  id: number;
  name: string;
}

export interface ConsoleStatusSnapshot {
  state: ConsoleReadState;
  players: string[];
  status_players: StatusPlayer[];
  match_id: number | null;
  game_mode: string | null;
  game_state: string | null;
  /** A Russian text for people. */
  message: string;
}

export interface ConsoleLogConfig {
  path: string;
}

export interface CurrentMatchContext {
  match_id: number;
  viewer_dota_id: number | null;
  source: string;
}

export interface GsiSnapshot {
  received_at_ms: number;
  payload: Record<string, unknown>;
}

export interface OverlayStateReply {
  status: 'applied' | 'stale';
  revision: number;
}

/** A click or keystroke in the native overlay; absent values are null. */
export interface NativeOverlayAction {
  action: OverlayActionName;
  row_key: string | null;
  field: string | null;
  value: string | null;
}

export interface FetchSendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  bodyRid: number;
}

export interface BodyChunk {
  /** Base64 text. */
  data: string;
  done: boolean;
}

/** An update on offer, as `plugin:updater|check` describes it; `rawJson` is the endpoint's answer. */
export interface UpdateCheckAnswer {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: Record<string, unknown>;
}

/** The progress of `plugin:updater|download_and_install`, one event each. */
export type UpdateDownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

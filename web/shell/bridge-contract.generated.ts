// Generated from config/commands.json and config/events.json by tools/contracts
// (npm run contracts in web/); edit those files, not this one.

import type {
  BodyChunk,
  ConsoleLogConfig,
  ConsoleStatusSnapshot,
  CurrentMatchContext,
  FetchSendAnswer,
  GsiSnapshot,
  NativeOverlayAction,
  OverlayStateReply,
  UpdateCheckAnswer,
} from './backend-records';

/** Each command the page calls: the arguments it sends and the answer it gets. */
export interface CommandTypes {
  // The program's own commands (the back end's dispatcher).
  hide_window: { args: Record<string, never>; answer: null };
  begin_search_input: { args: Record<string, never>; answer: null };
  finish_search_input: { args: Record<string, never>; answer: null };
  get_opening_hotkey: { args: Record<string, never>; answer: string };
  set_opening_hotkey: { args: { hotkey: string }; answer: string };
  get_local_gsi_snapshot: { args: Record<string, never>; answer: GsiSnapshot | null };
  update_native_overlay_state: { args: { snapshot: object }; answer: OverlayStateReply };
  diagnose_live_roster: { args: { gsiPayload?: unknown }; answer: unknown };
  reread_last_status: { args: Record<string, never>; answer: ConsoleStatusSnapshot };
  set_console_log_path: { args: { path: string }; answer: ConsoleLogConfig };
  get_current_match_context: { args: Record<string, never>; answer: CurrentMatchContext | null };
  open_product_link: { args: { url: string }; answer: null };
  get_console_status_snapshot: { args: Record<string, never>; answer: ConsoleStatusSnapshot };
  get_console_log_config: { args: Record<string, never>; answer: ConsoleLogConfig };
  delete_player_note: { args: { dotaId: number }; answer: null };
  save_player_note: { args: { dotaId: number; text: string }; answer: null };
  load_player_notes: { args: { legacyNotes: Record<string, string> | null }; answer: Record<string, string> };
  initialize_installation_id: { args: { legacyId: string | null }; answer: string };
  get_device_fingerprint_hash: { args: Record<string, never>; answer: string | null };
  // The shell's own commands.
  'plugin:event|listen': { args: { event: string; handler: number }; answer: number };
  'plugin:event|unlisten': { args: { event: string; eventId: number }; answer: null };
  'plugin:app|name': { args: Record<string, never>; answer: string };
  'plugin:app|version': { args: Record<string, never>; answer: string };
  'plugin:app|identifier': { args: Record<string, never>; answer: string };
  'plugin:app|shell_version': { args: Record<string, never>; answer: string };
  'plugin:window|show': { args: { label?: string }; answer: null };
  'plugin:window|hide': { args: { label?: string }; answer: null };
  'plugin:window|minimize': { args: { label?: string }; answer: null };
  'plugin:http|fetch': { args: { method: string; url: string; headers: [string, string][]; body: string | null; timeoutMs: number | null }; answer: number };
  'plugin:http|fetch_send': { args: { rid: number }; answer: FetchSendAnswer };
  'plugin:http|fetch_read_body': { args: { rid: number }; answer: BodyChunk };
  'plugin:http|fetch_cancel': { args: { rid: number }; answer: null };
  'plugin:http|fetch_cancel_body': { args: { rid: number }; answer: null };
  'plugin:updater|check': { args: { timeoutMs: number | null }; answer: UpdateCheckAnswer | null };
  'plugin:updater|download_and_install': { args: { rid: number; onEvent: string; timeoutMs: number | null }; answer: null };
  'plugin:resources|close': { args: { rid: number }; answer: null };
  'plugin:process|restart': { args: Record<string, never>; answer: null };
}

/** Called by the page but refused by the shell on purpose. */
export const REFUSED_COMMANDS = ['plugin:window|show'] as const;

/** Each event the back end emits by a fixed name, with its payload. */
export interface EventTypes {
  'console-status': ConsoleStatusSnapshot;
  'match-id-detected': CurrentMatchContext;
  'match-reset': null;
  'native-overlay-action': NativeOverlayAction;
  'overlay-escape': null;
}

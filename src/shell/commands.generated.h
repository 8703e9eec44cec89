// Generated from config/commands.json by tools/contracts
// (npm run contracts in web/); edit that file, not this one.
// clang-format off
#pragma once

// X(name, thread, ARGS) for each of the program's own commands, in the file's order: `name` is
// the command's name and the prefix of its body's name (<name>_body), `thread` main or
// file_worker, ARGS a sequence of ARG("key", kind), one for each argument in decoding order.
#define ORLU_COMMANDS(X, ARG) \
  X(hide_window, main, ARG("app", app) ARG("overlay", overlay)) \
  X(begin_search_input, main, ARG("app", app) ARG("overlay", overlay)) \
  X(finish_search_input, main, ARG("app", app) ARG("overlay", overlay)) \
  X(get_opening_hotkey, main, ARG("hotkeyState", hotkey_state)) \
  X(set_opening_hotkey, main, ARG("app", app) ARG("hotkeyState", hotkey_state) ARG("hotkey", text)) \
  X(get_local_gsi_snapshot, main, ARG("receiver", receiver)) \
  X(update_native_overlay_state, main, ARG("store", store) ARG("controller", controller) ARG("snapshot", overlay_snapshot)) \
  X(diagnose_live_roster, main, ARG("gsiPayload", optional_any) ARG("watcher", watcher)) \
  X(reread_last_status, file_worker, ARG("app", app) ARG("watcher", watcher)) \
  X(set_console_log_path, file_worker, ARG("path", text) ARG("app", app) ARG("watcher", watcher)) \
  X(get_current_match_context, main, ARG("watcher", watcher)) \
  X(open_product_link, main, ARG("url", text)) \
  X(get_console_status_snapshot, main, ARG("watcher", watcher)) \
  X(get_console_log_config, main, ARG("watcher", watcher)) \
  X(delete_player_note, file_worker, ARG("app", app) ARG("state", notes_state) ARG("dotaId", dota_id)) \
  X(save_player_note, file_worker, ARG("app", app) ARG("state", notes_state) ARG("dotaId", dota_id) ARG("text", text)) \
  X(load_player_notes, file_worker, ARG("app", app) ARG("state", notes_state) ARG("legacyNotes", optional_text_map)) \
  X(initialize_installation_id, file_worker, ARG("app", app) ARG("state", installation_state) ARG("legacyId", optional_text)) \
  X(get_device_fingerprint_hash, file_worker,)

// X("name", refused) for each of the shell's own commands, in the file's order; a refused one
// is called by the page and refused by the shell on purpose.
#define ORLU_SHELL_COMMANDS(X) \
  X("plugin:event|listen", false) \
  X("plugin:event|unlisten", false) \
  X("plugin:app|name", false) \
  X("plugin:app|version", false) \
  X("plugin:app|identifier", false) \
  X("plugin:app|shell_version", false) \
  X("plugin:window|show", true) \
  X("plugin:window|hide", false) \
  X("plugin:window|minimize", false) \
  X("plugin:http|fetch", false) \
  X("plugin:http|fetch_send", false) \
  X("plugin:http|fetch_read_body", false) \
  X("plugin:http|fetch_cancel", false) \
  X("plugin:http|fetch_cancel_body", false) \
  X("plugin:updater|check", false) \
  X("plugin:updater|download_and_install", false) \
  X("plugin:resources|close", false) \
  X("plugin:process|restart", false)
// clang-format on

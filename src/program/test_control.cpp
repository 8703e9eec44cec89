/*
 * Matches a control line against a fixed set of commands and acts on the running program through
 * the targets. The page query answers later, from a callback, while the overlay state is written
 * before the handler returns. A line that matches nothing is dropped without an answer, and so is
 * a tray line while no tray icon is set.
 */
#include "program/test_control.h"

#include <nlohmann/json.hpp>

#include "desktop/page_script.h"
#include "support/diagnostics.h"

namespace orlu::program {

std::string overlay_state_line(const native_overlay::NativeOverlayStore::Snapshot& state) {
  if (!state) {
    return "TEST_OVERLAY_STATE none";
  }
  std::size_t rows = 0;
  std::size_t verified = 0;
  std::size_t notes = 0;
  // Starts as JSON null so that an empty draft, printed as "", differs from no draft at all. If
  // several rows are being edited, the last one wins, with dire after radiant.
  nlohmann::json draft = nullptr;
  for (const auto* team : {&state->radiant, &state->dire}) {
    for (const native_overlay::NativePlayerRow& row : *team) {
      ++rows;
      verified += row.identity_verified && row.dota_id ? 1U : 0U;
      notes += row.note.empty() ? 0U : 1U;
      if (row.note_editing) {
        draft = row.note_draft;
      }
    }
  }
  // The state's numeric value indexes the text table, so the table must keep the order of the
  // enumerators.
  const std::string_view lifecycle = native_overlay::json_enum_texts(
      std::type_identity<native_overlay::NativeOverlayLifecycleState>{})[static_cast<std::size_t>(
      state->lifecycle.state)];
  // Dumping the draft escapes quotes and line breaks, which keeps the answer on one line. The
  // replace handler substitutes invalid UTF-8, where the default would throw.
  return "TEST_OVERLAY_STATE revision=" + std::to_string(state->revision) +
         " lifecycle=" + std::string(lifecycle) + " rows=" + std::to_string(rows) +
         " verified=" + std::to_string(verified) + " notes=" + std::to_string(notes) +
         " draft=" + draft.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void on_test_control_line(const TestControlTargets& targets, const std::string& line) {
  if (line == "page get_local_gsi_snapshot") {
    shell::Window* window = targets.shell.window("main");
    if (window == nullptr) {
      write_diagnostic_line("TEST_PAGE_ANSWER error=main window unavailable");
      return;
    }
    desktop::call_page_function(
        *window,
        "if (!window.__orluBridge) throw new Error('bridge missing');\n"
        "return await window.__orluBridge.invoke('get_local_gsi_snapshot', {});",
        [](Result<std::string> answer) {
          write_diagnostic_line(answer ? "TEST_PAGE_ANSWER ok=" + *answer
                                       : "TEST_PAGE_ANSWER error=" + answer.error());
        });
  } else if (line == "overlay-state") {
    write_diagnostic_line(overlay_state_line(targets.store.snapshot()));
  } else if (line == "overlay-hits") {
    if (!targets.controller.request_hit_report()) {
      write_diagnostic_line("TEST_OVERLAY_HITS none");
    }
  } else if (line.starts_with("tray-menu ") && targets.tray != nullptr) {
    (void)targets.tray->activate_menu_item_for_test(line.substr(10));
  }
}

}  // namespace orlu::program

/*
 * Advances a ConsoleLogWatcher by one pass at a time. The probe goes first, because it settles
 * whether the game runs and which log to read; while the game runs, the log is then followed, with
 * one large tail scan at first and with increments and periodic smaller scans after it. Matches
 * from all of these go through on_match_id_detected and statuses through emit_console_status,
 * which hold back repeats. A lost process, a changed path, or a vanished or replaced log resets
 * the reader, and the next look at a log begins with a tail scan again.
 */
#include "console_status/console_log_watcher.h"

#include "console_status/console_log_tail.h"
#include "dota_installation/installation_search.h"
#include "support/diagnostics.h"
#include "support/utf8.h"

namespace orlu::console_status {
namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;
using TimePoint = ConsoleLogWatcher::TimePoint;

constexpr seconds kLiveProcessProbeInterval{2};
constexpr seconds kRecoveryScanInterval{5};
constexpr std::uint8_t kMissesUntilLost = 3;

enum class ScanKind { startup, recovery };

bool at_least(TimePoint now, TimePoint since, seconds interval) {
  return duration_cast<seconds>(now - since) >= interval;
}

std::optional<platform::ProcessIdentity> tracked_process(const ConsoleLogWatcher& watcher) {
  if (!watcher.dota_pid)
    return std::nullopt;
  return platform::ProcessIdentity{*watcher.dota_pid, watcher.dota_start_time};
}

// The probe of the game process and installation; runs when due.
void probe(const ConsoleLogHost& host, ConsoleLogWatcher& watcher, TimePoint now) {
  ConsoleWatcherSystem& system = host.system;
  // Stamped before any work, so the short check of a live process also counts as a probe and
  // restarts the interval.
  watcher.last_probe = now;
  if (auto process = tracked_process(watcher)) {
    // A live tracked process needs no list: one cheap check that it is still the same one.
    if (system.is_process_alive(*process)) {
      watcher.dota_running = true;
      watcher.probe_misses = 0;
      system.ensure_gsi_config(watcher.gsi_installer, watcher.dota_root, true, now);
      return;
    }
    // The dead process is forgotten and a new one is sought in this same probe, so a quick restart
    // of the game is not counted as a miss.
    watcher.dota_pid.reset();
  }

  const dota::DotaProcess process = system.find_dota_process();
  std::optional<dota::DotaInstallation> installation;
  // The installation comes from the running image when its path is known, on the first full probe
  // from the usual Steam folders, and later from the remembered root. With none of these it stays
  // empty.
  if (process.image_path) {
    installation = system.find_dota_in_steam_libraries(process.image_path, {});
  } else if (!watcher.discovery_done) {
    installation =
        system.find_dota_in_steam_libraries(std::nullopt, system.steam_root_candidates());
  } else if (watcher.dota_root) {
    installation =
        dota::DotaInstallation{std::nullopt, *watcher.dota_root,
                               dota::console_log_below(*watcher.dota_root), std::nullopt, false};
  }
  // Only the first full probe searches the Steam libraries.
  watcher.discovery_done = true;

  watcher.dota_pid = process.pid;
  watcher.dota_start_time = process.start_time.value_or(0);
  if (installation)
    watcher.dota_root = installation->root;

  bool running = false;
  if (process.pid) {
    running = true;
    watcher.probe_misses = 0;
  } else {
    // Stops at 255, the largest value of the byte, so that a long absence cannot wrap the counter
    // back below kMissesUntilLost.
    if (watcher.probe_misses < 255)
      ++watcher.probe_misses;
    // A miss can prolong the running state but not start it. While the game counts as running,
    // misses 1 and 2 keep it so and the third ends it, which bridges a process list that briefly
    // lacks the game.
    running = watcher.dota_running && watcher.probe_misses < kMissesUntilLost;
  }

  if (installation && !watcher.install_known)
    write_diagnostic_line("dota_install_detected");
  watcher.install_known = installation.has_value();

  if (running && !watcher.dota_running) {
    write_diagnostic_line("dota_process_detected");
  } else if (!running && watcher.dota_running) {
    write_diagnostic_line("dota_process_lost");
    // Both calls are needed, since reset_reader keeps the tracked match.
    forget_match(watcher, host.events);
    reset_reader(watcher);
  }
  // Assigned after the comparisons above, which need the previous value to tell a start or a loss
  // from an unchanged state.
  watcher.dota_running = running;

  system.ensure_gsi_config(watcher.gsi_installer, watcher.dota_root, running, now);

  if (installation) {
    std::string path = utf8::decode_lossy(installation->console_log.native());
    // The read offset and unfinished line belong to the old file, so a new path starts from zero.
    // An unchanged path must not reset the reader, or each full probe would cause another startup
    // scan.
    if (path != watcher.log_path) {
      watcher.log_path = std::move(path);
      reset_reader(watcher);
    }
  }
  if (!running) {
    emit_console_status(watcher, host.events,
                        plain_snapshot(ConsoleReadState::dota_not_running, kDotaNotRunningMessage));
  }
}

// Looks for a live match in the last `window` bytes of a log of `size` bytes. It can set or
// replace the tracked match but never clears it: when a read fails or nothing is found, the
// watcher stays as it was.
void scan_console_tail(const ConsoleLogHost& host, ConsoleLogWatcher& watcher, std::uint64_t size,
                       std::size_t window, ScanKind kind) {
  ConsoleWatcherSystem& system = host.system;
  // The test keeps the unsigned subtraction from wrapping. A 3 MiB log with a 1 MiB window is read
  // from 2 MiB on; a log smaller than the window is read from 0.
  const std::uint64_t start = size > window ? size - window : 0;
  const auto range = system.read_file_range(
      watcher.log_path, start, static_cast<std::size_t>(std::min<std::uint64_t>(size, window)));
  if (range.outcome != platform::FileRange::Outcome::ok)
    return;
  std::string_view bytes = range.bytes;
  if (size > window) {
    // Drop the line the window cut through.
    if (const std::size_t newline = bytes.find('\n'); newline != std::string_view::npos)
      bytes.remove_prefix(newline + 1);
  }

  const platform::LocalDateTime local = system.local_now();
  const auto now =
      seconds_into_year(local.month, local.day, local.hour, local.minute, local.second);
  if (!now)
    return;
  // Stays empty when no process is tracked, for example between two misses, and the search then
  // falls back to its fixed limit for recent matches.
  std::optional<std::uint32_t> process_age;
  if (auto process = tracked_process(watcher))
    process_age = system.process_age_seconds(*process);

  const bool recovery = kind == ScanKind::recovery;
  // Copied now, because on_match_id_detected overwrites the current ID and the comparison at the
  // end needs the old one.
  const std::optional<std::uint64_t> tracked_before = watcher.current_match_id;
  const auto candidate = recovery && tracked_before
                             ? reconcile_tracked_match(bytes, *now, process_age, *tracked_before,
                                                       watcher.match_line_time)
                             : find_latest_match(bytes, *now, process_age);
  if (!candidate)
    return;
  on_match_id_detected(watcher, host.events, candidate->detection, candidate->line_time,
                       recovery ? "recovery" : "startup");
  // A recovery scan that finds a match while none was tracked also counts as reconciled, since an
  // empty value differs from every ID.
  if (recovery && tracked_before != candidate->detection.match_id)
    write_diagnostic_line("match_recovery_reconciled");
}

// Reads what was appended since the last pass and hands each complete line to both recognisers. On
// a failed read the offset stays put, so the next pass tries the same bytes again.
void read_console_increment(const ConsoleLogHost& host, ConsoleLogWatcher& watcher) {
  const auto range =
      host.system.read_file_range(watcher.log_path, watcher.read_offset, kMaxIncrementBytes);
  using Outcome = platform::FileRange::Outcome;
  switch (range.outcome) {
    case Outcome::ok:
      break;
    case Outcome::not_found:
    case Outcome::open_failed:
      emit_console_status(watcher, host.events,
                          error_snapshot(std::string(kOpenErrorPrefix) + range.error_text));
      return;
    case Outcome::seek_failed:
      emit_console_status(watcher, host.events,
                          error_snapshot(std::string(kSeekErrorPrefix) + range.error_text));
      return;
    case Outcome::read_failed:
      emit_console_status(watcher, host.events,
                          error_snapshot(std::string(kReadErrorPrefix) + range.error_text));
      return;
  }
  // Counts the bytes of an unfinished last line too, since they wait in pending_bytes and must not
  // be read twice. A 40 MiB backlog takes at least three passes.
  watcher.read_offset += range.bytes.size();
  take_complete_lines(watcher.pending_bytes, range.bytes, [&](const std::string& line) {
    if (auto detection = parse_match_id_line(line))
      on_match_id_detected(watcher, host.events, *detection, parse_line_time(line), "incremental");
    // The parser state lives in the watcher, so a "status" block split over two passes is still
    // put together.
    if (auto block = parse_status_line(watcher.status_parser, line))
      emit_console_status(watcher, host.events, build_status_snapshot(*block));
  });
}

void startup_scan(const ConsoleLogHost& host, ConsoleLogWatcher& watcher,
                  const platform::FileFacts& facts, TimePoint now) {
  scan_console_tail(host, watcher, facts.size, kStartupScanBytes, ScanKind::startup);
  watcher.last_tail_scan = now;
  // The scan and the increments use the same queried size, so bytes appended in the meantime are
  // left to the first increment.
  watcher.read_offset = facts.size;
  watcher.file_identity = facts.identity;
  watcher.tail_scanned = true;
  emit_console_status(watcher, host.events,
                      plain_snapshot(ConsoleReadState::waiting, kWaitingForMatchMessage));
}

// The checks go from a missing log to a changed one before any offset is used, so the increment at
// the end always continues in the file that the offset belongs to.
void follow_log_file(const ConsoleLogHost& host, ConsoleLogWatcher& watcher, TimePoint now) {
  const platform::FileQuery query = host.system.query_file(watcher.log_path);
  if (query.outcome == platform::FileQuery::Outcome::not_found) {
    // Cleared on the change from present to missing only; later passes without a file have nothing
    // left to forget.
    if (watcher.log_present) {
      write_diagnostic_line("console_log_lost");
      forget_match(watcher, host.events);
      reset_reader(watcher);
    }
    watcher.log_present = false;
    if (!watcher.missing_logged) {
      write_diagnostic_line("console_log_missing");
      watcher.missing_logged = true;
    }
    emit_console_status(watcher, host.events,
                        plain_snapshot(ConsoleReadState::file_not_found, kFileNotFoundMessage));
    return;
  }
  // A failed query does not prove that the file is gone, so the position and the match are kept.
  if (query.outcome == platform::FileQuery::Outcome::failed) {
    emit_console_status(watcher, host.events,
                        error_snapshot(std::string(kReadErrorPrefix) + query.error_text));
    return;
  }
  const platform::FileFacts& facts = query.facts;
  if (!watcher.log_present) {
    write_diagnostic_line("console_log_detected");
    watcher.log_present = true;
    watcher.missing_logged = false;
    reset_reader(watcher);
  }
  if (!watcher.tail_scanned) {
    startup_scan(host, watcher, facts, now);
    return;
  }
  const bool same_file = watcher.file_identity == facts.identity;
  // Identity is compared as well as size, because a new file may already be longer than the old
  // offset. The same file with offset 5000 and size 1200 was cut, and its old position means
  // nothing now.
  if (!same_file || facts.size < watcher.read_offset) {
    write_diagnostic_line(same_file ? "console_log_truncated" : "console_log_reopened");
    forget_match(watcher, host.events);
    reset_reader(watcher);
    startup_scan(host, watcher, facts, now);
    return;
  }
  if (!watcher.last_tail_scan || at_least(now, *watcher.last_tail_scan, kRecoveryScanInterval)) {
    // Set before the scan, so a scan that fails also waits for the full interval.
    watcher.last_tail_scan = now;
    scan_console_tail(host, watcher, facts.size, kRecoveryScanBytes, ScanKind::recovery);
  }
  // A smaller size was handled above, so a difference here means growth.
  if (facts.size != watcher.read_offset)
    read_console_increment(host, watcher);
}

}  // namespace

std::string default_console_log_path(const platform::Environment& env) {
  const auto home = env.get("HOME");
  // A relative home folder is treated like an unknown one, as the path would depend on the working
  // directory.
  if (!home || !platform::Path(*home).is_absolute())
    return std::string(kWindowsDefaultConsoleLogPath);
  const platform::Path root =
      platform::Path(*home) / ".steam" / "steam" / "steamapps" / "common" / "dota 2 beta";
  return utf8::decode_lossy(dota::console_log_below(root).native());
}

ConsoleLogWatcher::ConsoleLogWatcher(std::string path)
    : log_path(std::move(path)),
      last_status(plain_snapshot(ConsoleReadState::waiting, kWaitingForStatusMessage)) {}

void reset_reader(ConsoleLogWatcher& watcher) {
  watcher.read_offset = 0;
  watcher.file_identity.reset();
  // This flag makes the next follow_log_file run a startup scan, which sets the offset and
  // identity anew.
  watcher.tail_scanned = false;
  watcher.pending_bytes = {};
  watcher.status_parser = {};
  watcher.last_tail_scan.reset();
}

void forget_match(ConsoleLogWatcher& watcher, EventSink& events) {
  if (watcher.current_match_id) {
    watcher.current_match_id.reset();
    watcher.current_viewer_dota_id.reset();
    events.emit(kMatchResetEvent, nullptr);
  }
  watcher.match_line_time.reset();
}

void emit_console_status(ConsoleLogWatcher& watcher, EventSink& events,
                         const ConsoleStatusSnapshot& snapshot) {
  if (snapshot == watcher.last_status)
    return;
  watcher.last_status = snapshot;
  // Counts real changes only, as an equal snapshot has returned above.
  ++watcher.status_changes;
  events.emit(kConsoleStatusEvent, to_json(snapshot));
}

void on_match_id_detected(ConsoleLogWatcher& watcher, EventSink& events,
                          const MatchDetection& detection, std::optional<std::uint32_t> line_time,
                          std::string_view reason) {
  // A known match just refreshes its line time, unless the line brings a new viewer ID. If match
  // 42 is tracked without a viewer and a line names it with viewer 7, the event is sent again, but
  // without a transition line.
  if (watcher.current_match_id == detection.match_id) {
    if (line_time)
      watcher.match_line_time = line_time;
    if (!detection.viewer_dota_id || detection.viewer_dota_id == watcher.current_viewer_dota_id)
      return;
  }
  write_diagnostic_line("match_id_detected source=" + std::string(reason));
  if (watcher.current_match_id != detection.match_id) {
    const std::string from =
        watcher.current_match_id ? std::to_string(*watcher.current_match_id) : "none";
    write_diagnostic_line("match_transition from_match_id=" + from + " to_match_id=" +
                          std::to_string(detection.match_id) + " reason=" + std::string(reason));
  }
  watcher.current_match_id = detection.match_id;
  // Taken over even when empty, so a new match does not inherit the viewer of the previous one.
  watcher.current_viewer_dota_id = detection.viewer_dota_id;
  watcher.match_line_time = line_time;
  events.emit(kMatchIdDetectedEvent,
              to_json(CurrentMatchContext{detection.match_id, watcher.current_viewer_dota_id,
                                          detection.source}));
}

namespace {

// A tracked process is checked at the shorter interval because that check is cheap; without one,
// each probe lists processes. A watcher that was never probed is due at once.
bool probe_due(const ConsoleLogWatcher& watcher, TimePoint now) {
  return !watcher.last_probe ||
         at_least(now, *watcher.last_probe,
                  watcher.dota_pid ? kLiveProcessProbeInterval : kProbeInterval);
}

}  // namespace

bool pass_has_work(const ConsoleLogWatcher& watcher, TimePoint now) {
  return watcher.dota_running || probe_due(watcher, now);
}

void console_watcher_tick(const ConsoleLogHost& host, ConsoleLogWatcher& watcher) {
  const TimePoint now = host.system.steady_now();
  // A sign that the game may have started counts only while it does not count as running.
  const bool requested =
      host.probe_request != nullptr && host.probe_request->take() && !watcher.dota_running;
  if (requested || probe_due(watcher, now))
    probe(host, watcher, now);
  // Reads the flag after the probe, so a game found in this pass is followed at once and a lost
  // one is not read any more.
  if (watcher.dota_running)
    follow_log_file(host, watcher, now);
  if (host.probe_request != nullptr)
    host.probe_request->set_game_running(watcher.dota_running);
}

}  // namespace orlu::console_status

// Stand-ins for the overlay controller's surroundings: the shell's event sink, the overlay
// window seam, captured diagnostic lines, and the page's action contract read from
// config/overlay-actions.json.
#pragma once

#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/overlay_window.h"
#include "support/diagnostics.h"
#include "support/event_sink.h"

namespace orlu::native_overlay::testing {

class RecordingSink final : public EventSink {
 public:
  void emit(std::string_view event, nlohmann::json payload) override {
    const std::lock_guard held(mutex_);
    events_.emplace_back(std::string(event), std::move(payload));
  }
  std::vector<std::pair<std::string, nlohmann::json>> events() {
    const std::lock_guard held(mutex_);
    return events_;
  }
  // The action names sent, in order.
  std::vector<std::string> actions() {
    std::vector<std::string> names;
    for (const auto& [event, payload] : events()) {
      names.push_back(payload.at("action").get<std::string>());
    }
    return names;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

class FakeOverlayWindow final : public platform::OverlayWindow {
 public:
  void repaint() override { calls.push_back("repaint"); }
  void set_activatable(bool on) override {
    if (on != activatable) {
      calls.push_back(on ? "activatable" : "not_activatable");
    }
    activatable = on;
  }
  void focus_overlay() override {
    calls.push_back("focus_overlay");
    overlay_focused = true;
  }
  void focus_game() override {
    calls.push_back("focus_game");
    overlay_focused = false;
  }
  void follow_game_window() override { calls.push_back("follow_game_window"); }

  std::vector<std::string> take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
  bool activatable = false;
  // The overlay was brought forward last, not the game.
  bool overlay_focused = false;
};

// Diagnostic lines written while it lives, from any thread.
class CapturedLines {
 public:
  CapturedLines() {
    set_diagnostic_sink([this](std::string_view line) {
      const std::lock_guard held(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~CapturedLines() { set_diagnostic_sink({}); }
  CapturedLines(const CapturedLines&) = delete;
  CapturedLines& operator=(const CapturedLines&) = delete;

  std::vector<std::string> lines() {
    const std::lock_guard held(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The page's reading of "native-overlay-action": an object of exactly action, row_key, field
// and value; the action one of the listed names; a text in the keys it carries, null elsewhere.
// The event is the one config/events.json lists with the page's payload type of an action.
class ActionContract {
 public:
  ActionContract() {
    const nlohmann::json contract = read_config("overlay-actions.json");
    const nlohmann::json events = read_config("events.json");
    for (const nlohmann::json& event : events.at("events")) {
      if (event.at("payload") == "NativeOverlayAction") {
        event_ = event.at("name").get<std::string>();
      }
    }
    for (const nlohmann::json& action : contract.at("actions")) {
      carries_[action.at("name").get<std::string>()] =
          action.at("carries").get<std::set<std::string>>();
    }
  }

  static nlohmann::json read_config(const std::string& name) {
    std::ifstream file(std::string(ORLU_CONFIG_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(text.str());
  }

  const std::string& event() const { return event_; }
  std::size_t size() const { return carries_.size(); }
  std::set<std::string> names() const {
    std::set<std::string> names;
    for (const auto& [name, carried] : carries_) {
      names.insert(name);
    }
    return names;
  }

  // Empty when the payload is valid, else what is wrong with it.
  std::string violation(const nlohmann::json& payload) const {
    if (!payload.is_object() || payload.size() != 4) {
      return "not an object of four keys: " + payload.dump();
    }
    const auto name = payload.find("action");
    if (name == payload.end() || !name->is_string() ||
        !carries_.contains(name->get<std::string>())) {
      return "unknown action: " + payload.dump();
    }
    const std::set<std::string>& carried = carries_.at(name->get<std::string>());
    for (const char* key : {"row_key", "field", "value"}) {
      const auto value = payload.find(key);
      if (value == payload.end()) {
        return std::string("missing ") + key + ": " + payload.dump();
      }
      if (carried.contains(key) ? !value->is_string() : !value->is_null()) {
        return std::string("wrong ") + key + ": " + payload.dump();
      }
    }
    return {};
  }

 private:
  std::string event_;
  std::map<std::string, std::set<std::string>> carries_;
};

}  // namespace orlu::native_overlay::testing

/*
 * Checks how tray input becomes actions: icon events and menu identifiers go through the two
 * handlers, and a Recorder notes which action ran. The tables pair each input with the calls it
 * must cause, so an input that should be ignored is one that leaves the record empty.
 */
#include "app/tray_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu::app {
namespace {

// The lambdas capture this, so a copied Recorder would still write into the original's calls. Each
// case builds its own, which also keeps one case's calls out of the next.
struct Recorder {
  std::vector<std::string> calls;
  TrayActions actions{[this] { calls.emplace_back("show"); },
                      [this](int code) { calls.push_back("quit " + std::to_string(code)); }};
};

TEST(TrayIconEvent, OnlyALeftReleaseShows) {
  using K = TrayIconEventKind;
  using B = TrayButton;
  struct Case {
    TrayIconEvent event;
    bool shows;
  };
  const Case cases[] = {
      {{K::click, B::left, true}, true},         {{K::click, B::left, false}, false},
      {{K::click, B::right, true}, false},       {{K::click, B::middle, true}, false},
      {{K::double_click, B::left, true}, false}, {{K::enter, B::left, false}, false},
      {{K::move, B::left, true}, false},         {{K::leave, B::left, true}, false},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    on_tray_icon_event(recorder.actions, c.event);
    EXPECT_EQ(recorder.calls.size(), c.shows ? 1U : 0U)
        << static_cast<int>(c.event.kind) << " " << static_cast<int>(c.event.button) << " "
        << c.event.button_up;
  }
}

TEST(TrayMenuEvent, ItemsByExactIdentifier) {
  struct Case {
    std::string id;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"quit", {"quit 0"}}, {"desktop", {"show"}}, {"Quit", {}},
      {"quit ", {}},        {"DESKTOP", {}},       {"", {}},
      {"orlu", {}},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    on_tray_menu_event(recorder.actions, c.id);
    EXPECT_EQ(recorder.calls, c.calls) << '"' << c.id << '"';
  }
}

TEST(TrayMenu, ItemsInOrder) {
  // Stops the test on a wrong size, before the indexing below.
  ASSERT_EQ(kTrayMenu.size(), 2U);
  EXPECT_EQ(kTrayMenu[0].id, "desktop");
  EXPECT_EQ(kTrayMenu[0].label, "Открыть desktop-режим");
  EXPECT_EQ(kTrayMenu[1].id, "quit");
  EXPECT_EQ(kTrayMenu[1].label, "Выйти");
}

}  // namespace
}  // namespace orlu::app

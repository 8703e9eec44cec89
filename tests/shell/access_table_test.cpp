/*
 * Checks which commands a page may call, first against the access table built into the program and
 * then against small tables and scopes written in the tests. The built-in table comes from
 * build_app_context with no page files and is shared read-only by the tests that need it, so they
 * do not depend on their order. Calls go through check_access directly, or through a
 * CommandRegistry holding the same table, which shows where the table is consulted and where it is
 * not. The last tests cover URL matching and the resolving of manifests and grant sets into a
 * table, including the exact error texts.
 */
#include "shell/access_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "orlu/app_config.h"
#include "shell/app_context.h"
#include "shell/command_registry.h"
#include "shell/url_scope.h"

namespace orlu::shell {
namespace {

// The context is a function-local static, built on the first call and kept until the process ends.
// That is why a reference to its access member can be handed out and held by a test.
const AccessTable& compiled_in_table() {
  static const AppContext context = [] {
    auto built = build_app_context(EmbeddedPageFiles{});
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
    return std::move(built).value();
  }();
  return context.access;
}

// A grant has to match both parts of an origin, the window label and the context. Tests that vary
// only the command use this one.
const CallOrigin kMainWindow{"main", ExecutionContext::local};

// Expects a key of the form "plugin:module|command". For "plugin:window|hide" the bar is at index
// 13, so 13 - 7 = 6 characters from index 7 give "window". A key shorter than seven characters
// would make substr throw.
std::string module_of(const std::string& key) {
  return key.substr(7, key.find('|') - 7);  // after "plugin:"
}

TEST(AccessTable, GrantsTheExpectedNumberOfCommandsPerModule) {
  std::map<std::string, int> per_module;
  for (const auto& [key, grants] : compiled_in_table().allowed) {
    ++per_module[module_of(key)];
  }
  // Whole maps are compared, so a module that gains its first grant fails the test just as a
  // changed count does. global-shortcut has no entry because none of its commands is granted,
  // although the manifests know five.
  const std::map<std::string, int> expected{
      {"app", 8},   {"event", 4},   {"image", 5},   {"menu", 22}, {"path", 8},    {"resources", 1},
      {"tray", 12}, {"webview", 4}, {"window", 32}, {"http", 5},  {"process", 1}, {"updater", 4}};
  EXPECT_EQ(per_module, expected);
  // The sum of the counts above; update both together when a grant is added or removed.
  EXPECT_EQ(compiled_in_table().allowed.size(), 106u);
  // With no denials in the table, a refused command such as "plugin:window|show" is refused
  // because no grant names it.
  EXPECT_TRUE(compiled_in_table().denied.empty());
}

TEST(AccessTable, ManifestsNameEveryCommandOfTheirModules) {
  std::map<std::string, int> per_module;
  for (const std::string& key : compiled_in_table().known_commands) {
    ++per_module[module_of(key)];
  }
  // These are the commands that exist, granted or not: window has 78 here against 32 granted, and
  // process 2 against 1.
  const std::map<std::string, int> expected{
      {"app", 15},      {"event", 4},   {"image", 5},    {"menu", 22},   {"path", 8},
      {"resources", 1}, {"tray", 12},   {"webview", 18}, {"window", 78}, {"global-shortcut", 5},
      {"http", 5},      {"process", 2}, {"updater", 4}};
  EXPECT_EQ(per_module, expected);
}

TEST(AccessTable, EveryGrantIsForWindowMainInTheLocalContext) {
  for (const auto& [key, grants] : compiled_in_table().allowed) {
    // Must stop the test on failure, since the lines below read grants[0].
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"}) << key;
    EXPECT_TRUE(grants[0].webviews.empty()) << key;
    EXPECT_EQ(grants[0].context, ExecutionContext::local) << key;
    // Only http grants carry a scope id; for other modules an id would be as wrong as a missing
    // one is for http.
    EXPECT_EQ(grants[0].scope_id.has_value(), module_of(key) == "http") << key;
  }
}

TEST(AccessTable, DecidesCallsFromTheMainWindow) {
  // The last three rows show that an unknown module is refused like an ungranted command, and that
  // keys are compared exactly: a trailing space or a different letter case is enough for a
  // refusal.
  const struct {
    const char* key;
    bool allowed;
  } cases[] = {
      {"plugin:window|hide", true},
      {"plugin:window|minimize", true},
      {"plugin:window|center", true},
      {"plugin:window|set_size", true},
      {"plugin:window|is_visible", true},
      {"plugin:window|show", false},
      {"plugin:window|start_dragging", false},
      {"plugin:window|set_focus", false},
      {"plugin:window|close", false},
      {"plugin:window|set_position", false},
      {"plugin:app|version", true},
      {"plugin:app|name", true},
      {"plugin:app|default_window_icon", false},
      {"plugin:app|app_show", false},
      {"plugin:event|listen", true},
      {"plugin:event|unlisten", true},
      {"plugin:http|fetch", true},
      {"plugin:process|restart", true},
      {"plugin:process|exit", false},
      {"plugin:updater|download_and_install", true},
      {"plugin:global-shortcut|register", false},
      {"plugin:global-shortcut|unregister_all", false},
      {"plugin:global-shortcut|is_registered", false},
      {"plugin:webview|internal_toggle_devtools", true},
      {"plugin:webview|create_webview_window", false},
      {"plugin:nothing|at_all", false},
      {"plugin:window|hide ", false},
      {"plugin:WINDOW|hide", false},
  };
  for (const auto& c : cases) {
    const auto decision = check_access(compiled_in_table(), c.key, kMainWindow);
    EXPECT_EQ(decision.ok(), c.allowed) << c.key;
    if (!decision.ok()) {
      // The error repeats the key as it was passed, including the trailing space of
      // "plugin:window|hide ".
      EXPECT_EQ(decision.error(), std::string(c.key) + " not allowed");
    }
  }
}

TEST(AccessTable, RefusesOtherWindowsAndNonLocalPages) {
  // Each origin differs from the granted one in a single respect. "main2" and "Main" show that the
  // label is matched whole and with its case, and the last row that the right label does not help
  // a remote page.
  const CallOrigin origins[] = {
      {"overlay", ExecutionContext::local}, {"main2", ExecutionContext::local},
      {"", ExecutionContext::local},        {"Main", ExecutionContext::local},
      {"main", ExecutionContext::remote},
  };
  for (const CallOrigin& origin : origins) {
    EXPECT_FALSE(check_access(compiled_in_table(), "plugin:window|hide", origin).ok())
        << origin.window_label;
    EXPECT_FALSE(check_access(compiled_in_table(), "plugin:app|version", origin).ok())
        << origin.window_label;
  }
}

TEST(AccessTable, HttpCommandsCarryFiveEqualScopesOnTheServiceHost) {
  const AccessTable& table = compiled_in_table();
  ASSERT_EQ(table.scopes.size(), 5u);
  const std::string pattern = std::string(config::kServiceBaseUrl) + "/**";
  for (const auto& [id, scope] : table.scopes) {
    ASSERT_EQ(scope.allow.size(), 1u);
    EXPECT_EQ(scope.allow[0].url, pattern);
    EXPECT_TRUE(scope.deny.empty());
  }
  // The five scopes have equal contents but separate ids, one for each command. The ids are
  // collected in the order of the command list, so reordering that list breaks the comparison with
  // 1 to 5.
  std::vector<std::uint64_t> ids;
  for (const char* command :
       {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"}) {
    const auto grant = check_access(table, std::string("plugin:http|") + command, kMainWindow);
    ASSERT_TRUE(grant.ok()) << command;
    ASSERT_TRUE((*grant)->scope_id.has_value());
    ids.push_back(*(*grant)->scope_id);
  }
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
}

TEST(AccessTable, ProgramCommandsBypassTheTableAndShellCommandsDoNot) {
  CommandRegistry registry(compiled_in_table());
  int runs = 0;
  const auto counting = [&runs](const nlohmann::json&, const CommandContext&) -> CommandAnswer {
    ++runs;
    return nlohmann::ordered_json("ran");
  };
  registry.add("save_player_note", counting);
  // This handler is registered although the table does not grant the command, so its refusal below
  // can only come from the access check and not from a missing handler.
  registry.add("plugin:window|show", counting);
  registry.add("plugin:window|hide", counting);

  // A name without the "plugin:" prefix runs even for a remote page in another window. An
  // unregistered name gives "not found", which is a different text from the "not allowed" of a
  // refused one.
  const struct {
    const char* name;
    CallOrigin origin;
    bool ran;
    const char* refusal;
  } cases[] = {
      {"save_player_note", kMainWindow, true, ""},
      {"save_player_note", {"elsewhere", ExecutionContext::remote}, true, ""},
      {"plugin:window|hide", kMainWindow, true, ""},
      {"plugin:window|show", kMainWindow, false, "plugin:window|show not allowed"},
      {"plugin:window|hide",
       {"main", ExecutionContext::remote},
       false,
       "plugin:window|hide not allowed"},
      {"plugin:path|join", kMainWindow, false, "command plugin:path|join not found"},
      {"no_such_command", kMainWindow, false, "command no_such_command not found"},
  };
  for (const auto& c : cases) {
    // The handlers count through a reference to this variable, so it is reset to make each row's
    // count its own.
    runs = 0;
    std::optional<CommandAnswer> answer;
    registry.dispatch(c.name, nlohmann::json::object(), c.origin,
                      Responder([&answer](CommandAnswer result) { answer = result; }));
    // The answer has to arrive before dispatch returns, because it is checked at once and the
    // responder writes to a variable that lives only for this pass.
    ASSERT_TRUE(answer.has_value()) << c.name;
    // Checked apart from the answer, so that a handler which ran before its call was refused would
    // still fail the test.
    EXPECT_EQ(runs, c.ran ? 1 : 0) << c.name;
    EXPECT_EQ(answer->ok(), c.ran) << c.name;
    if (!c.ran) {
      EXPECT_EQ(answer->error(), c.refusal);
    }
  }
}

TEST(AccessTable, HttpScopeAllowsOnlyTheServiceHostOverItsScheme) {
  const UrlScope scope{{{"https://api.example.test/**"}}, {}};
  // An absent path counts as "/", the host ignores letter case, and port 443 equals no port for
  // https. User information is refused even before the right host, and so are a raw space, a
  // backslash and a URL without a scheme.
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://api.example.test/", true},
      {"https://api.example.test", true},
      {"https://api.example.test/api/v1/players?id=5#top", true},
      {"https://API.Example.Test/x", true},
      {"https://api.example.test:443/x", true},
      {"http://api.example.test/x", false},
      {"https://api.example.test:8443/x", false},
      {"https://other.example.test/x", false},
      {"https://api.example.test.evil.test/x", false},
      {"https://api.example.test@evil.test/x", false},
      {"https://user:pw@api.example.test/x", false},
      {"https://api.example.test\\@evil.test/", false},
      {"https://api.example.test/a b", false},
      {"ftp://api.example.test/x", false},
      {"api.example.test/x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url_in_scope(scope, c.url), c.allowed) << c.url;
  }
  const auto refused = check_url_in_scope(scope, "https://evil.test/x");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "url not allowed on the configured scope: https://evil.test/x");

  const UrlScope with_deny{{{"https://api.example.test/**"}},
                           {{"https://api.example.test/admin/*"}}};
  EXPECT_FALSE(url_in_scope(with_deny, "https://api.example.test/admin/users"));
  EXPECT_TRUE(url_in_scope(with_deny, "https://api.example.test/admin/users/5"));
  EXPECT_TRUE(url_in_scope(with_deny, "https://api.example.test/players"));
}

TEST(AccessTableResolution, AppliesDefaultSetsDenialsAndReportsBadData) {
  // Each manifest holds its name, its commands and its default set. "core:default" leads to
  // "core:window:default" and from there to hide and set_size; show is known but in no default
  // set.
  const std::vector<PermissionManifest> manifests{
      {"core", {}, {"core:window:default"}},
      {"core:window", {"hide", "show", "set_size"}, {"allow-hide", "allow-set-size"}},
      {"loop", {"a"}, {"loop:default"}},
  };
  // The denial takes set_size back out although the default set allows it, so only hide remains.
  // The pattern "ma*" is why both "main" and "master" are accepted below.
  const auto table = resolve_access_table(
      manifests, {{{"ma*"},
                   ExecutionContext::local,
                   {{"core:default", {}}, {"core:window:deny-set-size", {}}}}});
  ASSERT_TRUE(table.ok()) << table.error();
  EXPECT_TRUE(check_access(*table, "plugin:window|hide", kMainWindow).ok());
  EXPECT_FALSE(check_access(*table, "plugin:window|show", kMainWindow).ok());
  EXPECT_FALSE(check_access(*table, "plugin:window|set_size", kMainWindow).ok());
  EXPECT_TRUE(check_access(*table, "plugin:window|hide", {"master", ExecutionContext::local}).ok());

  // Each set has one defect and is resolved alone, so its error cannot hide another. The first has
  // no permissions at all, which leaves the unclosed bracket as the only cause; the last names a
  // default set that contains itself and must end in an error, not in endless expansion.
  const struct {
    GrantSet grants;
    const char* failure;
  } bad[] = {
      {{{"[main"}, ExecutionContext::local, {}}, "invalid window pattern: [main"},
      {{{"main"}, ExecutionContext::local, {{"core:window:allow-fly", {}}}},
       "unknown permission: core:window:allow-fly"},
      {{{"main"}, ExecutionContext::local, {{"tray:default", {}}}},
       "unknown permission manifest: tray:default"},
      {{{"main"}, ExecutionContext::local, {{"loop:default", {}}}},
       "default sets include each other: loop:default"},
  };
  for (const auto& c : bad) {
    const auto resolved = resolve_access_table(manifests, {c.grants});
    ASSERT_FALSE(resolved.ok()) << c.failure;
    EXPECT_EQ(resolved.error(), c.failure);
  }
}

}  // namespace
}  // namespace orlu::shell

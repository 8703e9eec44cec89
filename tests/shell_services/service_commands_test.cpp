// The service commands in the shell's command table: access table, grant scope, answers.
#include "shell/services/service_commands.h"

#include <gtest/gtest.h>

#include <future>

#include "orlu/app_config.h"
#include "shell/commands.generated.h"
#include "shell/updater/minisign.h"
#include "shell_services/fake_transport.h"

namespace orlu::shell {
namespace {

using nlohmann::json;

// The services need an event sink, but no test here looks at events, so they are dropped.
class NoEvents final : public EventSink {
 public:
  void emit(std::string_view, json) override {}
};

// Staging a package fails at once, so no test can write an executable.
class RefusingInstaller final : public updater::ExecutableInstaller {
 public:
  Result<std::unique_ptr<updater::PackageFile>> stage() override { return error("not in tests"); }
};

// Built on first use and then shared by the tests. It has no page files, since the tests read just
// its access table and configuration.
const AppContext& compiled_in_context() {
  static const AppContext context = std::move(build_app_context(EmbeddedPageFiles{})).value();
  return context;
}

class ServiceCommands : public ::testing::Test {
 protected:
  ServiceCommands() : registry_(compiled_in_context().access) {
    auto transport = std::make_unique<testing::FakeTransport>();
    // Taken before the move empties the unique_ptr. The services own the transport from then on,
    // so this pointer is good for as long as they live.
    transport_ = transport.get();
    ShellServices::Parts parts;
    parts.transport = std::move(transport);
    parts.service_scope = *scope_of_origin(config::kServiceBaseUrl);
    parts.updater.endpoint = compiled_in_context().config.updater.endpoints.at(0);
    parts.updater.public_key = compiled_in_context().config.updater.pubkey;
    parts.updater.current_version = "1.0.6";
    parts.installer = std::make_unique<RefusingInstaller>();
    parts.executable = "/opt/orlu/orlu";
    // Records the path and reports a failure. A real restart would replace the test process, and a
    // failure is what makes the command answer.
    parts.restarter = [this](const platform::Path& path) {
      restarted_ = path;
      return Status(error("exec refused in tests"));
    };
    services_ = std::make_unique<ShellServices>(std::move(parts), events_);
    add_service_commands(registry_, *services_);
  }

  // Dispatches a command as the given window and blocks until its answer arrives, on whichever
  // thread that happens. A command that never answers would hang the test here.
  Result<json> call(const std::string& name, const json& args, const char* window = "main") {
    // A promise can be moved but not copied; sharing it lets the callback be copied and keeps it
    // alive until the answer is set.
    auto promise = std::make_shared<std::promise<Result<json>>>();
    auto future = promise->get_future();
    registry_.dispatch(name, args, CallOrigin{window, ExecutionContext::local},
                       Responder([promise](CommandAnswer answer) {
                         // Both branches are wrapped in the same Result type because the
                         // conditional operator needs a common one.
                         promise->set_value(answer ? Result<json>(json(*answer))
                                                   : Result<json>(Error{answer.error()}));
                       }));
    return future.get();
  }

  // Members are destroyed in reverse order, so the sink and the registry, declared before the
  // services, outlive them.
  NoEvents events_;
  CommandRegistry registry_;
  testing::FakeTransport* transport_ = nullptr;
  std::unique_ptr<ShellServices> services_;
  platform::Path restarted_;
};

json fetch_args(const std::string& url) {
  return {{"method", "GET"},
          {"url", url},
          {"headers", json::array()},
          {"body", nullptr},
          {"timeoutMs", nullptr}};
}

// The page's typed map lists the shell's own commands in config/commands.json: the services
// register those of their modules.
TEST_F(ServiceCommands, RegistersTheConfiguredCommandsOfTheirModules) {
  // Counts the commands compared. Without the count, a changed prefix or an empty list would let
  // the test pass with nothing checked.
  std::size_t checked = 0;
  const auto check = [&](std::string_view name, bool refused) {
    for (const std::string_view module :
         {"plugin:http|", "plugin:updater|", "plugin:resources|", "plugin:process|"}) {
      if (name.starts_with(module)) {
        // A command marked as refused in the configuration must be absent from the registry, and
        // the others must be present.
        EXPECT_EQ(registry_.contains(name), !refused) << name;
        ++checked;
      }
    }
  };
#define ORLU_CHECK_SHELL_COMMAND(name, refused) check(name, refused);
  ORLU_SHELL_COMMANDS(ORLU_CHECK_SHELL_COMMAND)
#undef ORLU_CHECK_SHELL_COMMAND
  EXPECT_EQ(checked, 9u);
}

TEST_F(ServiceCommands, FetchIsCheckedAgainstTheGrantScopeAndTheServiceHost) {
  const std::string base(config::kServiceBaseUrl);
  // The 404 is deliberate: an error status from the server is still an answer, so the calls below
  // succeed and hand it on.
  transport_->answer(base + "/api/v1/gsi/latest", testing::ScriptedAnswer{404, {}, "", ""});
  auto rid = call("plugin:http|fetch", fetch_args(base + "/api/v1/gsi/latest"));
  ASSERT_TRUE(rid.ok()) << rid.error();
  // Fetching takes three calls: the first returns a request id, sending it returns the head with a
  // body id, and that id reads the body.
  auto head = call("plugin:http|fetch_send", {{"rid", *rid}});
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ((*head)["status"], 404);
  auto end = call("plugin:http|fetch_read_body", {{"rid", (*head)["bodyRid"]}});
  ASSERT_TRUE(end.ok());
  // The scripted body is empty, so the first read already reports the end.
  EXPECT_EQ((*end)["done"], true);

  // The second address cuts the 5 characters of "https" from the base and puts "http" in front, so
  // the host is right and just the scheme is wrong.
  for (const std::string& url :
       {std::string("https://other.example/api"), "http" + base.substr(5) + "/x"}) {
    auto refused = call("plugin:http|fetch", fetch_args(url));
    ASSERT_FALSE(refused.ok()) << url;
    EXPECT_EQ(refused.error(), "url not allowed on the configured scope: " + url);
  }
  // The address lies within the scope, so the refusal is due to the window.
  EXPECT_FALSE(call("plugin:http|fetch", fetch_args(base + "/x"), "overlay").ok())
      << "only the main window is granted";
}

// A fetch belongs to the calling window's page: replacing that page ends it.
TEST_F(ServiceCommands, AFetchEndsWithThePageOfItsWindow) {
  const std::string base(config::kServiceBaseUrl);
  auto rid = call("plugin:http|fetch", fetch_args(base + "/x"));
  ASSERT_TRUE(rid.ok()) << rid.error();
  // Another window's page has no part in this fetch, so the request stays open.
  services_->http().cancel_page("other");
  EXPECT_EQ(services_->http().open_ids(), 1u);
  services_->http().cancel_page("main");
  EXPECT_EQ(services_->http().open_ids(), 0u);
  // The id was valid before the page ended and is now treated like one that never existed.
  auto gone = call("plugin:http|fetch_send", {{"rid", *rid}});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "no request with id " + rid->dump());
}

TEST_F(ServiceCommands, RestartIsGrantedAndExitIsNot) {
  auto restart = call("plugin:process|restart", json::object());
  ASSERT_FALSE(restart.ok());
  // This is the fixture's own error text, which proves that the command got as far as the
  // restarter and passed its failure on.
  EXPECT_EQ(restart.error(), "exec refused in tests");
  EXPECT_EQ(restarted_, "/opt/orlu/orlu");
  EXPECT_FALSE(call("plugin:process|exit", json::object()).ok());
}

TEST_F(ServiceCommands, UpdaterUsesTheCompiledInEndpointAndKey) {
  ASSERT_TRUE(updater::parse_minisign_public_key(config::kUpdaterPubkey).ok())
      << "the configured key is a minisign public key";
  EXPECT_EQ(config::kUpdaterPubkey.size(), 152u);
  // The address expected once the architecture and the fixture's current version, 1.0.6, are
  // filled in.
  const std::string endpoint = std::string(config::kServiceBaseUrl) + "/api/v1/updates/linux/" +
                               std::string(updater::update_architecture()) + "/1.0.6";
  transport_->answer(endpoint, testing::ScriptedAnswer{204, {}, "", ""});
  auto none = call("plugin:updater|check", {{"timeoutMs", 10000}});
  ASSERT_TRUE(none.ok()) << none.error();
  // Status 204 means there is no update, which the page receives as null and not as an error.
  EXPECT_TRUE(none->is_null());
  ASSERT_EQ(transport_->hops().size(), 1u);
  EXPECT_EQ(transport_->hops()[0].url, endpoint);

  // The check above returned no update, so no resource was created and id 5 is unknown.
  auto unknown = call("plugin:resources|close", {{"rid", 5}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "no resource with id 5");
}

}  // namespace
}  // namespace orlu::shell

// The updater end to end: endpoint, package and signatures served by a local HTTPS server,
// keys and signatures made by Debian's minisign for this run, installed into a temp folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <fstream>
#include <mutex>

#include "platform/net/curl_http_transport.h"
#include "shell/updater/process_commands.h"
#include "shell/updater/updater_service.h"
#include "shell_services/answer_box.h"
#include "shell_services/fake_transport.h"
#include "shell_services/test_tools.h"
#include "support/base64.h"
#include "testing/fake_clock.h"
#include "testing/temp_dir.h"

namespace orlu::shell::updater {
namespace {

using nlohmann::json;
using testing::AnswerBox;
using testing::HttpsTestServer;
using testing::MinisignKeys;

class RecordingSink final : public EventSink {
 public:
  void emit(std::string_view event, json payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(event, std::move(payload));
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  std::vector<std::pair<std::string, json>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, json>> events_;
};

const std::string kOldProgram = "old program 1.0.6";

class Updater : public testing::HttpsServerTest {
 protected:
  void SetUp() override {
    HttpsServerTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    if (!testing::tool_available("minisign")) {
      GTEST_SKIP() << "minisign is not installed";
    }
    ASSERT_TRUE(testing::make_minisign_keys(keys_.path(), "maker", maker_));
    ASSERT_TRUE(testing::make_minisign_keys(keys_.path(), "other", other_));
    program_ = install_.path() / "orlu";
    testing::write_text_file(program_, kOldProgram);
    ::chmod(program_.c_str(), 0755);
    // Each test serves from its own folder, so tests may share the server.
    prefix_ = "/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    installer_ = std::make_unique<ExecutableFileInstaller>(program_);
  }

  std::unique_ptr<UpdaterService> updater(const MinisignKeys& trusted) {
    UpdaterSettings settings;
    settings.endpoint =
        server_->url(prefix_ + "/api/v1/updates/{{target}}/{{arch}}/{{current_version}}");
    settings.public_key = base64_encode(trusted.public_key_file_text());
    settings.current_version = "1.0.6";
    return std::make_unique<UpdaterService>(*transport_, settings, *installer_, sink_);
  }

  // Serves `served` as the package and an endpoint answer offering `version` with `signature`.
  void publish(const std::string& version, const std::string& served,
               const std::string& signature) {
    testing::write_text_file(server_->root() / (prefix_.substr(1) + "/pkg/orlu-" + version),
                             served);
    const json answer = {{"version", version},
                         {"notes", "  Faster overlay  "},
                         {"pub_date", "2026-05-01T10:00:00Z"},
                         {"url", server_->url(prefix_ + "/pkg/orlu-" + version)},
                         {"signature", base64_encode(signature)}};
    testing::write_text_file(server_->root() / (prefix_.substr(1) + "/api/v1/updates/linux/" +
                                                std::string(update_architecture()) + "/1.0.6"),
                             answer.dump());
  }

  std::string sign(const MinisignKeys& keys, const std::string& package, bool legacy = false) {
    const auto file = keys_.path() / "to-sign";
    testing::write_text_file(file, package);
    return testing::minisign_sign(keys, file, "timestamp:1 file:orlu", legacy);
  }

  Result<json> check(UpdaterService& service) {
    AnswerBox box;
    service.check({{"timeoutMs", 10000}}, box.completion());
    return box.get();
  }

  Result<json> install(UpdaterService& service, const json& offer) {
    AnswerBox box;
    service.download_and_install(
        {{"rid", offer["rid"]}, {"onEvent", "update-progress"}, {"timeoutMs", 120000}},
        box.completion());
    return box.get();
  }

  // Nothing but the old program in its folder.
  void expect_nothing_installed() {
    EXPECT_EQ(testing::read_text_file(program_), kOldProgram);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(install_.path())) {
      ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
  }

  testing::TempDir keys_;
  testing::TempDir install_;
  MinisignKeys maker_;
  MinisignKeys other_;
  std::filesystem::path program_;
  std::string prefix_;
  RecordingSink sink_;
  std::unique_ptr<ExecutableFileInstaller> installer_;
};

TEST_F(Updater, InstallsASignedNewerPackageWithProgressEvents) {
  for (const bool legacy : {false, true}) {
    testing::write_text_file(program_, kOldProgram);
    sink_.clear();
    const std::string package = std::string(
                                    "\x7f"
                                    "ELF orlu 1.0.7 ") +
                                std::string(300000, legacy ? 'l' : 'p');
    publish("1.0.7", package, sign(maker_, package, legacy));
    auto service = updater(maker_);

    auto offer = check(*service);
    ASSERT_TRUE(offer.ok()) << offer.error();
    ASSERT_TRUE(offer->is_object()) << *offer;
    EXPECT_EQ((*offer)["currentVersion"], "1.0.6");
    EXPECT_EQ((*offer)["version"], "1.0.7");
    EXPECT_EQ((*offer)["date"], "2026-05-01T10:00:00Z");
    EXPECT_EQ((*offer)["body"], "  Faster overlay  ") << "the page trims the notes itself";
    EXPECT_EQ((*offer)["rawJson"]["version"], "1.0.7") << "the endpoint's answer as it came";
    EXPECT_EQ((*offer)["rawJson"]["notes"], "  Faster overlay  ");

    auto done = install(*service, *offer);
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_TRUE(done->is_null());
    EXPECT_EQ(testing::read_text_file(program_), package);
    struct stat info {};
    ASSERT_EQ(::stat(program_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u) << "the new program stays executable";

    const auto events = sink_.events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().first, "update-progress");
    EXPECT_EQ(events.front().second,
              json({{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
    EXPECT_EQ(events.back().second, json({{"event", "Finished"}}));
    std::size_t downloaded = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      ASSERT_EQ(events[i].second["event"], "Progress");
      downloaded += events[i].second["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(downloaded, package.size());
  }
}

TEST_F(Updater, RefusesAnythingButTheMakersIntactPackageAndInstallsNothing) {
  const std::string package = "ELF orlu 1.0.7 genuine";
  const std::string good = sign(maker_, package);
  const std::string tampered_comment = [&] {
    std::string text = good;
    const auto at = text.find("\ntrusted comment: ") + 18;
    text.replace(at, 11, "timestamp:9");
    return text;
  }();
  struct Case {
    const char* name;
    std::string served;
    std::string signature;
    std::string error;
  };
  const Case cases[] = {
      {"tampered package", "ELF orlu 1.0.7 evil!!", good,
       "the update's signature does not match the package"},
      {"another key", package, sign(other_, package), "the update is signed with another key"},
      {"tampered trusted comment", package, tampered_comment,
       "the update signature's trusted comment does not match its global signature"},
      {"no signature", package, "", "invalid update answer: signature is missing"},
  };
  for (const auto& c : cases) {
    publish("1.0.7", c.served, c.signature);
    auto service = updater(maker_);
    auto offer = check(*service);
    Result<json> outcome = offer;
    if (offer.ok()) {
      ASSERT_TRUE(offer->is_object()) << c.name;
      outcome = install(*service, *offer);
    }
    ASSERT_FALSE(outcome.ok()) << c.name;
    EXPECT_EQ(outcome.error().substr(0, c.error.size()), c.error) << c.name;
    expect_nothing_installed();
  }
}

TEST_F(Updater, OffersNothingThatIsNotNewer) {
  for (const char* version : {"1.0.6", "1.0.5", "1.0.6-rc.1"}) {
    const std::string package = std::string("ELF orlu ") + version;
    publish(version, package, sign(maker_, package));
    auto service = updater(maker_);
    auto offer = check(*service);
    ASSERT_TRUE(offer.ok()) << offer.error();
    EXPECT_TRUE(offer->is_null()) << version;
    expect_nothing_installed();
  }
}

TEST_F(Updater, ReportsEndpointFailuresAndUnknownOffers) {
  auto service = updater(maker_);
  auto missing = check(*service);  // nothing published: 404
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "the update endpoint answered HTTP 404");

  AnswerBox unknown;
  service->download_and_install(
      {{"rid", 42}, {"onEvent", "update-progress"}, {"timeoutMs", nullptr}}, unknown.completion());
  EXPECT_EQ(unknown.get().error(), "no update with id 42");

  UpdaterSettings unkeyed;
  unkeyed.endpoint = server_->url("/status/204");
  unkeyed.current_version = "1.0.6";
  UpdaterService no_key(*transport_, unkeyed, *installer_, sink_);
  AnswerBox refused;
  no_key.check({{"timeoutMs", nullptr}}, refused.completion());
  auto answer = refused.get();
  ASSERT_FALSE(answer.ok()) << "without a public key no update is offered";
}

TEST_F(Updater, AClosedOfferCannotBeInstalled) {
  const std::string package = "ELF orlu 1.0.7";
  publish("1.0.7", package, sign(maker_, package));
  auto service = updater(maker_);
  auto offer = check(*service);
  ASSERT_TRUE(offer.ok() && offer->is_object());
  EXPECT_TRUE(service->close((*offer)["rid"].get<std::uint32_t>()));
  EXPECT_FALSE(service->close((*offer)["rid"].get<std::uint32_t>()));
  auto outcome = install(*service, *offer);
  ASSERT_FALSE(outcome.ok());
  expect_nothing_installed();
}

// The package streams into a file beside the program (not into memory), is verified from
// there, and its progress comes at most every 100 ms of the clock, not per network piece.
TEST(UpdaterDownload, StreamsToTheFileBesideTheProgramWithPacedProgress) {
  if (!testing::tool_available("minisign")) {
    GTEST_SKIP() << "minisign is not installed";
  }
  testing::TempDir keys;
  testing::TempDir folder;
  MinisignKeys maker;
  ASSERT_TRUE(testing::make_minisign_keys(keys.path(), "maker", maker));
  const std::string package =
      "\x7f"
      "ELF orlu 1.0.7 " +
      std::string(1 << 20, 'p');
  testing::write_text_file(keys.path() / "package", package);
  const std::string signature =
      testing::minisign_sign(maker, keys.path() / "package", "timestamp:1 file:orlu", false);
  ASSERT_FALSE(signature.empty());
  const std::filesystem::path program = folder.path() / "orlu";
  testing::write_text_file(program, kOldProgram);

  testing::FakeTransport transport;
  const std::string endpoint = "https://updates.example/u/{{target}}/{{arch}}/{{current_version}}";
  const json answer = {{"version", "1.0.7"},
                       {"url", "https://updates.example/pkg"},
                       {"signature", base64_encode(signature)}};
  transport.answer(fill_update_endpoint(endpoint, kUpdateTarget, update_architecture(), "1.0.6"),
                   testing::ScriptedAnswer{200, {}, answer.dump(), ""});
  constexpr std::size_t kPiece = 4096;
  transport.answer(
      "https://updates.example/pkg",
      testing::ScriptedAnswer{
          200, {{"content-length", std::to_string(package.size())}}, package, "", kPiece});
  std::vector<std::uintmax_t> staged_sizes;
  const std::filesystem::path staged =
      folder.path() / (".orlu.update-" + std::to_string(::getpid()));
  transport.before_each_piece([&](std::size_t delivered) {
    std::error_code missing;
    if (delivered > 0 && std::filesystem::file_size(staged, missing) == delivered) {
      staged_sizes.push_back(delivered);
    }
  });

  UpdaterSettings settings;
  settings.endpoint = endpoint;
  settings.public_key = base64_encode(maker.public_key_file_text());
  settings.current_version = "1.0.6";
  ExecutableFileInstaller installer(program);
  RecordingSink sink;
  orlu::testing::FakeClock clock;
  clock.step_each_reading(std::chrono::milliseconds(10));  // each reading 10 ms after the last
  UpdaterService service(transport, settings, installer, sink, clock);
  AnswerBox checked;
  service.check({{"timeoutMs", nullptr}}, checked.completion());
  auto offer = checked.get();
  ASSERT_TRUE(offer.ok() && offer->is_object()) << (offer.ok() ? offer->dump() : offer.error());
  AnswerBox installed;
  service.download_and_install({{"rid", (*offer)["rid"]}, {"onEvent", "p"}, {"timeoutMs", nullptr}},
                               installed.completion());
  auto done = installed.get();
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(testing::read_text_file(program), package);
  EXPECT_FALSE(std::filesystem::exists(staged));

  const std::size_t pieces = (package.size() + kPiece - 1) / kPiece;
  EXPECT_EQ(staged_sizes.size(), pieces - 1) << "every piece was on disk before the next came";
  const auto events = sink.events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().second["event"], "Started");
  EXPECT_EQ(events.back().second["event"], "Finished");
  std::size_t downloaded = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i].second["event"], "Progress");
    downloaded += events[i].second["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(downloaded, package.size());
  // One reading of the clock per piece, 10 ms each: at most one event per 100 ms, plus the rest.
  const std::size_t progress_events = events.size() - 2;
  EXPECT_LE(progress_events, pieces * 10 / 100 + 1);
  EXPECT_GE(progress_events, pieces * 10 / 100 - 1);
}

// A download cut by a kill leaves its package behind; the next download removes it unless the
// process that wrote it still runs (another copy downloading too).
TEST(UpdaterDownload, StagingRemovesThePackagesOfEndedDownloadsOnly) {
  orlu::testing::TempDir folder;
  const std::filesystem::path program = folder.path() / "orlu";
  testing::write_text_file(program, kOldProgram);
  std::uint64_t pid_max = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> pid_max;
  ASSERT_GT(pid_max, 0u);
  const auto package = [&](std::uint64_t pid) {
    return folder.path() / (".orlu.update-" + std::to_string(pid));
  };
  const std::uint64_t ended = pid_max + 1;  // above the system's largest: never runs
  const std::uint64_t running = static_cast<std::uint64_t>(::getppid());
  testing::write_text_file(package(ended), "half a package");
  testing::write_text_file(package(running), "half a package");

  ExecutableFileInstaller installer(program);
  auto staged = installer.stage();
  ASSERT_TRUE(staged.ok()) << staged.error();
  EXPECT_FALSE(std::filesystem::exists(package(ended)));
  EXPECT_TRUE(std::filesystem::exists(package(running)));
  EXPECT_TRUE(std::filesystem::exists(package(static_cast<std::uint64_t>(::getpid()))));
  EXPECT_EQ(testing::read_text_file(program), kOldProgram);
}

}  // namespace
}  // namespace orlu::shell::updater

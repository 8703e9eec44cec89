/*
 * Connects the updater to the platform's process restart and executable staging. The installer
 * hands out a staged package that forwards appending, reading back and putting in place to the
 * platform file it owns.
 */
#include "shell/updater/process_commands.h"

#include "platform/executable_install.h"

namespace orlu::shell::updater {

Result<nlohmann::json> ProcessCommands::restart(const nlohmann::json&) {
  // A working restart does not come back, so reaching the next line is a failure even if the
  // status says success; that case gets a generic text.
  const Status failed = restarter_(executable_);
  return Error{failed ? std::string("cannot restart the program") : failed.error()};
}

namespace {

class StagedPackage final : public PackageFile {
 public:
  explicit StagedPackage(std::unique_ptr<platform::StagedExecutable> file)
      : file_(std::move(file)) {}
  Status append(std::string_view bytes) override { return file_->append(bytes); }
  Status read_back(const std::function<void(std::string_view piece)>& piece) override {
    return file_->read_back(piece);
  }
  Status put_in_place() override { return file_->put_in_place(); }

 private:
  std::unique_ptr<platform::StagedExecutable> file_;
};

}  // namespace

Result<std::unique_ptr<PackageFile>> ExecutableFileInstaller::stage() {
  auto file = platform::StagedExecutable::create_beside(target_);
  if (!file) {
    return Error{file.error()};
  }
  return std::unique_ptr<PackageFile>(std::make_unique<StagedPackage>(std::move(*file)));
}

}  // namespace orlu::shell::updater

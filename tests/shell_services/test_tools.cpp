/*
 * Provides shell, file, signing and HTTPS server helpers for the service tests. The signing
 * helpers copy fixed key pairs and run minisign through the shell; the server helper makes a test
 * CA, starts a node process and learns its port from its output. That server is started at most
 * once per test process and shared by the tests, which are skipped with a reason when it cannot
 * run. Missing tools and failed commands are reported by return value, so callers must check it.
 */
#include "shell_services/test_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "testing/temp_dir.h"

// POSIX leaves it to the program to declare this; the spawned server is given our environment
// through it.
extern char** environ;

namespace orlu::testing {

namespace {

const std::filesystem::path kFixtures = ORLU_SHELL_FIXTURES_DIR;

// The server process and its folders; its standard input stays open for our lifetime, and the
// server exits when it closes.
struct ServerProcess {
  TempDir folder;
  pid_t pid = -1;
  int input = -1;
  HttpsTestServer server;

  ~ServerProcess() {
    // Closing comes before waiting: the server exits when its input closes, so the other order
    // would wait forever. The folder is removed after this body, when the server no longer uses
    // it.
    if (input >= 0) {
      ::close(input);
    }
    // The check matters because waitpid with -1 would wait for any child.
    if (pid > 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
};

}  // namespace

bool tool_available(const std::string& name) {
  // command -v is built into the shell, so it needs no further program to look the name up.
  return run_command("command -v " + shell_quote(name) + " >/dev/null 2>&1");
}

bool run_command(const std::string& command) {
  const int status = std::system(command.c_str());
  // True just for a normal exit with code 0; a shell that could not be started or was ended by a
  // signal counts as failure.
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the quoting is closed, an
      // escaped quote added and the quoting opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Gives an empty string for a file that cannot be opened, the same as for an empty file. Binary
// mode and the stream copy keep zero bytes.
std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

void write_text_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

std::string MinisignKeys::public_key_file_text() const {
  return read_text_file(public_file);
}

bool make_minisign_keys(const std::filesystem::path& folder, const std::string& name,
                        MinisignKeys& keys) {
  keys.public_file = folder / (name + ".pub");
  keys.secret_file = folder / (name + ".key");
  std::error_code failure;
  // The pairs are copied from the fixtures, not generated, so key ids are the same on each run. A
  // failed copy returns false, with the paths in `keys` already set.
  for (const auto& [from, to] :
       {std::pair{kFixtures / "minisign" / (name + ".pub"), keys.public_file},
        std::pair{kFixtures / "minisign" / (name + ".key"), keys.secret_file}}) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                               failure);
    if (failure) {
      return false;
    }
  }
  return true;
}

std::string minisign_sign(const MinisignKeys& keys, const std::filesystem::path& file,
                          const std::string& trusted_comment, bool legacy) {
  const std::filesystem::path signature = file.string() + ".minisig";
  // Signing the same file again uses the same path, so an earlier signature is removed first and
  // cannot be taken for the new one.
  std::filesystem::remove(signature);
  if (!run_command(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " +
                   shell_quote(keys.secret_file.string()) + " -m " + shell_quote(file.string()) +
                   " -t " + shell_quote(trusted_comment) + " -x " +
                   shell_quote(signature.string()) + " >/dev/null 2>&1")) {
    // Empty text stands for a failed signing, as a real signature file is never empty.
    return "";
  }
  return read_text_file(signature);
}

std::string HttpsTestServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

HttpsTestServer* HttpsTestServer::shared(std::string& why) {
  // Kept across calls because the start below runs once: later callers get the same reason without
  // a second attempt.
  static std::string failure;
  static std::unique_ptr<ServerProcess> process = []() -> std::unique_ptr<ServerProcess> {
    if (!tool_available("node") || !tool_available("openssl")) {
      failure = "node or openssl is not installed";
      return nullptr;
    }
    auto started = std::make_unique<ServerProcess>();
    const auto certs = started->folder.path() / "certs";
    const auto root = started->folder.path() / "root";
    std::filesystem::create_directories(certs);
    std::filesystem::create_directories(root);
    if (!run_command(shell_quote((kFixtures / "make_test_ca.sh").string()) + " " +
                     shell_quote(certs.string()))) {
      failure = "making the test CA failed";
      return nullptr;
    }
    int to_server[2];
    int from_server[2];
    // Close-on-exec keeps the pipe ends out of node, while the copies made on 0 and 1 survive. If
    // node inherited the write end of its own input, it would never see that input close.
    if (::pipe2(to_server, O_CLOEXEC) != 0 || ::pipe2(from_server, O_CLOEXEC) != 0) {
      failure = "pipe failed";
      return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
    const std::string script = (kFixtures / "https_server.js").string();
    std::string node = "node";
    std::string certs_arg = certs.string();
    std::string root_arg = root.string();
    char* argv[] = {node.data(), const_cast<char*>(script.c_str()), certs_arg.data(),
                    root_arg.data(), nullptr};
    const int spawned = posix_spawnp(&started->pid, "node", &actions, nullptr, argv, environ);
    // After the spawn we close our copies of node's pipe ends, so a node that dies early gives end
    // of file below instead of a wait without end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_server[0]);
    ::close(from_server[1]);
    // Stored before the spawn result is checked, so the destructor closes it on the failure paths
    // too.
    started->input = to_server[1];
    if (spawned != 0) {
      ::close(from_server[0]);
      // The pid is not defined after a failed spawn; -1 keeps the destructor from waiting on it.
      started->pid = -1;
      failure = "cannot start node";
      return nullptr;
    }
    FILE* output = ::fdopen(from_server[0], "r");
    unsigned port = 0;
    // Blocks until the server prints its port, which also tells us that it has started.
    const bool read = output != nullptr && std::fscanf(output, "port %u", &port) == 1;
    if (output != nullptr) {
      std::fclose(output);
    }
    // The upper bound keeps the cast to 16 bits exact. Returning here destroys `started`, which
    // ends the server.
    if (!read || port == 0 || port > 65535) {
      failure = "the test server did not report its port";
      return nullptr;
    }
    started->server.port_ = static_cast<std::uint16_t>(port);
    started->server.ca_file_ = certs / "ca.pem";
    started->server.root_ = root;
    return started;
  }();
  // Empty when the server is running.
  why = failure;
  return process ? &process->server : nullptr;
}

// Each test gets its own transport, set to accept the test CA, over the one shared server.
void HttpsServerTest::SetUp() {
  std::string why;
  server_ = HttpsTestServer::shared(why);
  if (server_ == nullptr) {
    GTEST_SKIP() << why;
  }
  transport_ = std::make_unique<platform::CurlHttpTransport>(
      platform::CurlTransportOptions{server_->ca_file().string()});
}

}  // namespace orlu::testing

// What the shell service tests make at test time: a CA and a local HTTPS server on 127.0.0.1
// (openssl, Node.js), and minisign keys and signatures (Debian's minisign).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/net/curl_http_transport.h"

namespace orlu::testing {

// True when `name` is a command on the PATH.
bool tool_available(const std::string& name);

// Runs `command` through the shell; true when it exits with 0.
bool run_command(const std::string& command);

// Single-quotes `text` for the shell.
std::string shell_quote(const std::string& text);

std::string read_text_file(const std::filesystem::path& path);
void write_text_file(const std::filesystem::path& path, const std::string& text);

// A fixed key pair of minisign's own format (no password), copied into `folder` as name.pub
// and name.key; "maker" and "other" exist. Fixed keys keep every run alike: the maker's key id
// begins with a 0 digit, which minisign leaves out of its comment line.
struct MinisignKeys {
  std::filesystem::path public_file;
  std::filesystem::path secret_file;
  std::string public_key_file_text() const;
};
bool make_minisign_keys(const std::filesystem::path& folder, const std::string& name,
                        MinisignKeys& keys);

// Signs `file` with minisign; answers the signature file's text (empty on failure).
std::string minisign_sign(const MinisignKeys& keys, const std::filesystem::path& file,
                          const std::string& trusted_comment, bool legacy);

// One server for the whole test program, started on first use. Files put under root() are
// served at their path; see fixtures/https_server.js for the other routes.
class HttpsTestServer {
 public:
  // Null when node or openssl is missing or the server did not start (reason in `why`).
  static HttpsTestServer* shared(std::string& why);

  std::uint16_t port() const { return port_; }
  const std::filesystem::path& ca_file() const { return ca_file_; }
  const std::filesystem::path& root() const { return root_; }
  // "https://127.0.0.1:<port>" + path.
  std::string url(const std::string& path) const;

 private:
  std::uint16_t port_ = 0;
  std::filesystem::path ca_file_;
  std::filesystem::path root_;
};

// A test over the shared HTTPS server with a transport that trusts its CA; skipped when the
// server cannot run here. Subclasses call this SetUp first and return when it skipped.
class HttpsServerTest : public ::testing::Test {
 protected:
  void SetUp() override;

  HttpsTestServer* server_ = nullptr;
  std::unique_ptr<platform::CurlHttpTransport> transport_;
};

}  // namespace orlu::testing

/*
 * Turns minisign key and signature text into fixed-size byte arrays and checks a message against
 * them with libsodium. Both parsers unwrap an optional outer Base64 layer, split the text into
 * lines, then decode the payload lines and test their exact size before copying bytes out.
 * Verification takes the two parsed values and a source that delivers the message in pieces,
 * follows the pre-hashed or the legacy path, and succeeds only when both the message signature and
 * the global signature hold.
 */
#include "shell/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "shell/updater/ed25519_stream.h"
#include "support/base64.h"

namespace orlu::shell::updater {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix: what follows it is signed byte for byte, so a space
// left in the comment would make the global signature fail.
constexpr std::string_view kTrusted = "trusted comment: ";

// The file's lines without their line ends ("\r\n" tolerated).
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. Blank lines in between are kept, so
  // positions still count, but a final newline adds no empty line: "a\r\nb\n" gives "a" and "b".
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trim_line(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                           text.front() == '\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                           text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view from) {
  // Copies N bytes without looking at the length of `from`, so callers must check the decoded size
  // first.
  std::memcpy(out.data(), from.data(), N);
}

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

Result<MinisignPublicKey> read_key_line(std::string_view line) {
  auto raw = base64_decode(trim_line(line));
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, hence the offsets 0, 2
  // and 10 below.
  if (!raw || raw->size() != 42) {
    return error("invalid updater public key: its key line is not 42 bytes of Base64");
  }
  if (raw->substr(0, 2) != "Ed") {
    return error("invalid updater public key: not an Ed25519 key");
  }
  MinisignPublicKey key;
  copy_bytes(key.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(key.key, std::string_view(*raw).substr(10, 32));
  return key;
}

}  // namespace

std::string key_id_text(const MinisignKeyId& id) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Walks from the last byte to the first because the id is stored little-endian: bytes 01 00 00
  // 00 00 00 00 00 give "0000000000000001". Decrementing inside the condition keeps the unsigned
  // index from wrapping.
  for (std::size_t i = id.size(); i-- > 0;) {
    text.push_back(kDigits[id[i] >> 4]);
    text.push_back(kDigits[id[i] & 0x0f]);
  }
  return text;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  std::string decoded;
  text = trim_line(text);
  if (text.substr(0, kUntrusted.size()) != kUntrusted) {
    // Base64 that decodes to anything but a key file falls through to the bare key line, which is
    // Base64 too. `decoded` must own the bytes here, as `text` and the lines cut from it are only
    // views.
    if (auto file = base64_decode(text); file && file->substr(0, kUntrusted.size()) == kUntrusted) {
      decoded = std::move(*file);
      text = decoded;
    } else {
      return read_key_line(text);
    }
  }
  const auto lines = lines_of(text);
  if (lines.size() < 2) {
    return error("invalid updater public key: the key file has no key line");
  }
  return read_key_line(lines[1]);
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  std::string decoded;
  text = trim_line(text);
  if (text.substr(0, kUntrusted.size()) != kUntrusted) {
    auto file = base64_decode(text);
    if (!file) {
      return error("invalid update signature: neither a signature file nor its Base64");
    }
    decoded = std::move(*file);
    text = decoded;
  }
  const auto lines = lines_of(text);
  if (lines.size() < 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[2].substr(0, kTrusted.size()) != kTrusted) {
    return error("invalid update signature: expected four lines with two comments");
  }
  auto main = base64_decode(trim_line(lines[1]));
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
  if (!main || main->size() != 74) {
    return error("invalid update signature: its signature line is not 74 bytes of Base64");
  }
  MinisignSignature signature;
  const std::string_view algorithm = std::string_view(*main).substr(0, 2);
  if (algorithm == "ED") {
    signature.prehashed = true;
  } else if (algorithm != "Ed") {
    return error("invalid update signature: unknown algorithm");
  }
  copy_bytes(signature.key_id, std::string_view(*main).substr(2, 8));
  copy_bytes(signature.signature, std::string_view(*main).substr(10, 64));
  // Not trimmed, unlike the Base64 lines: the comment is part of what the global signature covers.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = base64_decode(trim_line(lines[3]));
  if (!global || global->size() != 64) {
    return error("invalid update signature: its global signature is not 64 bytes of Base64");
  }
  copy_bytes(signature.global_signature, *global);
  return signature;
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       const MessageSource& message) {
  if (sodium_init() < 0) {
    return error("cannot start the signature check");
  }
  // Compared before the message is read, so a wrong key costs no pass over the package and the
  // error can name both ids.
  if (signature.key_id != key.key_id) {
    return error("the update is signed with another key (key id " + key_id_text(signature.key_id) +
                 ", expected " + key_id_text(key.key_id) + ")");
  }
  // Both kinds read the package once, piece by piece; neither holds it whole.
  bool matches = false;
  if (signature.prehashed) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_state state;
    // No key is given, so this is a plain BLAKE2b with 64 bytes of output, and the signature is
    // then checked over those 64 bytes instead of the message.
    crypto_generichash_init(&state, nullptr, 0, digest.size());
    const Status read = message([&state](std::string_view piece) {
      crypto_generichash_update(&state, bytes_of(piece), piece.size());
    });
    // A source that fails midway ends the check here, so the digest of a partial message is never
    // compared.
    if (!read) {
      return read;
    }
    crypto_generichash_final(&state, digest.data(), digest.size());
    matches = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                          key.key.data()) == 0;
  } else {
    Ed25519StreamVerifier legacy(signature.signature, key.key);
    if (Status read = message([&legacy](std::string_view piece) { legacy.update(piece); }); !read) {
      return read;
    }
    matches = legacy.finish();
  }
  if (!matches) {
    return error("the update's signature does not match the package");
  }
  // The global signature covers the 64 raw signature bytes followed by the comment, which ties the
  // comment to this one signature. The length is passed explicitly because the signature may
  // contain zero bytes.
  std::string global(reinterpret_cast<const char*>(signature.signature.data()),
                     signature.signature.size());
  global += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(), bytes_of(global),
                                  global.size(), key.key.data()) != 0) {
    return error("the update signature's trusted comment does not match its global signature");
  }
  return {};
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::string_view message) {
  // Wraps the whole message as a source with a single piece. Capturing by reference is enough,
  // since the source is called only before this returns.
  return verify_minisign(key, signature,
                         [message](const std::function<void(std::string_view)>& piece) {
                           piece(message);
                           return Status();
                         });
}

}  // namespace orlu::shell::updater

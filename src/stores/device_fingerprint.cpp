/*
 * Reduces the machine's firmware values, or failing those its GUID, to one SHA-256 digest in hex.
 * Each value is normalised and dropped if it identifies nothing; the rest become labelled lines,
 * joined behind a fixed prefix and hashed. Labels, line order and normalisation all feed the
 * digest, so changing one of them changes the hash of existing devices.
 */
#include "stores/device_fingerprint.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "stores/unicode_lowercase.h"
#include "support/sha256.h"
#include "support/unicode_text.h"

namespace orlu::stores {
namespace {

// Values firmware vendors leave in place of a real identifier.
constexpr std::array<std::string_view, 7> kPlaceholders = {
    "none",
    "unknown",
    "not specified",
    "default string",
    "to be filled by oem",
    "to be filled by o.e.m.",
    "system serial number",
};

bool is_ascii_alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string keep_ascii_alphanumerics(std::string_view text) {
  std::string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), is_ascii_alphanumeric);
  return out;
}

std::optional<std::string> normalize_fingerprint_value(std::string_view text) {
  std::string collapsed;
  WhitespaceWords words(text);
  // Rebuilding the text from its words lets oddly spaced values meet the table: "  Default
  // String " becomes "Default String", then "default string", and is refused.
  while (const auto word = next_whitespace_word(words)) {
    if (!collapsed.empty()) {
      collapsed.push_back(' ');
    }
    collapsed += *word;
  }
  std::string lowered = to_unicode_lowercase(collapsed);
  if (lowered.empty() ||
      std::find(kPlaceholders.begin(), kPlaceholders.end(), lowered) != kPlaceholders.end()) {
    return std::nullopt;
  }
  const std::string significant = keep_ascii_alphanumerics(lowered);
  const auto only = [&significant](char c) {
    return std::all_of(significant.begin(), significant.end(), [c](char s) { return s == c; });
  };
  // Punctuation is left out of this test, so "0000-0000" counts as only zeros and "ab-1" as three
  // characters; both are refused. The value returned keeps its punctuation.
  if (significant.size() < 4 || only('0') || only('f')) {
    return std::nullopt;
  }
  return lowered;
}

std::vector<std::string> fingerprint_lines(const SmbiosIdentity& smbios,
                                           const std::optional<std::string>& machine_guid) {
  std::vector<std::string> lines;
  const auto add = [&lines](std::string_view label, const std::optional<std::string>& value) {
    if (!value) {
      return;
    }
    if (std::optional<std::string> normalised = normalize_fingerprint_value(*value)) {
      lines.push_back(std::string(label) + *normalised);
    }
  };
  add("system_uuid=", smbios.system_uuid);
  add("baseboard_serial=", smbios.baseboard_serial);
  if (lines.empty()) {
    add("machine_guid=", machine_guid);
  }
  return lines;
}

std::string fingerprint_hash_input(const std::vector<std::string>& lines) {
  std::string input(kFingerprintPrefix);
  for (const std::string& line : lines) {
    // The separator keeps line boundaries in the hash: "ab", "c" and "a", "bc" give different
    // inputs.
    input.push_back('\0');
    input += line;
  }
  return input;
}

std::optional<std::string> get_device_fingerprint_hash(platform::FirmwareSource& firmware) {
  const SmbiosIdentity smbios = read_smbios_identity(firmware, kFingerprintFirmwareProvider);
  const std::optional<std::string> machine_guid = firmware.machine_guid();
  const std::vector<std::string> lines = fingerprint_lines(smbios, machine_guid);
  // Hashing the prefix alone would give all unidentified machines the same fingerprint.
  if (lines.empty()) {
    return std::nullopt;
  }
  return to_hex(sha256(fingerprint_hash_input(lines)));
}

}  // namespace orlu::stores

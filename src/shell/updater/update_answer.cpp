/*
 * Builds the update endpoint's address from a template and turns the HTTP answer into an offer, no
 * offer or an error. The status is judged first, then the JSON shape, then the fields, and last
 * the version against the running one, so only a well-formed and strictly newer answer becomes an
 * offer.
 */
#include "shell/updater/update_answer.h"

#include "shell/text_replace.h"

namespace orlu::shell::updater {

namespace {

Result<std::optional<std::string>> optional_text(const nlohmann::json& answer, const char* key) {
  const auto it = answer.find(key);
  // An absent key and an explicit null mean the same; any other non-text value is an error.
  if (it == answer.end() || it->is_null()) {
    return std::optional<std::string>();
  }
  if (!it->is_string()) {
    return error(std::string("invalid update answer: ") + key + " must be a text");
  }
  return std::optional<std::string>(it->get<std::string>());
}

Result<std::string> required_text(const nlohmann::json& answer, const char* key) {
  auto text = optional_text(answer, key);
  if (!text) {
    return Error{text.error()};
  }
  // An empty text counts as missing too, so callers get a non-empty value or an error.
  if (!*text || (*text)->empty()) {
    return error(std::string("invalid update answer: ") + key + " is missing");
  }
  return std::move(**text);
}

}  // namespace

std::string_view update_architecture() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#else
  return "unknown";
#endif
}

std::string fill_update_endpoint(std::string_view endpoint_template, std::string_view target,
                                 std::string_view arch, std::string_view current_version) {
  std::string url(endpoint_template);
  // The passes run in turn over the same string, so a value filled in earlier is also searched by
  // the later ones.
  replace_all(url, "{{target}}", target);
  replace_all(url, "{{arch}}", arch);
  replace_all(url, "{{current_version}}", current_version);
  return url;
}

Result<std::optional<UpdateOffer>> read_update_answer(int status, std::string_view body,
                                                      const SemanticVersion& current) {
  if (status == 204) {
    return std::optional<UpdateOffer>();
  }
  if (status != 200) {
    return error("the update endpoint answered HTTP " + std::to_string(status));
  }
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object and
  // so ends in the same error as a list or a number.
  const auto answer = nlohmann::json::parse(body, nullptr, false);
  if (!answer.is_object()) {
    return error("invalid update answer: not a JSON object");
  }
  UpdateOffer offer;
  auto version = required_text(answer, "version");
  auto url = required_text(answer, "url");
  auto signature = required_text(answer, "signature");
  auto notes = optional_text(answer, "notes");
  auto date = optional_text(answer, "pub_date");
  // All five results are checked before any is dereferenced; the first failure in this order is
  // the one reported.
  for (const std::string* failure :
       {version ? nullptr : &version.error(), url ? nullptr : &url.error(),
        signature ? nullptr : &signature.error(), notes ? nullptr : &notes.error(),
        date ? nullptr : &date.error()}) {
    if (failure) {
      return Error{*failure};
    }
  }
  const auto parsed = parse_semantic_version(*version);
  if (!parsed) {
    return error("invalid update answer: not a semantic version: " + *version);
  }
  // With 1.2.0 running, 1.2.0-beta is lower and 1.2.0+5 is equal, so neither is offered.
  if (compare_versions(*parsed, current) <= 0) {
    return std::optional<UpdateOffer>();
  }
  offer.version = std::move(*version);
  offer.url = std::move(*url);
  offer.signature = std::move(*signature);
  offer.notes = std::move(*notes);
  offer.date = std::move(*date);
  offer.raw = answer;
  return std::optional<UpdateOffer>(std::move(offer));
}

}  // namespace orlu::shell::updater

/*
 * Runs minisign key and signature parsing and verification against output of the installed
 * minisign program. The fixture places two key pairs, maker and other, in a temporary folder and
 * writes a small package; its tests sign that package, then pass the signature text through the
 * fixture's `verify` under the maker's key. Error texts are compared where a test must prove which
 * check refused the input. The last test builds its text by hand and does not use the fixture, so
 * it also runs where minisign is missing.
 */
#include <gtest/gtest.h>

#include "shell/updater/minisign.h"
#include "shell_services/test_tools.h"
#include "support/base64.h"
#include "testing/temp_dir.h"

namespace orlu::shell::updater {
namespace {

using orlu::testing::MinisignKeys;

// Replaces line `index` (0-based) of a signature file.
std::string with_line(const std::string& file, std::size_t index, const std::string& line) {
  // Splits at newlines and joins again, so the text must end in a newline. The result ends in one
  // too, and the lines other than `index` keep their content.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find('\n', start);
    lines.push_back(file.substr(start, end - start));
    start = end + 1;
  }
  // at() throws when the file has fewer lines than expected, so a test cannot go on with text that
  // was never changed.
  lines.at(index) = line;
  std::string out;
  for (const auto& l : lines) {
    out += l + "\n";
  }
  return out;
}

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests below may rely on the
    // keys and the message being there.
    if (!orlu::testing::tool_available("minisign")) {
      GTEST_SKIP() << "minisign is not installed";
    }
    ASSERT_TRUE(orlu::testing::make_minisign_keys(dir_.path(), "maker", maker_));
    ASSERT_TRUE(orlu::testing::make_minisign_keys(dir_.path(), "other", other_));
    message_ = dir_.path() / "package";
    // The literal is split after \x7f because a hex escape takes in all hex digits that follow,
    // and E is one. The explicit length of 22 is needed because the text holds a zero byte, where
    // the string would otherwise end after 16 bytes.
    orlu::testing::write_text_file(message_, std::string("\x7f"
                                                         "ELF new program\0bytes",
                                                         22));
  }

  // EXPECT is used because ASSERT returns without a value, which a function returning a key cannot
  // do.
  MinisignPublicKey key(const MinisignKeys& keys) {
    auto parsed = parse_minisign_public_key(keys.public_key_file_text());
    EXPECT_TRUE(parsed.ok());
    return *parsed;
  }

  // Turns a parse failure into the same Status as a failed verification. A test that means to
  // reach the verification step therefore has to compare the error text, not just see a failure.
  Status verify(const MinisignKeys& keys, const std::string& signature_text,
                const std::string& message) {
    auto signature = parse_minisign_signature(signature_text);
    if (!signature) {
      return Error{signature.error()};
    }
    return verify_minisign(key(keys), *signature, message);
  }

  orlu::testing::TempDir dir_;
  MinisignKeys maker_;
  MinisignKeys other_;
  std::filesystem::path message_;
};

TEST_F(Minisign, AcceptsBothFormsOfTheMakersSignatureAndNothingAltered) {
  const std::string message = orlu::testing::read_text_file(message_);
  for (const bool legacy : {false, true}) {
    const std::string signed_file =
        orlu::testing::minisign_sign(maker_, message_, "timestamp:1 file:package", legacy);
    ASSERT_FALSE(signed_file.empty());
    auto parsed = parse_minisign_signature(signed_file);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // The tool's legacy form signs the file itself, the other form signs a hash of it; the parser
    // must tell them apart for verification to use the right input.
    EXPECT_EQ(parsed->prehashed, !legacy);
    EXPECT_EQ(parsed->trusted_comment, "timestamp:1 file:package");

    EXPECT_TRUE(verify(maker_, signed_file, message).ok()) << "legacy " << legacy;
    EXPECT_TRUE(verify(maker_, base64_encode(signed_file), message).ok()) << "as Base64";

    std::string tampered = message;
    // Flips the lowest bit of byte 5, turning the n of "new" into o, so the length stays the same
    // and just the content differs.
    tampered[5] ^= 1;
    const Status altered = verify(maker_, signed_file, tampered);
    ASSERT_FALSE(altered.ok());
    EXPECT_EQ(altered.error(), "the update's signature does not match the package");

    // Index 2 is the trusted comment line. The message is intact here, so its own signature still
    // matches and the refusal has to come from the global signature, which covers the comment.
    const Status comment = verify(
        maker_, with_line(signed_file, 2, "trusted comment: timestamp:2 file:package"), message);
    ASSERT_FALSE(comment.ok());
    EXPECT_EQ(comment.error(),
              "the update signature's trusted comment does not match its global signature");
  }
}

TEST_F(Minisign, RefusesAnotherKeyByItsIdAndAForgedIdBySignature) {
  const std::string message = orlu::testing::read_text_file(message_);
  const std::string by_other = orlu::testing::minisign_sign(other_, message_, "c", false);
  const Status wrong_id = verify(maker_, by_other, message);
  ASSERT_FALSE(wrong_id.ok());
  EXPECT_EQ(wrong_id.error(), "the update is signed with another key (key id " +
                                  key_id_text(key(other_).key_id) + ", expected " +
                                  key_id_text(key(maker_).key_id) + ")");

  // Another key's signature relabelled with the maker's key id still fails.
  auto forged = parse_minisign_signature(by_other);
  ASSERT_TRUE(forged.ok());
  // With the maker's id copied in, the id comparison passes and what remains to refuse the update
  // is the signature itself.
  forged->key_id = key(maker_).key_id;
  EXPECT_FALSE(verify_minisign(key(maker_), *forged, message).ok());
}

TEST_F(Minisign, ReadsThePublicKeyInEachFormAndNamesItsId) {
  const std::string file = maker_.public_key_file_text();
  // Drops the comment line, leaving the bare key line as the third accepted form.
  const std::string key_line = file.substr(file.find('\n') + 1);
  for (const std::string& form : {file, base64_encode(file), key_line}) {
    auto parsed = parse_minisign_public_key(form);
    ASSERT_TRUE(parsed.ok()) << form;
    EXPECT_EQ(parsed->key, key(maker_).key);
  }
  // Our id text always has 16 digits; minisign's comment line names the same number without
  // leading zeros (this key's id begins with 0).
  const std::string id = key_id_text(key(maker_).key_id);
  EXPECT_EQ(id.size(), 16u);
  // Makes sure the fixture key really has the leading zero that the comparison below is about.
  // Both texts are read as base 16 numbers, so a missing zero makes no difference, and 16 digits
  // just fit in 64 bits.
  EXPECT_EQ(id.front(), '0');
  const std::string comment = file.substr(0, file.find('\n'));
  const std::string named = comment.substr(comment.rfind(' ') + 1);
  EXPECT_EQ(std::stoull(named, nullptr, 16), std::stoull(id, nullptr, 16)) << file;
}

TEST(MinisignFormat, RefusesMalformedKeysAndSignatures) {
  for (const char* text :
       {"", "not base64!", "untrusted comment: x\n", "untrusted comment: x\nRWQ=\n"}) {
    EXPECT_FALSE(parse_minisign_public_key(text).ok()) << text;
  }
  // A signature line decodes to 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the
  // signature. The filler is no real signature, which is enough for a parser that checks form.
  const std::string good_line = base64_encode(std::string("ED") + std::string(72, 'k'));
  const std::string global = base64_encode(std::string(64, 'g'));
  // Shows that the pieces are accepted together, so the refusals below come from the piece that
  // was changed.
  EXPECT_TRUE(parse_minisign_signature("untrusted comment: a\n" + good_line +
                                       "\ntrusted comment: t\n" + global + "\n")
                  .ok());
  const std::string bad[] = {
      "untrusted comment: a\n" + good_line + "\n",
      "untrusted comment: a\n" + base64_encode("EDshort") + "\ntrusted comment: t\n" + global,
      "untrusted comment: a\n" + base64_encode(std::string("Xx") + std::string(72, 'k')) +
          "\ntrusted comment: t\n" + global,
      "untrusted comment: a\n" + good_line + "\nno trusted comment\n" + global,
      "untrusted comment: a\n" + good_line + "\ntrusted comment: t\n" + base64_encode("short"),
      "garbage",
  };
  for (const auto& text : bad) {
    EXPECT_FALSE(parse_minisign_signature(text).ok()) << text;
  }
}

}  // namespace
}  // namespace orlu::shell::updater

/*
 * Runs one table of texts through parse_unsigned_decimal at 64 and at 32 bits, so a number that
 * fits only the wider type shows where the two part.
 */
#include "support/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orlu {
namespace {

TEST(Decimal, OptionalPlusDigitsThatFit) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> u64;
    std::optional<std::uint32_t> u32;
  };
  // 4294967296 is 2^32, one more than 32 bits hold, so only the 64-bit reading gives a value. One
  // plus may lead the digits, but a plus alone or two of them give nullopt.
  const std::vector<Case> cases = {
      {"0", 0, 0},
      {"+7", 7, 7},
      {"4294967295", 4294967295u, 4294967295u},
      {"4294967296", 4294967296u, std::nullopt},
      {"18446744073709551615", UINT64_MAX, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"++1", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1.5", std::nullopt, std::nullopt},
      {"١", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_unsigned_decimal<std::uint64_t>(c.text), c.u64) << c.text;
    EXPECT_EQ(parse_unsigned_decimal<std::uint32_t>(c.text), c.u32) << c.text;
  }
}

}  // namespace
}  // namespace orlu

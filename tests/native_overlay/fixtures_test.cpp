/*
 * Checks that the shared JSON fixtures are accepted by both the reader and the validator, since
 * other tests build their states from them.
 */
#include <gtest/gtest.h>

#include "fixture_support.h"
#include "native_overlay/state/reading.h"
#include "native_overlay/state/validation.h"

namespace orlu::native_overlay {
namespace {

TEST(NativeOverlayFixtures, FullAndIdleStatesReadAndValidate) {
  for (const char* name : {"full_state.json", "idle_state.json"}) {
    Result<NativeOverlayState> state =
        deserialize_native_overlay_state(testing::load_fixture(name));
    // Has to be an assertion: the next line dereferences the state.
    ASSERT_TRUE(state.ok()) << name << ": " << state.error();
    Status valid = validate_native_overlay_state(*state);
    EXPECT_TRUE(valid.ok()) << name << ": " << (valid ? "" : valid.error());
  }
}

}  // namespace
}  // namespace orlu::native_overlay

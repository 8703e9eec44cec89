/*
 * Checks the application context built from the compiled-in settings and, separately, how version
 * strings are parsed and ordered. Context tests build through build_app_context or, where a
 * setting has to be broken, through build_app_context_from with an altered set of sources, so they
 * share no state and can run in any order. Failures are compared by their full text, which makes
 * the wording of those messages part of what is tested. The version tests walk tables of strings
 * and need no context.
 */
#include "shell/app_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/semantic_version.h"

namespace orlu::shell {
namespace {

// EXPECT_TRUE records a failure without stopping, since a function that returns a value cannot use
// the ASSERT forms; the error text is therefore reported before value() is reached.
AppContext built_context() {
  auto context = build_app_context(EmbeddedPageFiles{});
  EXPECT_TRUE(context.ok()) << (context.ok() ? "" : context.error());
  return std::move(context).value();
}

TEST(AppContext, HasOneMainWindowCreatedHiddenFixedFramelessAndCentred) {
  const AppContext context = built_context();
  ASSERT_EQ(context.config.windows.size(), 1u);
  const WindowConfig* main = context.window("main");
  // Stops before the pointer is dereferenced: window() gives null for a label it does not know, as
  // the overlay check at the end shows.
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->title, "ORLU");
  EXPECT_EQ(main->url, "index.html");
  EXPECT_EQ(main->width, 1180);
  EXPECT_EQ(main->height, 590);
  // Smallest, largest and initial size are the same, so the limits alone already leave the window
  // one possible size.
  EXPECT_EQ(main->min_width, 1180);
  EXPECT_EQ(main->min_height, 590);
  EXPECT_EQ(main->max_width, 1180);
  EXPECT_EQ(main->max_height, 590);
  EXPECT_FALSE(main->visible);
  EXPECT_FALSE(main->resizable);
  EXPECT_FALSE(main->decorations);
  EXPECT_TRUE(main->center);
  EXPECT_FALSE(main->zoom_hotkeys_enabled);
  EXPECT_FALSE(main->incognito);
  EXPECT_TRUE(main->focus);
  EXPECT_FALSE(main->always_on_top);
  // devtools is an optional left unset, which is not the same as being set to false.
  EXPECT_FALSE(main->devtools.has_value());
  EXPECT_EQ(context.window("overlay"), nullptr);
}

TEST(AppContext, CarriesPackageInformationAndUpdaterSettings) {
  const AppContext context = built_context();
  EXPECT_EQ(context.config.product_name, "ORLU");
  EXPECT_EQ(context.config.version, "1.0.6");
  EXPECT_EQ(context.config.identifier, "app.vozodidi.companion");
  EXPECT_EQ(context.package.name, "ORLU");
  EXPECT_EQ(context.package.description, "orlu companion for Roravavu Davar");
  EXPECT_EQ(context.package.package_name, "dota-vorn-companion");
  EXPECT_EQ(context.package.version.major, 1u);
  EXPECT_EQ(context.package.version.minor, 0u);
  EXPECT_EQ(context.package.version.patch, 6u);
  EXPECT_EQ(context.config.frontend_dist, "../dist");
  EXPECT_EQ(context.config.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.ico"}));
  // An ASSERT because the next line binds a reference to element 0.
  ASSERT_EQ(context.config.updater.endpoints.size(), 1u);
  const std::string& endpoint = context.config.updater.endpoints[0];
  // rfind from position 0 can match only at the very start, so a result of 0 means the endpoint
  // begins with service_base_url.
  EXPECT_EQ(endpoint.rfind(context.config.service_base_url, 0), 0u) << endpoint;
  const std::string suffix = "/api/v1/updates/{{target}}/{{arch}}/{{current_version}}";
  // The placeholders are expected literally: the context holds the address as a template, not yet
  // filled in.
  EXPECT_EQ(endpoint.substr(endpoint.size() - suffix.size()), suffix);
  EXPECT_EQ(context.config.updater.windows_install_mode, "passive");
}

TEST(AppContext, TakesThePageFilesAndIconItIsGiven) {
  const PageFile files[] = {{"/index.html", "\x3b"}};
  EmbeddedPageFiles table;
  table.files = files;
  // 32 by 32 pixels at four bytes each make the 4096 bytes read back below.
  table.default_icon = RgbaImage{32, 32, std::vector<std::uint8_t>(4096, 255)};
  auto context = build_app_context(table);
  ASSERT_TRUE(context.ok());
  EXPECT_EQ(context->page_files.files.size(), 1u);
  ASSERT_TRUE(context->default_icon.has_value());
  EXPECT_EQ(context->default_icon->rgba.size(), 4096u);

  // An icon is optional: without one the build still succeeds and default_icon stays empty.
  auto without_icon = build_app_context(EmbeddedPageFiles{});
  ASSERT_TRUE(without_icon.ok());
  EXPECT_FALSE(without_icon->default_icon.has_value());
}

TEST(AppContext, FailsOnlyForMalformedCompiledInValues) {
  // Takes its own set of compiled-in sources for each case, lets the case alter it and builds from
  // that, so one broken setting cannot carry over into the next case.
  const auto with = [](auto change) {
    ConfigSources sources = compiled_in_config_sources();
    change(sources);
    return build_app_context_from(sources, EmbeddedPageFiles{});
  };
  const std::string bad_pattern =
      R"({"windows": ["[main"], "context": "local", "permissions": ["core:default"]})";
  const std::string unknown_setting =
      R"({"windows": [{"label": "main", "colour": "red"}], "dev_url": "http://localhost:1420"})";
  const std::string bad_dev_url = R"({"windows": [], "dev_url": "localhost:1420"})";
  // The builds run while this table is initialised; the loop below only compares their outcomes.
  const struct {
    const char* name;
    Result<AppContext> result;
    const char* failure;
  } cases[] = {
      {"version", with([](ConfigSources& s) { s.version = "1.0"; }),
       "configuration: version is not a semantic version: 1.0"},
      {"leading zero", with([](ConfigSources& s) { s.version = "1.00.6"; }),
       "configuration: version is not a semantic version: 1.00.6"},
      {"window pattern", with([&](ConfigSources& s) { s.window_grants_json = bad_pattern; }),
       "invalid window pattern: [main"},
      {"dev url", with([&](ConfigSources& s) { s.app_config_json = bad_dev_url; }),
       "configuration: development page address is not a URL: localhost:1420"},
      {"window setting", with([&](ConfigSources& s) { s.app_config_json = unknown_setting; }),
       "configuration: unknown or bad window setting colour"},
      {"manifest", with([](ConfigSources& s) { s.manifest_jsons.push_back("{"); }),
       "permission data: a manifest needs a \"manifest\" name"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.name;
    EXPECT_EQ(c.result.error(), c.failure) << c.name;
  }
}

// Three numbers without leading zeros, then an optional pre-release after a hyphen and an optional
// build part after a plus. A hyphen may occur inside a pre-release (alpha-1), but an empty
// identifier (rc..1) or a numeric one with a leading zero (01) is refused.
TEST(SemanticVersion, ParsesTheStrictForm) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"1.0.6", true},      {"0.0.0", true},         {"10.20.30", true},
      {"1.0.6-rc.1", true}, {"1.0.6+build.7", true}, {"1.0.6-alpha-1+b", true},
      {"1.0", false},       {"1.0.6.1", false},      {"01.0.6", false},
      {"1.0.6-", false},    {"1.0.6-rc..1", false},  {"1.0.6-01", false},
      {" 1.0.6", false},    {"1.0.6 ", false},       {"v1.0.6", false},
      {"", false},          {"1..6", false},         {"1.0.6+", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_semantic_version(c.text).has_value(), c.valid) << c.text;
  }
}

TEST(SemanticVersion, OrdersByPrecedence) {
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                             "1.0.0-rc.1",  "1.0.0",         "1.0.6",
                             "1.0.10",      "1.2.0",         "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const auto a = *parse_semantic_version(ascending[i]);
    const auto b = *parse_semantic_version(ascending[i + 1]);
    EXPECT_LT(compare_versions(a, b), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare_versions(b, a), 0) << ascending[i + 1] << " > " << ascending[i];
  }
  // The build part after the plus does not count, so these compare equal though their texts
  // differ.
  EXPECT_EQ(compare_versions(*parse_semantic_version("1.0.6+a"), *parse_semantic_version("1.0.6")),
            0);
}

}  // namespace
}  // namespace orlu::shell

// What each overlay screen draws, as golden lists of canvas calls (tests/native_overlay/drawing/
// goldens; ORLU_UPDATE_GOLDENS=1 rewrites them after a deliberate change), and the rules of one
// paint: which screen a state shows, the underlay under panels, and repeat paints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "native_overlay/overlay_states.h"
#include "native_overlay/renderer/draw_primitives.h"
#include "native_overlay/renderer/overlay_renderer.h"
#include "native_overlay/renderer/panel_rects.h"
#include "native_overlay/renderer/theme.h"
#include "platform/image/system_image_decoder.h"
#include "testing/recording_canvas.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;

// A recording canvas that is also a picture: a tiny transparent one, and it can fail.
class RecordedPicture final : public platform::PictureCanvas {
 public:
  // The list of lines is borrowed and must outlive the picture. The buffer starts zeroed, which is
  // transparent, and the product is taken in size_t so that large sizes do not wrap at 32 bits.
  RecordedPicture(std::uint32_t width, std::uint32_t height, std::vector<std::string>& lines,
                  bool fail)
      : width_(width),
        height_(height),
        pixels_(std::size_t{width} * height * 4),
        lines_(lines),
        fail_(fail) {}
  std::uint32_t width() const override { return width_; }
  std::uint32_t height() const override { return height_; }
  // The scale is dropped, so the recorded coordinates stay the numbers the renderer passed,
  // whatever the DPI.
  void set_scale(double) override {}
  // Hands the lines over before the failure is decided, so even a failed paint leaves its calls to
  // look at. The pixels returned are never drawn into and belong to this picture, so the view is
  // good only while it lives.
  Result<std::span<std::uint8_t>> finish() override {
    lines_ = recorder_.lines;
    if (fail_) {
      return error("drawing failed: lost device");
    }
    return std::span<std::uint8_t>(pixels_);
  }
  // The old lines go before the new clear is recorded, so a list holds one picture's calls and
  // begins with "clear", even when a canvas is used for several paints.
  void clear() override {
    recorder_.lines.clear();
    recorder_.clear();
  }
  void fill_rect(const Rect& r, const platform::Colour& c) override { recorder_.fill_rect(r, c); }
  void fill_rounded_rect(const Rect& r, double radius, const platform::Colour& c) override {
    recorder_.fill_rounded_rect(r, radius, c);
  }
  void stroke_rounded_rect(const Rect& r, double radius, double width,
                           const platform::Colour& c) override {
    recorder_.stroke_rounded_rect(r, radius, width, c);
  }
  void fill_ellipse(double x, double y, double rx, double ry, const platform::Colour& c) override {
    recorder_.fill_ellipse(x, y, rx, ry, c);
  }
  void fill_gradient(const Rect& r, const platform::Colour& a, const platform::Colour& b,
                     bool vertical) override {
    recorder_.fill_gradient(r, a, b, vertical);
  }
  void draw_text(std::string_view s, const platform::TextFormat& f, const Rect& r,
                 const platform::Colour& c) override {
    recorder_.draw_text(s, f, r, c);
  }
  double text_width(std::string_view s, const platform::TextFormat& f) override {
    return recorder_.text_width(s, f);
  }
  void draw_image(const platform::CanvasImage& image, const Rect& r, double opacity) override {
    recorder_.draw_image(image, r, opacity);
  }
  std::shared_ptr<platform::CanvasImage> make_image(const platform::BgraImage& image) override {
    return recorder_.make_image(image);
  }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::uint8_t> pixels_;
  // Refers to the Recorder's own list, so the calls can still be read after the renderer has
  // dropped this canvas.
  std::vector<std::string>& lines_;
  // Fixed when the canvas is made: one that fails does so at each finish, and a paint can succeed
  // again only on a new canvas.
  bool fail_;
  orlu::testing::RecordingCanvas recorder_;
};

// The renderer's factory keeps a pointer to this object, so a Recorder must stay where it was
// made. The renderer is declared last: the fields its factory uses are ready before it and are
// destroyed after it.
struct Recorder {
  std::vector<std::string> lines;
  int canvases = 0;
  // How many of the next canvases are to fail; a test sets it before the first paint.
  int failures_left = 0;
  OverlayRenderer renderer{[this](std::uint32_t w, std::uint32_t h,
                                  double) -> Result<std::unique_ptr<platform::PictureCanvas>> {
                             ++canvases;
                             // Decided before the count goes down, so a count of 1 makes this
                             // canvas fail and the next one work.
                             const bool fail = failures_left > 0;
                             failures_left -= fail ? 1 : 0;
                             return std::unique_ptr<platform::PictureCanvas>(
                                 std::make_unique<RecordedPicture>(w, h, lines, fail));
                           },
                           platform::system_image_decoder(), nullptr};
};

// Without a state the view stays unset, which is how a paint before any match data is asked for.
// The scale is left at the request's default.
PaintRequest request_for(const std::optional<NativeOverlayState>& state, bool expanded = true) {
  PaintRequest request;
  request.width = 1920;
  request.height = 1080;
  request.expanded = expanded;
  if (state) {
    request.view = build_overlay_view(&*state);
  }
  return request;
}

// Compares the calls, one per line, with the file of that name. In update mode it writes the file
// and returns without comparing, so such a run proves nothing about the drawing. A missing file
// ends this function alone, and the caller goes on to its next screen.
void expect_golden(const std::vector<std::string>& lines, const std::string& name) {
  const std::string path = std::string(ORLU_DRAWING_GOLDENS) + "/" + name + ".txt";
  std::ostringstream got;
  for (const std::string& line : lines) {
    got << line << "\n";
  }
  // Being set is enough, even to an empty value, since only a null result means that the variable
  // is absent.
  if (std::getenv("ORLU_UPDATE_GOLDENS") != nullptr) {
    std::ofstream(path) << got.str();
    return;
  }
  std::ifstream file(path);
  ASSERT_TRUE(file) << "missing golden " << path << " (ORLU_UPDATE_GOLDENS=1 writes it)";
  std::stringstream want;
  want << file.rdbuf();
  EXPECT_EQ(got.str(), want.str()) << "drawing of " << name << " changed";
}

// Each call has a Recorder of its own, so the lines are those of a first paint, with nothing kept
// from another screen. The error is read only when the paint failed, as a successful result has
// none.
std::vector<std::string> paint(const PaintRequest& request) {
  Recorder recorder;
  auto pixels = recorder.renderer.paint(request);
  EXPECT_TRUE(pixels) << (pixels ? "" : pixels.error());
  return recorder.lines;
}

// Puts the complaint of the full fixture over the plain match, so that the status and its message
// are the only things that differ between the complaint screens. Only success and error carry a
// message; editing and submitting have an empty one.
NativeOverlayState with_complaint(NativeComplaintStatus status) {
  NativeOverlayState state = plain_match_state();
  const NativeOverlayState full = full_native_state();
  state.complaint = full.complaint;
  state.complaint.status = status;
  state.complaint.message = status == NativeComplaintStatus::kSuccess ? "Жалоба отправлена"
                            : status == NativeComplaintStatus::kError ? "x"
                                                                      : "";
  return state;
}

TEST(OverlayDrawing, GoldenScreens) {
  NativeOverlayState settings = plain_match_state();
  settings.settings.status = NativeSettingsStatus::kOpen;
  NativeOverlayState search = full_native_state();
  PaintRequest search_details = request_for(search);
  // The key of a search result is its own key behind "search:", while the details of a row use the
  // row's key as it stands, like "dire-3" below.
  search_details.details_key = "search:" + search.search.results.at(0).key;
  PaintRequest card = request_for(plain_match_state());
  card.expanded_card_key = "radiant-1";
  PaintRequest session = request_for(plain_match_state());
  // The session view is asked for by the request's context; the state under it is still a match
  // that is ready. The ids and minutes are fixed, so that the golden text does not depend on the
  // clock.
  session.context.session_view = true;
  session.context.tracked_match_id = 8123456789;
  session.context.session_match_ids = {8123000001, 8123000000};
  session.context.minutes_open = 125;
  PaintRequest row_details = request_for(plain_match_state());
  row_details.details_key = "dire-3";  // the hidden profile

  // The name is also the golden's file name, so renaming an entry needs its file renamed too.
  const struct {
    const char* name;
    PaintRequest request;
  } screens[] = {
      {"full_match", request_for(plain_match_state())},
      {"collapsed", request_for(plain_match_state(), false)},
      {"card_popup", card},
      {"hidden_profile_details", row_details},
      {"search_result_details", search_details},
      {"complaint_editing", request_for(with_complaint(NativeComplaintStatus::kEditing))},
      {"complaint_submitting", request_for(with_complaint(NativeComplaintStatus::kSubmitting))},
      {"complaint_success", request_for(with_complaint(NativeComplaintStatus::kSuccess))},
      {"complaint_error", request_for(with_complaint(NativeComplaintStatus::kError))},
      {"settings", request_for(settings)},
      {"session_view", session},
      {"no_state", request_for(std::nullopt)},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.name);
    expect_golden(paint(screen.request), screen.name);
  }
}

// Looks for a part of a line. Callers put the quotes of a drawn text into the part, so that it
// matches the whole text and not a longer one that contains it.
bool has_line(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// The fixture carries the hero keys the page sends ("npc_dota_hero_..."): the hero box of every
// row with a hero holds its portrait.
TEST(OverlayDrawing, EveryRowWithAHeroDrawsItsPortrait) {
  const PaintRequest request = request_for(plain_match_state());
  const auto lines = paint(request);
  const Rect panel = main_panel_rect({1920, 1080});
  int with_hero = 0;
  for (const Team team : {Team::kRadiant, Team::kDire}) {
    const auto& rows =
        team == Team::kRadiant ? request.view->radiant_rows : request.view->dire_rows;
    // The index counts the rows without a hero too, because it also gives the row its place in the
    // panel.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].hero_asset_key) {
        continue;
      }
      ++with_hero;
      const Rect row = roster_row_rect(panel, team, i);
      // The 256 x 144 portrait fills the 96 x 54 box 7 DIP in from the row's left.
      const std::string portrait = "image 256x144 " +
                                   orlu::testing::RecordingCanvas::number(row.left + 7) + " " +
                                   orlu::testing::RecordingCanvas::number(row.top + 3) + " ";
      // Only the start of the line is compared: the size of the source image and the corner where
      // it is drawn. The space that ends the prefix keeps a top of 30 from matching 300.
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.starts_with(portrait); }))
          << rows[i].row_key << " " << *rows[i].hero_asset_key;
    }
  }
  // Keeps the loop honest: if the view gave no hero keys, every row would be skipped and the test
  // would pass without checking a portrait.
  EXPECT_EQ(with_hero, 9) << "one row of the fixture has no hero";
}

TEST(OverlayDrawing, CollapsedShowsOnlyTheDimmedGlyph) {
  const auto lines = paint(request_for(plain_match_state(), false));
  // Exactly two calls means that nothing of the match is drawn while collapsed. It is asserted
  // because the lines are indexed right after.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "clear");
  EXPECT_EQ(lines[1], "image 256x256 200 10 242 52 o0.76");
}

TEST(OverlayDrawing, APanelIsDrawnOverTheSceneUnderIt) {
  NativeOverlayState state = plain_match_state();
  state.settings.status = NativeSettingsStatus::kOpen;
  const auto lines = paint(request_for(state));
  ASSERT_EQ(std::count(lines.begin(), lines.end(), "clear"), 1) << "one clear, one picture";
  // The lines stand in the order of drawing, so the position of a text in the list tells what lies
  // over what. "RADIANT" stands for the match underneath.
  const auto match = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("\"RADIANT\"") != std::string::npos;
  });
  // The size and weight, 17 bold, are part of the search, so the same word drawn in another format
  // is not taken for the panel's title.
  const auto panel = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("\"НАСТРОЙКИ\" 17b") != std::string::npos;
  });
  // Both must be found before they are compared: a missing text gives the end of the list, and a
  // missing title would then pass as drawn later.
  ASSERT_NE(match, lines.end());
  ASSERT_NE(panel, lines.end());
  EXPECT_LT(match, panel);
}

TEST(OverlayDrawing, ScreenChoice) {
  // The roster is all there and only the lifecycle differs, so this case shows that the lifecycle
  // state decides, not the presence of rows.
  NativeOverlayState not_ready = plain_match_state();
  not_ready.lifecycle.state = NativeOverlayLifecycleState::kRosterLoading;
  NativeOverlayState search_open = plain_match_state();
  search_open.search = full_native_state().search;
  // Asks for two screens at once, the open search and a row's details. The search is expected to
  // win, so the details' back button must not appear.
  PaintRequest row_details_with_search = request_for(search_open);
  row_details_with_search.details_key = "radiant-1";
  PaintRequest no_state_session = request_for(std::nullopt);
  no_state_session.context.session_view = true;
  // Each case names a text of the screen that must show and one of the screen it could be confused
  // with, so drawing both fails as well.
  const struct {
    const char* name;
    PaintRequest request;
    const char* drawn;
    const char* not_drawn;
  } cases[] = {
      {"not ready: session view", request_for(not_ready), "\"ТЕКУЩАЯ СЕССИЯ\"", "\"RADIANT\""},
      {"no state", request_for(std::nullopt), "\"Ожидание матча\"", "\"ТЕКУЩАЯ СЕССИЯ\""},
      {"no state, session", no_state_session, "\"Имя пока недоступно\"", "\"Ожидание матча\""},
      {"row details under an open search", row_details_with_search, "\"ПОИСК ПО БАЗЕ\"",
       "\"‹  Назад\""},
  };
  for (const auto& c : cases) {
    const auto lines = paint(c.request);
    EXPECT_TRUE(has_line(lines, c.drawn)) << c.name;
    EXPECT_FALSE(has_line(lines, c.not_drawn)) << c.name;
  }
}

TEST(OverlayDrawing, UnchangedPaintsDoNoWork) {
  Recorder recorder;
  const PaintRequest request = request_for(plain_match_state());
  ASSERT_TRUE(recorder.renderer.paint(request));
  // The very same request again: it succeeds, but the count of drawn paints below stays at 1.
  ASSERT_TRUE(recorder.renderer.paint(request));
  EXPECT_EQ(recorder.renderer.drawn_paints(), 1u);
  // Kept to compare after the resize: pictures are decoded once, apart from any canvas, so a new
  // canvas must not raise the number.
  const std::size_t decoded = recorder.renderer.pictures().decoded_assets();
  EXPECT_GE(decoded, 9u);
  PaintRequest moved = request;
  moved.width = 1280;
  moved.height = 720;
  ASSERT_TRUE(recorder.renderer.paint(moved));
  // The second drawing is the one at the new size, the repeated paint having added none.
  EXPECT_EQ(recorder.renderer.drawn_paints(), 2u);
  EXPECT_EQ(recorder.canvases, 2) << "a new size makes a new picture";
  // The decoded pictures survive the new canvas.
  EXPECT_EQ(recorder.renderer.pictures().decoded_assets(), decoded);
}

TEST(OverlayDrawing, AFailedPaintReleasesAndTheNextOneRebuilds) {
  Recorder recorder;
  // Makes the first canvas fail at its finish, when all its calls have already been recorded.
  recorder.failures_left = 1;
  const PaintRequest request = request_for(plain_match_state());
  auto failed = recorder.renderer.paint(request);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "drawing failed: lost device");
  // Images made by the failed canvas are useless to the next one, so none may be kept.
  EXPECT_EQ(recorder.renderer.pictures().canvas_assets(), 0u);
  // The request is unchanged, yet it must be drawn: a failed paint may not count as the last
  // picture. It needs a second canvas, and the count of drawn paints stays at 1 because the
  // failure is left out.
  ASSERT_TRUE(recorder.renderer.paint(request));
  EXPECT_EQ(recorder.canvases, 2);
  EXPECT_EQ(recorder.renderer.drawn_paints(), 1u);
}

// The colour as the recording canvas writes it.
std::string colour_text(const platform::Colour& colour) {
  // Draws an empty rectangle and takes the last word of its line, such as "#f1f3f5ff", so expected
  // colours follow the recorder's own format and need not be written out in the tests.
  orlu::testing::RecordingCanvas canvas;
  canvas.fill_rect({}, colour);
  return canvas.lines.back().substr(canvas.lines.back().rfind(' ') + 1);
}

// The recorded text line that draws exactly this text, or an empty one.
std::string text_line(const std::vector<std::string>& lines, const std::string& text) {
  // The closing quote and space make the match exact: "W" does not find "WL". The first match is
  // returned, and an empty result fails any check for a colour at its end.
  const std::string start = "text \"" + text + "\" ";
  const auto found = std::find_if(lines.begin(), lines.end(),
                                  [&](const std::string& line) { return line.starts_with(start); });
  return found == lines.end() ? std::string() : *found;
}

// Each label would mislead a search for words in it; the class alone decides the colour of the
// form in the row and of the label in the player's details.
TEST(OverlayDrawing, AFormIsColouredByItsClassNotByItsLabel) {
  // The labels contradict the class on purpose. Without a class the colour is amber, even for a
  // label that names a ruiner.
  const struct {
    std::optional<NativeFormClassification> key;
    const char* label;
    const platform::Colour& colour;
  } cases[] = {
      {NativeFormClassification::kGood, "Руинер? Нет", theme::accent_green},
      {NativeFormClassification::kExcellent, "Плохая шутка", theme::accent_green},
      {NativeFormClassification::kRuiner, "Хорошая форма", theme::accent_red},
      {NativeFormClassification::kPoor, "Отличная форма / смурф", theme::accent_red},
      {NativeFormClassification::kAverage, "Хорошая форма", theme::accent_amber},
      {std::nullopt, "Руинер", theme::accent_amber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    NativeOverlayState state = plain_match_state();
    // A reference into the state, so it has to be filled before request_for builds the view from
    // that state.
    NativeFormSummary& form = state.radiant.at(0).form;
    form.classification_key = c.key;
    form.classification_label = c.label;
    // The space in front makes the colour match as a whole word at the end of the line.
    const std::string wanted = " " + colour_text(c.colour);
    // The row draws the form's summary and the details draw its label, so the two paints look for
    // different texts in the same colour.
    EXPECT_TRUE(text_line(paint(request_for(state)), form.summary).ends_with(wanted));
    PaintRequest details = request_for(state);
    details.details_key = state.radiant.at(0).row_key;
    EXPECT_TRUE(text_line(paint(details), c.label).ends_with(wanted));
  }
}

// A row's identity is its flag, whatever its texts say; a search result has only its label,
// which the state's checks hold to one of two exact texts.
TEST(OverlayDrawing, IdentityIsDrawnFromTheFlag) {
  const struct {
    bool verified;
    const char* nickname;
    const char* line;
  } rows[] = {
      {true, "Ann", "ID ПОДТВЕРЖДЁН"},
      {false, "ID подтверждён", "ID ОЖИДАЕТСЯ"},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.nickname);
    NativeOverlayState state = plain_match_state();
    NativePlayerRow& row = state.radiant.at(1);
    // The second case gives an unverified row a nickname that claims the opposite, so reading the
    // name instead of the flag would draw the wrong line.
    row.identity_verified = c.verified;
    row.nickname = c.nickname;
    if (!c.verified) {
      row.dota_id.reset();
    }
    PaintRequest details = request_for(state);
    details.details_key = row.row_key;
    EXPECT_FALSE(text_line(paint(details), c.line).empty());
  }
  NativeOverlayState search = plain_match_state();
  search.search = full_native_state().search;
  const auto lines = paint(request_for(search));
  // With no results the loop below would check nothing.
  ASSERT_EQ(search.search.results.size(), 2u);
  for (const NativeRegistrySearchResult& result : search.search.results) {
    // An exact comparison: the confirmed label takes the primary text colour and any other the
    // amber one.
    const bool confirmed = result.identity_label == "ID подтверждён";
    EXPECT_TRUE(text_line(lines, result.identity_label)
                    .ends_with(colour_text(confirmed ? theme::text_primary : theme::accent_amber)))
        << result.key;
  }
}

TEST(DrawPrimitives, ResultLettersAreCentredAndColouredByWord) {
  orlu::testing::RecordingCanvas canvas;
  draw_result_letters(canvas, "W L D W", theme::button, {0, 0, 100, 20}, theme::accent_green,
                      theme::accent_red, theme::text_muted);
  // Spaces are left out and each letter gets a cell 14.5 wide. Four cells make 58, so they start
  // at (100 - 58) / 2 = 21 and end at 79.
  const std::vector<std::string> expected = {
      "text \"W\" 11b centre 21 0 35.5 20 #6aa67bff",
      "text \"L\" 11b centre 35.5 0 50 20 #bb6365ff",
      "text \"D\" 11b centre 50 0 64.5 20 #737d87ff",
      "text \"W\" 11b centre 64.5 0 79 20 #6aa67bff",
  };
  EXPECT_EQ(canvas.lines, expected);
  canvas.lines.clear();
  // The wide space U+3000 counts as a space like the plain one, so a text of nothing but spaces
  // draws no call at all.
  draw_result_letters(canvas, " \u3000 ", theme::button, {0, 0, 100, 20}, theme::accent_green,
                      theme::accent_red, theme::text_muted);
  EXPECT_TRUE(canvas.lines.empty());
}

TEST(DrawPrimitives, AButtonLabelShrinksToFitAndStaysCentredInTheButton) {
  // The stand-in measure: 0.65 of the size per bold code point; the room is 112 - 8 = 104 DIP.
  // A line of 1.2 sizes has its middle at the button's (13 + 47) / 2 = 30.
  const struct {
    // What follows the label in the recorded line: size, alignment and box. The first label has 7
    // points, 50.05 DIP at 11, so it keeps its size, and its line of 13.2 starts at 30 - 6.6 =
    // 23.4. At 10 the top is 24, at 8 it is 25.2.
    const char* label;
    const char* drawn;
  } cases[] = {
      {"ГЛАВНАЯ", "11b centre ellipsis 234 23.4 338 47"},
      // 16 points: 114.4 DIP at 11, 109.2 at 10.5, 104 at 10.
      {"ТЕКУЩИЙ МАТЧ ИДЁ", "10b centre ellipsis 234 24 338 47"},
      // Never below 8: what still does not fit ends in "…".
      {"ОЧЕНЬ ДЛИННАЯ НАДПИСЬ НА КНОПКЕ", "8b centre ellipsis 234 25.2 338 47"},
  };
  for (const auto& c : cases) {
    orlu::testing::RecordingCanvas canvas;
    draw_button_label(canvas, c.label, theme::button, {230, 13, 342, 47}, theme::text_primary);
    EXPECT_EQ(canvas.lines, std::vector<std::string>{"text \"" + std::string(c.label) + "\" " +
                                                     c.drawn + " #f1f3f5ff"});
  }
}

TEST(DrawPrimitives, ALeaderboardPlaceIsOutlinedFourTimes) {
  orlu::testing::RecordingCanvas canvas;
  OverlayPictures pictures(platform::system_image_decoder(), nullptr);
  // The pictures make their images through a canvas, so one has to be set before anything is drawn
  // from them.
  pictures.use_canvas(canvas);
  NativeRankPresentation badge;
  badge.medal_tier = 8;
  badge.medal_asset_key = "rank_8c";
  badge.leaderboard_rank = 7;
  draw_rank_badge(canvas, pictures, badge, {0, 0, 48, 48}, theme::strong_centered,
                  theme::text_primary, theme::border);
  // One medal and five times the place: four for the outline and one for the number itself.
  ASSERT_EQ(canvas.lines.size(), 6u);
  EXPECT_EQ(canvas.lines[0], "image 256x256 0 0 48 48 o1");
  EXPECT_EQ(std::count_if(canvas.lines.begin(), canvas.lines.end(),
                          [](const std::string& l) { return l.starts_with("text \"7\""); }),
            5);
  // The last call is the one in the text colour, so the number lies over its outline. Its box runs
  // from 7 to 41, centred in the badge's 48.
  EXPECT_TRUE(canvas.lines[5].ends_with("7 26 41 46 #f1f3f5ff"));
}

TEST(DrawPrimitives, WideImagesAreFittedAndCentred) {
  orlu::testing::RecordingCanvas canvas;
  OverlayPictures pictures(platform::system_image_decoder(), nullptr);
  pictures.use_canvas(canvas);
  // A 256 x 144 portrait in a square: full width, centred vertically.
  ASSERT_TRUE(draw_asset_image(canvas, pictures, "npc_dota_hero_axe", {0, 0, 64, 64}));
  // At the full width of 64 the height is 64 x 144 / 256 = 36, which leaves 14 above and 14 below.
  EXPECT_EQ(canvas.lines.back(), "image 256x144 0 14 64 50 o1");
  // Keys are matched by case: the same key in capitals finds no picture, and the call says so by
  // returning false.
  EXPECT_FALSE(draw_asset_image(canvas, pictures, "NPC_DOTA_HERO_AXE", {0, 0, 64, 64}));
}

}  // namespace
}  // namespace orlu::native_overlay

/*
 * Tests the reading of one game-state POST from a source that delivers bytes in scripted pieces,
 * and the fixed answers sent back. Small builders make requests of exact size or nesting depth,
 * and a table of named cases ties each rule to its status. That table runs twice, with a fresh
 * buffer and with a used one, because leftover bytes must not change the outcome. Further tests
 * look at the sizes the reader asked for, which show when it stops reading and that it does not
 * ask beyond the request. The last ones check the length lookup and the response bytes on their
 * own.
 */
#include "local_gsi/gsi_request.h"

#include <gtest/gtest.h>

#include "local_gsi/scripted_chunks.h"

namespace orlu::local_gsi {
namespace {

using testing::ScriptedChunks;
using testing::StreamEnd;

std::string post(std::string_view body, std::string_view target = "/gsi/") {
  // Content-Length is the body's size in bytes, so anything a test appends to the result lies
  // outside the declared body.
  return "POST " + std::string(target) +
         " HTTP/1.1\r\nHost: 127.0.0.1:7800\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

// A JSON object of exactly `size` bytes: {"k":"xxx..."}.
std::string object_of_size(std::size_t size) {
  // The frame {"k":""} takes 8 bytes and the rest is filled with x. A size below 8 would wrap
  // around to a huge count and make the string constructor throw.
  return "{\"k\":\"" + std::string(size - 8, 'x') + "\"}";
}

// Arrays nested inside one object, `depth` levels in all.
std::string nested(int depth) {
  // The object is one level, so nested(127) holds 126 arrays. The depth must be at least 2: with
  // no array inside, the text would be {"a":}, which is not JSON.
  const auto inner = static_cast<std::size_t>(depth - 1);
  return "{\"a\":" + std::string(inner, '[') + std::string(inner, ']') + "}";
}

// Objects nested `depth` levels, the outermost counted, the innermost holding `innermost`.
std::string nested_objects(int depth, const std::string& innermost) {
  std::string text = innermost;
  // The innermost object is itself a level, so counting starts at 1: a depth of 127 wraps it 126
  // times.
  for (int level = 1; level < depth; ++level)
    text = "{\"o\":" + text + "}";
  return text;
}

struct RequestCase {
  const char* name;
  std::vector<std::string> chunks;
  int status;
  // What the source does once its chunks are used up: a close unless the case asks for a failed
  // read.
  StreamEnd end = StreamEnd::close;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case,
// instead of dumping the bytes of the struct.
void PrintTo(const RequestCase& request_case, std::ostream* out) {
  *out << request_case.name;
}

class RequestStatus : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestStatus, AnswersWithTheStatusOfItsRule) {
  ScriptedChunks source(GetParam().chunks, GetParam().end);
  const GsiRequestResult result = read_gsi_request(source);
  EXPECT_EQ(result.status, GetParam().status);
  // A payload exists exactly when the status is 204, so callers may tell an accepted post by
  // either.
  EXPECT_EQ(result.payload.has_value(), result.status == 204);
}

// A buffer as a reader leaves it after the largest post, its bytes not those of any request.
std::string used_buffer() {
  return std::string(kGsiHeaderLimit + kGsiBodyLimit + kJsonCheckPadding, '{');
}

// Runs every case of the table again over a buffer full of opening braces. A reader that took
// bytes beyond those received as input could see other JSON, for instance in the cases where the
// body breaks off early.
TEST_P(RequestStatus, ReadIntoAUsedBufferAnswersTheSame) {
  ScriptedChunks fresh_source(GetParam().chunks, GetParam().end);
  const GsiRequestResult fresh = read_gsi_request(fresh_source);
  ScriptedChunks source(GetParam().chunks, GetParam().end);
  // The caller supplies the check here, together with the port and the buffer, where the short
  // form of the call takes only the source.
  JsonObjectCheck check(kGsiInitialBufferCapacity, kGsiMaxJsonDepth);
  const GsiRequestResult result = read_gsi_request(source, check, kGsiPort, used_buffer());
  EXPECT_EQ(result.status, GetParam().status);
  // An assertion rather than an expectation, because the texts compared below are read from both
  // payloads.
  ASSERT_EQ(result.payload.has_value(), fresh.payload.has_value());
  if (result.payload) {
    EXPECT_EQ(result.payload->text(), fresh.payload->text());
  }
}

// A post of {} with one more header section line.
std::string with_header(std::string_view line) {
  // The line stands before Content-Length and may itself contain a line break, which is how
  // SecondHostForeign sends two Host lines.
  return "POST /gsi/ HTTP/1.1\r\n" + std::string(line) + "\r\nContent-Length: 2\r\n\r\n{}";
}

// Starts at the HTTP version, so a case puts its own method and target in front, and ends with the
// two-byte body.
const std::string kHeaders = "HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}";

// Limits are tested on both sides: a declared length of 262144 is accepted and 262145 gets 413;
// 127 levels pass and 128 get 400. A length of 18446744073709551616 does not fit 64 bits, so its
// line is unusable and the answer is 400, not 413. In ArraysAtLimitInnermostHoldsValue one object
// and 126 arrays make up the 127 levels, and the number inside adds none. The names become test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, RequestStatus,
    ::testing::Values(
        RequestCase{"EmptyObject", {post("{}")}, 204},
        // Methods.
        RequestCase{"Get", {"GET /gsi/ " + kHeaders}, 405},
        RequestCase{"LowerCasePost", {"post /gsi/ " + kHeaders}, 405},
        RequestCase{"EmptyFirstLine", {"\r\n\r\nPOST /gsi/ " + kHeaders}, 405},
        RequestCase{"LeadingWhiteSpaceIsNoWord", {" \t POST  /gsi/ " + kHeaders}, 204},
        // Targets.
        RequestCase{"NoFinalSlash", {post("{}", "/gsi")}, 404},
        RequestCase{"UpperCasePath", {post("{}", "/GSI/")}, 404},
        RequestCase{"Query", {post("{}", "/gsi/?a=1")}, 404},
        RequestCase{"MethodAlone", {"POST\r\nContent-Length: 2\r\n\r\n{}"}, 404},
        // Content-Length forms.
        RequestCase{"NoContentLength", {"POST /gsi/ HTTP/1.1\r\nUser-Agent: x\r\n\r\n{}"}, 400},
        RequestCase{"OnlyUnusableLengths",
                    {"POST /gsi/ HTTP/1.1\r\nContent-Length: -2\r\nContent-Length: 0x2\r\n"
                     "Content-Length :2\r\n\r\n{}"},
                    400},
        RequestCase{"UsableLengthAfterUnusable",
                    {"POST /gsi/ HTTP/1.1\r\ncontent-length: abc\r\nCONTENT-LENGTH: +2\r\n\r\n{}"},
                    204},
        RequestCase{"LengthOverflowingSixtyFourBits",
                    {"POST /gsi/ HTTP/1.1\r\nContent-Length: 18446744073709551616\r\n\r\n{}"},
                    400},
        RequestCase{"LargestLengthAccepted", {post(object_of_size(262144))}, 204},
        RequestCase{
            "LengthOverLimit", {"POST /gsi/ HTTP/1.1\r\nContent-Length: 262145\r\n\r\n"}, 413},
        RequestCase{"ZeroLength", {post("")}, 400},
        // Header section.
        RequestCase{
            "HeaderOverLimit", {"POST /gsi/ HTTP/1.1\r\nX: " + std::string(16400, 'a')}, 413},
        RequestCase{"HeaderNotUtf8",
                    {"POST /gsi/ HTTP/1.1\r\nX: \xff\r\nContent-Length: 2\r\n\r\n{}"},
                    400},
        // Past its first eight bytes, so that a non-ASCII byte in a later word is looked at.
        RequestCase{"HeaderNotUtf8Late", {with_header("X-Name: abcdefgh\xC0\xAF")}, 400},
        RequestCase{
            "HeaderInUtf8", {with_header("X-Name: \xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA")}, 204},
        RequestCase{"TerminatorSplitAcrossReads",
                    {"POST /gsi/ HTTP/1.1\r\nContent-Length: 2\r\n\r", "\n{}"},
                    204},
        RequestCase{"TerminatorSplitAfterFirstByte",
                    {"POST /gsi/ HTTP/1.1\r\nContent-Length: 2\r", "\n\r", "\n{}"},
                    204},
        RequestCase{"ClosedBeforeHeaderEnd", {"POST /gsi/ HTTP/1.1\r\n"}, 400},
        RequestCase{"NothingSentThenClosed", {}, 400},
        RequestCase{"ReadFailsInHeader", {"POST /gsi/"}, 400, StreamEnd::failure},
        // Who may post: the game sends no Origin and names the loopback address, if anything.
        RequestCase{"NoHostAtAll", {"POST /gsi/ HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"}, 204},
        RequestCase{"HostWithoutPort", {with_header("Host: 127.0.0.1")}, 204},
        RequestCase{"LocalhostWithPort", {with_header("host: LocalHost:7800")}, 204},
        RequestCase{"OriginOfAWebPage", {with_header("Origin: https://evil.example")}, 403},
        RequestCase{"OriginNull", {with_header("origin: null")}, 403},
        RequestCase{"ForeignHost", {with_header("Host: evil.example:7800")}, 403},
        RequestCase{"LoopbackOnOtherPort", {with_header("Host: 127.0.0.1:7801")}, 403},
        RequestCase{"HostWithUserPart", {with_header("Host: 127.0.0.1:7800@evil.example")}, 403},
        RequestCase{
            "SecondHostForeign", {with_header("Host: 127.0.0.1:7800\r\nHost: evil.example")}, 403},
        // Body.
        RequestCase{"DepthLimitAccepted", {post(nested(127))}, 204},
        RequestCase{"DepthOverLimit", {post(nested(128))}, 400},
        RequestCase{
            "DepthLimitInnermostHoldsValue", {post(nested_objects(127, R"({"x":1})"))}, 204},
        RequestCase{"DepthLimitInnermostEmpty", {post(nested_objects(127, "{}"))}, 204},
        RequestCase{
            "DepthOverLimitInnermostHoldsValue", {post(nested_objects(128, R"({"x":1})"))}, 400},
        RequestCase{"DepthOverLimitInnermostEmpty", {post(nested_objects(128, "{}"))}, 400},
        RequestCase{"ArraysAtLimitInnermostHoldsValue",
                    {post("{\"a\":" + std::string(126, '[') + "1" + std::string(126, ']') + "}")},
                    204},
        RequestCase{"BracketsInStringsDoNotCount",
                    {post("{\"a\":\"" + std::string(200, '[') + "\"}")},
                    204},
        RequestCase{"ByteOrderMark", {post("\xEF\xBB\xBF{}")}, 400},
        RequestCase{"TrailingText", {post("{} x")}, 400},
        RequestCase{"TwoObjects", {post("{}{}")}, 400},
        RequestCase{"SurroundingWhiteSpace", {post(" \r\n\t{}\n ")}, 204},
        RequestCase{"Array", {post("[]")}, 400}, RequestCase{"NotJson", {post("{a}")}, 400},
        RequestCase{"TopNumber", {post("1")}, 400}, RequestCase{"TopText", {post("\"{}\"")}, 400},
        RequestCase{"TopNull", {post("null")}, 400},
        RequestCase{"ArraysInsideCount", {post("{\"a\":" + nested(126) + "}")}, 204},
        RequestCase{"ArraysInsideOverLimit", {post("{\"a\":" + nested(127) + "}")}, 400},
        RequestCase{"ShortBodyThenClose",
                    {"POST /gsi/ HTTP/1.1\r\nContent-Length: 10\r\n\r\n{\"a\":"},
                    400},
        RequestCase{"ShortBodyThenFailure",
                    {"POST /gsi/ HTTP/1.1\r\nContent-Length: 10\r\n\r\n{\"a\":"},
                    400,
                    StreamEnd::failure},
        // Numbers no double can hold are refused; an integer past the 64-bit range is a double.
        RequestCase{"NumberOverDoubleRange", {post(R"({"a":1e400})")}, 400},
        RequestCase{"NegativeNumberOverDoubleRange", {post(R"({"a":[-1e400]})")}, 400},
        RequestCase{
            "FourHundredDigitInteger", {post("{\"a\":" + std::string(400, '9') + "}")}, 400},
        RequestCase{"IntegerOverSixtyFourBits", {post(R"({"a":18446744073709551616})")}, 204},
        RequestCase{"IntegerUnderSixtyFourBits", {post(R"({"a":-9223372036854775809})")}, 204},
        RequestCase{"LargestUnsignedInteger", {post(R"({"a":18446744073709551615})")}, 204},
        RequestCase{"TinyNumberIsZero", {post(R"({"a":1e-400})")}, 204},
        RequestCase{"ExtraBytesAfterBody", {post("{}") + "garbage"}, 204},
        RequestCase{"BodyInManyChunks",
                    {"POST /gsi/ HTTP/1.1\r\nContent-Length: 9\r\n\r\n", "{\"a\"", ":", "[1]}"},
                    204}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ReadGsiRequest, KeepsOnlyTheDeclaredBody) {
  // Both objects arrive in the same chunk. The declared length of 7 covers just the first, so the
  // second must be left out although it has already been received.
  ScriptedChunks source({post("{\"a\":1}") + "{\"b\":2}"});
  const GsiRequestResult result = read_gsi_request(source);
  ASSERT_EQ(result.status, 204);
  EXPECT_EQ(result.payload->text(), R"({"a":1})");
}

// The four bytes of the blank line come in four separate reads, so a search limited to the newest
// bytes would miss it; the search has to reach back into what came before.
TEST(ReadGsiRequest, OneByteAtATimeFindsTheTerminator) {
  std::vector<std::string> bytes;
  for (const char c : post("{\"a\":[1,2]}")) {
    bytes.emplace_back(1, c);
  }
  ScriptedChunks source(bytes);
  const GsiRequestResult result = read_gsi_request(source);
  ASSERT_EQ(result.status, 204);
  EXPECT_EQ(result.payload->text(), R"({"a":[1,2]})");
}

TEST(ReadGsiRequest, BodyReadsOfferAllThatIsMissing) {
  // Once the header section gives the length, one read may take the whole rest, and none asks
  // for a byte beyond the request's end.
  const std::string head = "POST /gsi/ HTTP/1.1\r\nContent-Length: 5000\r\n\r\n";
  const std::string largest = post(object_of_size(262144));
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    // The size of the buffer offered at each read, in order. The first read offers 4096 because
    // the length is not yet known. After that the offer is what is missing: 5000, then 2000 once
    // 3000 bytes have come. The largest post fills the first 4096, which leaves its size less 4096
    // for the second read.
    std::vector<std::size_t> requested;
  } cases[] = {
      {"header, then the body", {head, object_of_size(5000)}, {4096, 5000}},
      {"header, then the body in two pieces",
       {head, object_of_size(5000).substr(0, 3000), object_of_size(5000).substr(3000)},
       {4096, 5000, 2000}},
      {"the largest post in one piece", {largest}, {4096, largest.size() - 4096}},
  };
  for (const auto& c : cases) {
    ScriptedChunks source(c.chunks);
    EXPECT_EQ(read_gsi_request(source).status, 204) << c.name;
    EXPECT_EQ(source.requested, c.requested) << c.name;
  }
}

TEST(ReadGsiRequest, UsedBufferTakesAWholePostInOneRead) {
  const std::string request = post(object_of_size(5000));
  std::string buffer = used_buffer();
  // Taken before the buffer is moved into the call, since its size afterwards can't be relied on.
  const std::size_t room = buffer.size();
  ScriptedChunks source({request});
  JsonObjectCheck check(kGsiInitialBufferCapacity, kGsiMaxJsonDepth);
  ASSERT_EQ(read_gsi_request(source, check, kGsiPort, std::move(buffer)).status, 204);
  // A buffer passed in is offered at its full size from the first read, not in a first step of
  // 4096, so header and body arrive together and no second read follows.
  EXPECT_EQ(source.requested, std::vector<std::size_t>{room});
}

TEST(ReadGsiRequest, RefusesOversizedHeaderBeforeReadingMore) {
  // 16,385 bytes without a blank line: four full reads and one byte, then no further read.
  ScriptedChunks source({std::string(16385, 'a'), "\r\n\r\n"});
  EXPECT_EQ(read_gsi_request(source).status, 413);
  // Four reads of 4096 bytes give 16,384 and the fifth brings the last one. The blank line in the
  // second chunk must not be asked for: the section is over the limit whatever follows.
  EXPECT_EQ(source.requested.size(), 5u);
}

// A request whose header section, blank line included, is `header_bytes` long.
std::string request_with_header_section(std::size_t header_bytes) {
  std::string head = "POST /gsi/ HTTP/1.1\r\nContent-Length: 2\r\nX: ";
  // The 4 bytes kept back are the line end of X and the blank line. The text so far is 43 bytes
  // long, so a section of 16,384 takes 16,337 letters. A section shorter than 47 bytes can't be
  // built this way.
  head += std::string(header_bytes - head.size() - 4, 'a');
  return head + "\r\n\r\n{}";
}

// The request cut into reads of `size` bytes.
std::vector<std::string> cut_into(const std::string& request, std::size_t size) {
  std::vector<std::string> chunks;
  // The last piece may be shorter, as substr stops at the end: 16,388 bytes cut by 4096 give four
  // full pieces and one of 4. The size must not be 0, or the loop would not advance.
  for (std::size_t at = 0; at < request.size(); at += size) {
    chunks.push_back(request.substr(at, size));
  }
  return chunks;
}

TEST(ReadGsiRequest, HeaderLimitHoldsHoweverTheBytesArrive) {
  // The 16,385th byte may still complete the blank line; one byte later is over the limit,
  // whether the section comes in one send, in reads of the chunk size or byte by byte.
  const std::pair<std::size_t, int> cases[] = {
      {16384, 204}, {16385, 204}, {16386, 413}, {20480, 413}};
  for (const auto& [header_bytes, status] : cases) {
    const std::string request = request_with_header_section(header_bytes);
    // In large reads the fifth one can bring the blank line together with the bytes over the
    // limit, as with 16,386 and 20,480. Finding the blank line is therefore not enough to accept;
    // where it ends has to be checked too. Byte by byte, the limit is passed before the blank line
    // is complete.
    for (const std::size_t cut :
         {request.size(), std::size_t{4096}, std::size_t{1000}, std::size_t{1}}) {
      ScriptedChunks source(cut_into(request, cut));
      EXPECT_EQ(read_gsi_request(source).status, status)
          << header_bytes << " header bytes in reads of " << cut;
    }
  }
}

TEST(ReadGsiRequest, OverLimitLengthReadsNoBody) {
  ScriptedChunks source({"POST /gsi/ HTTP/1.1\r\nContent-Length: 262145\r\n\r\n", "{}"});
  EXPECT_EQ(read_gsi_request(source).status, 413);
  // The length in the header decides alone: the status is given after a single read, and the
  // waiting body chunk is not asked for.
  EXPECT_EQ(source.requested.size(), 1u);
}

struct LengthCase {
  const char* header;
  // Empty when no line is usable, which is different from a length of 0.
  std::optional<std::uint64_t> length;
};

TEST(FindContentLength, TakesTheFirstUsableLine) {
  // The name must start its line and touch the colon. The value may have white space around it,
  // including the UTF-8 forms of U+00A0 and U+3000, and one plus sign, but otherwise only decimal
  // digits that fit 64 bits. A line that breaks this is passed over and the next one tried, so x
  // then 9 gives 9, while 3 then 9 gives 3. One literal is split before 42 because the compiler
  // would otherwise read those digits as part of the \xA0 escape.
  const LengthCase cases[] = {
      {"POST / HTTP/1.1\r\nContent-LENGTH:  42  \r\n\r\n", 42},
      {"POST / HTTP/1.1\r\nContent-Length:+42\r\n\r\n", 42},
      {"POST / HTTP/1.1\r\nContent-Length:\t\xC2\xA0"
       "42\xE3\x80\x80\r\n\r\n",
       42},
      {"POST / HTTP/1.1\r\nContent-Length : 42\r\n\r\n", std::nullopt},
      {"POST / HTTP/1.1\r\n Content-Length: 42\r\n\r\n", std::nullopt},
      {"POST / HTTP/1.1\r\nContent-Length: -42\r\n\r\n", std::nullopt},
      {"POST / HTTP/1.1\r\nContent-Length: 0x2A\r\n\r\n", std::nullopt},
      {"POST / HTTP/1.1\r\nContent-Length: \r\n\r\n", std::nullopt},
      {"POST / HTTP/1.1\r\nContent-Length: +\r\n\r\n", std::nullopt},
      {"POST / HTTP/1.1\r\nContent-Length: 4 2\r\n\r\n", std::nullopt},
      {"POST / HTTP/1.1\r\nContent-Length: 18446744073709551615\r\n\r\n", UINT64_MAX},
      {"POST / HTTP/1.1\r\nContent-Length: 18446744073709551616\r\n\r\n", std::nullopt},
      {"POST / HTTP/1.1\r\nno colon here\r\nContent-Length: 7\r\n\r\n", 7},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 9\r\n\r\n", 3},
      {"POST / HTTP/1.1\r\nContent-Length: x\r\nContent-Length: 9\r\n\r\n", 9},
      {"POST / HTTP/1.1\r\nContent-Lengthy: 3\r\n\r\n", std::nullopt},
      // The request line itself is never a header line.
      {"Content-Length: 5\r\n\r\n", std::nullopt},
  };
  for (const LengthCase& c : cases) {
    EXPECT_EQ(find_content_length(c.header), c.length) << c.header;
  }
}

// Content-Length: 0 and Connection: close appear in each answer, which tells the client that no
// body follows and that the connection will not be used again.
TEST(GsiResponseBytes, AreTheStatusLineAndTwoHeaders) {
  const std::pair<int, const char*> cases[] = {
      {204, "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {400, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {403, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {404, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {405, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {413, "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      // No request is answered with another status: the 400 answer stands for it.
      {500, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
  };
  for (const auto& [status, bytes] : cases) {
    EXPECT_EQ(gsi_response_bytes(status), bytes);
  }
}

}  // namespace
}  // namespace orlu::local_gsi

// The document's life, parse and reads, on Wine's script control and JScript engine.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <thread>

#include "json/scripted_json.h"
#include "tests/virtual_slot.h"

namespace {

// Shaped like the service's video-information reply. The literals are GBK bytes.
const std::string REPLY = R"({"videoInfo":{"coreVideoInfo":{
  "videoName":"青岚 - 晴声","artistNames":"青岚工坊","duration":215,"nothing":null,
  "videoUrlModels":[{"videoUrl":"http://hc.qingsheng.example/a_sd.mp4","qualityLevel":"流畅"},
                    {"videoUrl":"http://hc.qingsheng.example/a_hd.mp4","qualityLevel":"高清"}],
  "quoted":"say \"hi\"","blank":""}}})";

// With as_json set the value is read back as JSON text, otherwise as plain text. The difference
// shows with strings: an empty one reads as nothing in plain form but as two quotes in JSON form,
// which tells it from an absent member.
struct ReadCase {
  const char* path;
  bool as_json;
  std::string expected;
};

TEST(JsonDocumentTable, HoldsTheOperationsInTheirFixedOrder) {
  const int slots[] = {
      slot_of(&ScriptedJson::json_destroy),           slot_of(&ScriptedJson::json_copy),
      slot_of(&ScriptedJson::json_start_engine),      slot_of(&ScriptedJson::json_parse),
      slot_of(&ScriptedJson::json_to_text),           slot_of(&ScriptedJson::json_set_property),
      slot_of(&ScriptedJson::json_set_property_expr), slot_of(&ScriptedJson::json_set_number),
      slot_of(&ScriptedJson::json_get_number),        slot_of(&ScriptedJson::json_get_property_json),
      slot_of(&ScriptedJson::json_get_text),          slot_of(&ScriptedJson::json_get_object),
      slot_of(&ScriptedJson::json_count),             slot_of(&ScriptedJson::json_append),
      slot_of(&ScriptedJson::json_get_member_object), slot_of(&ScriptedJson::json_get_member_text),
      slot_of(&ScriptedJson::json_set_member),        slot_of(&ScriptedJson::json_remove_member),
      slot_of(&ScriptedJson::json_reset),             slot_of(&ScriptedJson::json_set_value),
      slot_of(&ScriptedJson::json_has),               slot_of(&ScriptedJson::json_get_property_names),
      slot_of(&ScriptedJson::json_get_type),          slot_of(&ScriptedJson::json_clear),
  };
  for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) EXPECT_EQ(slots[i], i) << "operation " << i + 1;
}

TEST(JsonDocument, StartsAsAnEmptyObject) {
  ScriptedJson doc;
  ASSERT_TRUE(doc.engine) << "the script control could not be created";
  EXPECT_EQ(doc.var_name, "da");
  EXPECT_EQ(doc.json_to_text(), "{}");
  EXPECT_EQ(doc.json_get_text("anything"), "");
}

TEST(JsonDocument, ReadsTextsByPath) {
  ScriptedJson doc;
  ASSERT_TRUE(doc.json_parse(REPLY));
  // The model array has two elements, so index 2 is past the end and reads as empty. Paths through
  // an absent or null member, and paths that are not valid script, must also end in an empty text
  // rather than an error.
  const ReadCase cases[] = {
      {"videoInfo.coreVideoInfo.videoName", false, "青岚 - 晴声"},
      {"videoInfo.coreVideoInfo.artistNames", false, "青岚工坊"},
      {"videoInfo.coreVideoInfo.videoUrlModels[0].videoUrl", false, "http://hc.qingsheng.example/a_sd.mp4"},
      {"videoInfo.coreVideoInfo.videoUrlModels[1].qualityLevel", false, "高清"},
      {"videoInfo.coreVideoInfo.videoUrlModels[2].videoUrl", false, ""},
      {"videoInfo.coreVideoInfo.videoUrlModels[2].videoUrl", true, ""},
      {"absent.coreVideoInfo.videoName", false, ""},
      {"videoInfo.coreVideoInfo.nothing", false, ""},
      {"videoInfo.coreVideoInfo.nothing.deeper.still", false, ""},
      {"videoInfo.coreVideoInfo.nothing.deeper", true, ""},
      {"videoInfo.absent", true, ""},
      {"videoInfo.coreVideoInfo.duration", false, "215"},
      {"videoInfo.coreVideoInfo.duration", true, "215"},
      {"videoInfo.coreVideoInfo.blank", false, ""},
      {"videoInfo.coreVideoInfo.blank", true, "\"\""},
      {"videoInfo.coreVideoInfo.quoted", false, "say \"hi\""},
      {"videoInfo.coreVideoInfo.quoted", true, R"("say \"hi\"")"},
      {"videoInfo.coreVideoInfo.videoUrlModels[1]", true,
       R"({"videoUrl":"http://hc.qingsheng.example/a_hd.mp4","qualityLevel":"高清"})"},
      {"", false, ""},
      {"", true, ""},
      {"videoInfo..x", false, ""},  // not valid script notation
      {"videoInfo.(coreVideoInfo", false, ""},
  };
  for (const ReadCase& c : cases)
    EXPECT_EQ(doc.json_get_text(c.path, c.as_json), c.expected) << c.path << (c.as_json ? " (as JSON)" : "");
}

TEST(JsonDocument, ArrayDocumentIsReadWithALeadingIndex) {
  ScriptedJson doc;
  ASSERT_TRUE(doc.json_parse(R"([{"name":"一"},{"name":"二","n":-7}])"));
  // A path that starts with an index follows the document variable directly, while a name such as
  // length needs a dot between them; both forms must work.
  const ReadCase cases[] = {
      {"[0].name", false, "一"},
      {"[1].n", false, "-7"},
      {"[1]", true, R"({"name":"二","n":-7})"},
      {"[2].name", false, ""},
      {"length", false, "2"},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(doc.json_get_text(c.path, c.as_json), c.expected) << c.path;
}

TEST(JsonDocument, TextsThatDoNotParseLeaveNull) {
  // The text "null" is valid JSON but still counts as a failed parse. Single quotes, bare names
  // and undefined are legal in a script literal but not in JSON, so these cases fail if the text
  // is evaluated instead of parsed.
  const char* bad_texts[] = {
      "",
      "null",
      "<html><head><title>502 Bad Gateway</title></head><body>网关错误</body></html>",
      "{\"videoInfo\":",
      "{'videoInfo':1}",
      "{videoInfo:1}",
      "{\"a\":01x}",
      "{\"a\":undefined}",
  };
  for (const char* text : bad_texts) {
    ScriptedJson doc;
    // A good document is loaded first, so that a failed parse which merely left the old one in
    // place would be noticed.
    ASSERT_TRUE(doc.json_parse(REPLY));
    EXPECT_FALSE(doc.json_parse(text)) << text;
    EXPECT_EQ(doc.json_to_text(), "null") << "the previous document must not survive: " << text;
    EXPECT_EQ(doc.json_get_text("videoInfo.coreVideoInfo.videoName"), "") << text;
    EXPECT_EQ(doc.json_get_text("videoInfo", true), "") << text;
  }
}

TEST(JsonDocument, ParsesEscapesAsData) {
  ScriptedJson doc;
  ASSERT_TRUE(doc.json_parse(
      R"({"q":"it's","bs":"a\\b","nl":"one\ntwo","tab":"\t","sep":"x\u2028y","para":"\u2029","slash":"<\/script>","uni":"\u9752\u5c9a"})"));
  const ReadCase cases[] = {
      {"q", false, "it's"},
      {"bs", false, "a\\b"},
      {"nl", false, "one\ntwo"},
      {"tab", false, "\t"},
      {"slash", false, "</script>"},
      {"uni", false, "青岚"},
      {"sep", true, R"("x\u2028y")"},  // no GBK form, so compared as JSON text
      {"para", true, R"("\u2029")"},
      {"nl", true, R"("one\ntwo")"},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(doc.json_get_text(c.path, c.as_json), c.expected) << c.path;
  // Reads the character code inside the engine, where the text is still Unicode, so the conversion
  // to GBK cannot hide a lost character.
  EXPECT_EQ(doc.engine.eval_number("da.sep.charCodeAt(1)"), 0x2028);
}

// Texts that would run code if a byte of them reached the engine as script. Each one
// would set the global "pwned"; after every parse the global must not exist and the
// support script must still be intact.
TEST(JsonDocument, HostileRepliesRunNothing) {
  // The texts try to close a surrounding string or call with either kind of quote, to run an
  // expression in the place of a value, to add a second statement after a line break, and to
  // replace the support functions.
  const char* hostile[] = {
      R"("); pwned=1; (")",
      R"('); pwned=1; (')",
      R"(\"); pwned=1; //)",
      R"({"a":"x"}); pwned=1; ({"b":"y"})",
      R"({"a":(function(){pwned=1;return 1})()})",
      R"({"a":pwned=1})",
      R"({"a":1,"b":[pwned=1]})",
      R"([1,2,3].concat(pwned=1))",
      "{\"a\":1}\r\npwned=1",
      R"({"a":"\"+(pwned=1)+\""})",
      R"({"a":1}; JSON=null; get__count=null)",
      "\"\xe4\xb8\x9c\"\"; pwned=1; \"",  // bytes that are no GBK text
  };
  for (const char* text : hostile) {
    ScriptedJson doc;
    // The result is ignored on purpose: what counts here is what the engine holds afterwards,
    // whether or not the text parsed.
    doc.json_parse(text);
    // typeof gives "undefined" for a name that does not exist, where reading the name itself would
    // raise a script error.
    EXPECT_EQ(doc.engine.eval_text("typeof pwned"), "undefined") << text;
    // typeof binds tighter than +, so this joins two type names; losing either function changes
    // the joined text.
    EXPECT_EQ(doc.engine.eval_text("typeof JSON.parse + typeof get__count"), "functionfunction") << text;
  }
  // A string holding such text is data, read back as it was.
  ScriptedJson doc;
  ASSERT_TRUE(doc.json_parse(R"({"a":"\"); pwned=1; (\""})"));
  EXPECT_EQ(doc.json_get_text("a"), R"("); pwned=1; (")");
  EXPECT_EQ(doc.engine.eval_text("typeof pwned"), "undefined");
}

TEST(JsonDocument, ParseReplacesTheWholeDocument) {
  ScriptedJson doc;
  ASSERT_TRUE(doc.json_parse(R"({"a":1,"b":2})"));
  ASSERT_TRUE(doc.json_parse(R"({"c":3})"));
  EXPECT_EQ(doc.json_to_text(), R"({"c":3})");
  ASSERT_TRUE(doc.json_parse("[]"));
  EXPECT_EQ(doc.json_to_text(), "[]");
  // Zero and the empty string are falsy in script, so a plain truth test on the parsed value would
  // wrongly report failure for both.
  EXPECT_TRUE(doc.json_parse("0")) << "a number is a document: only null and undefined give false";
  EXPECT_TRUE(doc.json_parse("\"\""));
}

TEST(JsonDocument, CopyIsTheSameDocumentAndOutlivesItsSource) {
  auto source = std::make_unique<ScriptedJson>();
  ASSERT_TRUE(source->json_parse(R"({"title":"晴声"})"));
  auto copy = source->json_copy();
  EXPECT_EQ(copy->var_name, "da");
  EXPECT_EQ(copy->json_get_text("title"), "晴声");
  // Changes pass in both directions because source and copy refer to one live script object, not
  // to two sets of data.
  copy->json_set_property("title", "改过");
  EXPECT_EQ(source->json_get_text("title"), "改过");
  source->json_set_property("added", "x");
  EXPECT_EQ(copy->json_get_text("added"), "x");
  source.reset();
  EXPECT_EQ(copy->json_to_text(), R"({"title":"改过","added":"x"})");
  // The copy must still be able to run the parser after its source is gone, not just read what was
  // loaded before.
  EXPECT_TRUE(copy->json_parse(R"({"after":true})"));
  EXPECT_EQ(copy->json_get_text("after", true), "true");
}

TEST(JsonDocument, EachDocumentOwnsItsEngine) {
  ScriptedJson first;
  ScriptedJson second;
  // Both documents use the same variable name, so only separate engines keep this property out of
  // the second one.
  first.json_set_property("only", "first");
  EXPECT_EQ(second.json_to_text(), "{}");
}

// The thread's COM initialisation must be back where it began once every document and
// copy is gone. Measured on a thread of its own that holds exactly one initialisation:
// CoInitialize answers S_FALSE while the count is above zero and S_OK once it is zero.
struct ComCount {
  // Both results start as a failure code, which matches neither expected value if the thread does
  // not get as far as setting them.
  HRESULT while_held = E_FAIL;
  HRESULT after_last_release = E_FAIL;
};

template <typename Work>
ComCount com_count_around(Work work) {
  ComCount count;
  // Capturing by reference is sound because the join below ends the thread before count and work
  // go out of scope.
  std::thread worker([&] {
    CoInitialize(nullptr);
    work();
    // If the work released one initialisation too many, the count is 0 here and the answer is S_OK
    // instead of S_FALSE.
    count.while_held = CoInitialize(nullptr);  // count 1 -> 2 when balanced
    CoUninitialize();
    CoUninitialize();                                // our own one: count 0 when balanced
    // If the work left one behind, the count goes 2, 3, then back to 1 after the two releases
    // above, and this call answers S_FALSE.
    count.after_last_release = CoInitialize(nullptr);  // S_OK only from zero
    CoUninitialize();
  });
  worker.join();
  return count;
}

void expect_balanced(const ComCount& count) {
  // S_OK and S_FALSE are both success codes, so the exact values are compared; SUCCEEDED would
  // accept either.
  EXPECT_EQ(count.while_held, S_FALSE) << "a document took away more than it added";
  EXPECT_EQ(count.after_last_release, S_OK) << "a document left a COM initialisation behind";
}

TEST(JsonDocument, ComInitialisationIsBalanced) {
  std::string read_through_copy;
  expect_balanced(com_count_around([&] {
    auto source = std::make_unique<ScriptedJson>();
    source->json_parse(R"({"a":{"b":[1,2]}})");
    auto copy = source->json_copy();
    auto sub = source->json_get_object("a");
    auto element = sub->json_get_member_object(1, "b");
    source.reset();
    read_through_copy = copy->json_get_text("a.b[1]") + element->json_to_text();
    copy->json_destroy();  // destroyed before its end: the destructor then takes nothing more away
  }));
  EXPECT_EQ(read_through_copy, "22");
}

// Run with the script control switched off (Wine DLL override), as its own CTest test.
TEST(NoScriptEngine, DocumentsStillWorkAndReadEmpty) {
  ScriptedJson doc;
  // Stops at once if an engine exists, since the empty results expected below hold only without
  // one.
  ASSERT_FALSE(doc.engine) << "the script control is not disabled in this run";
  EXPECT_EQ(doc.var_name, "da");
  EXPECT_FALSE(doc.json_parse(REPLY));
  // Without an engine the text is empty, not the "{}" of a new document.
  EXPECT_EQ(doc.json_to_text(), "");
  EXPECT_EQ(doc.json_get_text("videoInfo.coreVideoInfo.videoName"), "");
  EXPECT_EQ(doc.json_get_text("videoInfo", true), "");
  doc.json_set_property("a", "b");
  EXPECT_FALSE(doc.json_has("a"));
  EXPECT_EQ(doc.json_get_number("a"), 0);
  EXPECT_EQ(doc.json_count(), 0);
  EXPECT_EQ(doc.json_get_type(), JSON_TYPE_OTHER);
  // The stale entry shows that the list is cleared even when there are no names to put into it.
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(doc.json_get_property_names(names), 0);
  EXPECT_TRUE(names.empty());
  auto copy = doc.json_copy();
  EXPECT_FALSE(copy->engine);
  auto sub = doc.json_get_object("a");
  EXPECT_FALSE(sub->engine);
  EXPECT_EQ(sub->json_to_text(), "");
  // A failed engine creation must also give back the initialisation it took, for the document
  // itself, its copy and a member object alike.
  expect_balanced(com_count_around([] {
    ScriptedJson without_engine;
    auto its_copy = without_engine.json_copy();
    auto its_sub = its_copy->json_get_member_object(0);
  }));
}

}  // namespace

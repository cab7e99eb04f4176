// Editing and queries of the document, on Wine's script control and JScript engine.
#include <gtest/gtest.h>

#include "json/scripted_json.h"

namespace {

// A failed parse is recorded without ending the test, and the document is returned all the same,
// so after such a failure the later mismatches in the calling test may only be its consequences.
// The caller owns the result and can destroy it early, as SubDocumentsAreSeparate does.
std::unique_ptr<ScriptedJson> document_of(const std::string& json) {
  auto doc = std::make_unique<ScriptedJson>();
  EXPECT_TRUE(doc->json_parse(json)) << json;
  return doc;
}

TEST(JsonEditing, StoredTextsComeBackExactly) {
  const std::string texts[] = {
      "it's \"quoted\"",
      "back\\slash \\u0041 \\n",
      "line\r\nbreak\ttab\x01\x1f end",
      "</script><!--",
      "乗俓僜刓匼哱嘰圽塡奬",  // GBK characters whose second byte is "\"
      "'); pwned=1; ('",
      "",
  };
  // One document and one engine serve all the texts. The json_clear that ends each pass gives the
  // next one an empty object to set "value" on, in place of the array this pass leaves.
  ScriptedJson doc;
  for (const std::string& text : texts) {
    doc.json_set_property("value", text);
    EXPECT_EQ(doc.json_get_text("value"), text);
    doc.json_set_value(text);
    EXPECT_EQ(doc.json_get_text(""), "") << "the document is a string now, not an object";
    // The engine global "da" holds the document itself, so evaluating it reads the stored string
    // directly, without going through a path.
    EXPECT_EQ(doc.engine.eval_text("da"), text);
    // The document is a string at this point. Clearing it first lets json_append start a new array
    // with the text at index 0; json_set_member(1) then writes one past the end and so grows the
    // array to two elements.
    doc.json_clear();
    doc.json_append(text);
    EXPECT_EQ(doc.json_get_member_text(0), text);
    doc.json_set_member(1, text);
    EXPECT_EQ(doc.json_get_text("[1]"), text);
    doc.json_clear();
  }
  // One check after the loop is enough, because a global set by any of the texts would remain in
  // the engine. typeof is used since it answers "undefined" for a name that does not exist, where
  // reading the name would raise an error.
  EXPECT_EQ(doc.engine.eval_text("typeof pwned"), "undefined");
}

TEST(JsonEditing, SetsMembersAsTextExpressionAndNumber) {
  ScriptedJson doc;
  // The same five characters are stored twice: without the third argument they stay a text, with
  // it they are parsed. The expected JSON below shows the first in quotes and the second as an
  // array of two numbers.
  doc.json_set_property("text", "[1,2]");
  doc.json_set_property("list", "[1,2]", true);
  // An empty text given as JSON is stored as an empty object, hence "empty":{} in the expected
  // output.
  doc.json_set_property("empty", "", true);
  doc.json_set_property_expr("sum", "1+2");
  doc.json_set_number("half", 0.5);
  // Numbers reach the script with 13 significant digits, so the tail is lost when the value is
  // stored: 1.23456789012345678 becomes 1.234567890123, which is also what json_get_number returns
  // later.
  doc.json_set_number("long", 1.23456789012345678);
  doc.json_set_number("big", 1e15);  // written into the script in exponent form
  EXPECT_EQ(doc.json_get_number("big"), 1e15);
  doc.json_set_number("big", -2.5e-20);
  EXPECT_EQ(doc.json_get_number("big"), -2.5e-20);
  doc.json_set_number("big", 0);
  EXPECT_EQ(doc.json_to_text(),
            R"({"text":"[1,2]","list":[1,2],"empty":{},"sum":3,"half":0.5,"long":1.234567890123,"big":0})");
  EXPECT_EQ(doc.json_get_number("half"), 0.5);
  EXPECT_EQ(doc.json_get_number("long"), 1.234567890123);
  EXPECT_EQ(doc.json_get_number("list[1]"), 2);
  EXPECT_EQ(doc.json_get_number("text"), 0) << "a text has no number form here";
  EXPECT_EQ(doc.json_get_number("absent"), 0);
  EXPECT_EQ(doc.json_get_property_json("list"), "[1,2]");
  EXPECT_EQ(doc.json_get_property_json("text"), R"("[1,2]")");
  EXPECT_EQ(doc.json_get_property_json("absent"), "");
  doc.json_set_property("absent.deeper", "x");  // every member before the last must exist
  EXPECT_FALSE(doc.json_has("absent"));
  doc.json_set_property_expr("empty", "");  // not replaced by "{}": eval() gives undefined
  EXPECT_FALSE(doc.json_has("empty"));
  EXPECT_EQ(doc.json_get_text("empty", true), "");
}

TEST(JsonEditing, PathsThatBeginWithAnIndexFailSilently) {
  // The root is an array and both elements exist, so "[0].a" names real data. The calls below fail
  // because of the form of the path, not because something is absent, and the setters report
  // nothing: only the unchanged text shows that they did no work.
  auto doc = document_of(R"([{"a":1},{"a":2}])");
  const std::string before = doc->json_to_text();
  doc->json_set_property("[0].a", "x");
  doc->json_set_property_expr("[0].a", "5");
  doc->json_set_number("[0].a", 7);
  doc->json_append("x", "[0]");
  EXPECT_EQ(doc->json_to_text(), before);
  EXPECT_EQ(doc->json_get_number("[0].a"), 0);
  EXPECT_EQ(doc->json_get_property_json("[0]"), "");
  EXPECT_FALSE(doc->json_has("[0]"));
  EXPECT_EQ(doc->json_get_member_text(0, "[1]"), "");
  // A refused path still yields a document that can be dereferenced, one whose text is "null",
  // rather than an empty pointer.
  EXPECT_EQ(doc->json_get_member_object(0, "[1]")->json_to_text(), "null");
  // A refused path answers JSON_TYPE_OTHER, while a well-formed path to an absent member answers
  // JSON_TYPE_NULL, as TypeCodes checks. The two can be told apart here, but not through json_has,
  // which is false for both.
  EXPECT_EQ(doc->json_get_type("[0]"), JSON_TYPE_OTHER);
  std::vector<std::string> names;
  EXPECT_EQ(doc->json_get_property_names(names, "[0]"), 0);
  // The two that take a leading index.
  EXPECT_EQ(doc->json_count("[1]"), 1);
  EXPECT_EQ(doc->json_get_object("[1]")->json_to_text(), R"({"a":2})");
}

TEST(JsonEditing, CountsMembersAndElements) {
  struct Case {
    const char* json;
    const char* path;
    int expected;
  };
  // An empty path counts the document itself. "list[1]" picks [2,3] out of [[1],[2,3]] and so
  // gives 2, and "[0]" shows that counting accepts a path with a leading index.
  const Case cases[] = {
      {R"({"a":1,"b":2})", "", 2},
      {"[1,2,3]", "", 3},
      {"{}", "", 0},
      {"[]", "", 0},
      {R"({"list":[[1],[2,3]]})", "list", 2},
      {R"({"list":[[1],[2,3]]})", "list[1]", 2},
      {R"([{"x":1,"y":2,"z":3}])", "[0]", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(document_of(c.json)->json_count(c.path), c.expected) << c.json << " " << c.path;
}

TEST(JsonEditing, AppendMakesAnArrayFirst) {
  ScriptedJson doc;
  // A new document is an empty object, and appending to it replaces that object with an array.
  doc.json_append("one");
  EXPECT_EQ(doc.json_to_text(), R"(["one"])");
  doc.json_append("two");
  doc.json_append("{\"n\":3}", "", true);
  EXPECT_EQ(doc.json_to_text(), R"(["one","two",{"n":3}])");
  EXPECT_EQ(doc.json_get_member_text(1), "two");
  EXPECT_EQ(doc.json_get_member_text(2, "", true), R"({"n":3})");
  // Reading past the end gives an empty text, the same answer as for a stored empty text, so a
  // caller who must tell them apart has to check the count.
  EXPECT_EQ(doc.json_get_member_text(3), "");

  auto nested = document_of(R"({"held":{"k":1},"list":[1]})");
  // "held" is an object, so it is replaced by a new array and its member k is lost. "list" is
  // already an array and is extended, and "absent" is created.
  nested->json_append("new", "held");
  nested->json_append("2", "list", true);
  nested->json_append("fresh", "absent");
  EXPECT_EQ(nested->json_to_text(), R"({"held":["new"],"list":[1,2],"absent":["fresh"]})");
  EXPECT_EQ(nested->json_get_member_text(1, "list"), "2");
}

TEST(JsonEditing, SetsAndRemovesElements) {
  auto doc = document_of(R"(["a","b","c"])");
  // Removal closes the gap: "b" moves from index 1 to 0 and the length drops to 2. An index past
  // the end, such as 5 below, changes nothing.
  doc->json_remove_member(0);
  EXPECT_EQ(doc->json_to_text(), R"(["b","c"])");
  doc->json_remove_member(5);
  EXPECT_EQ(doc->json_to_text(), R"(["b","c"])");

  auto grown = document_of(R"(["x"])");
  // Writing index 3 of a one-element array stretches it to length 4. Indexes 1 and 2 were never
  // assigned, and the stringifier writes such undefined elements as null.
  grown->json_set_member(3, "true", true);
  EXPECT_EQ(grown->json_get_number("length"), 4);
  EXPECT_EQ(grown->json_to_text(), R"(["x",null,null,true])");

  auto object = document_of(R"({"k":1})");
  object->json_remove_member(0);  // not an array: nothing changes
  EXPECT_EQ(object->json_to_text(), R"({"k":1})");
}

TEST(JsonEditing, ResetsReplacesAndClearsTheDocument) {
  struct Case {
    int type;
    const char* expected;
  };
  // Only the null, object and array types replace the content, and null gives an empty object, not
  // the value null. The number, string and other types leave the document as it was.
  const Case cases[] = {
      {JSON_TYPE_NULL, "{}"}, {JSON_TYPE_OBJECT, "{}"}, {JSON_TYPE_ARRAY, "[]"},
      {JSON_TYPE_NUMBER, R"({"k":[1]})"}, {JSON_TYPE_STRING, R"({"k":[1]})"}, {JSON_TYPE_OTHER, R"({"k":[1]})"},
  };
  for (const Case& c : cases) {
    auto doc = document_of(R"({"k":[1]})");
    doc->json_reset(c.type);
    EXPECT_EQ(doc->json_to_text(), c.expected) << "type " << c.type;
  }
  ScriptedJson doc;
  doc.json_set_value(R"({"v":[true,null]})", true);
  EXPECT_EQ(doc.json_to_text(), R"({"v":[true,null]})");
  doc.json_set_value("plain");
  EXPECT_EQ(doc.json_to_text(), R"("plain")");
  doc.json_clear();
  EXPECT_EQ(doc.json_to_text(), "{}");
}

TEST(JsonEditing, HasIsFalseOnlyForNullAndAbsent) {
  auto doc = document_of(R"({"zero":0,"no":false,"empty":"","null":null,"obj":{"x":1}})");
  struct Case {
    const char* path;
    bool expected;
  };
  // Zero, false and the empty text count as present although JScript treats them as false in a
  // condition. "absent.x.y" and "null.x" would raise a script error if read directly, yet the
  // answer is a plain false. The empty path is false even though the document exists.
  const Case cases[] = {
      {"zero", true},      {"no", true},        {"empty", true},        {"obj.x", true},
      {"null", false},     {"absent", false},   {"absent.x.y", false},  {"null.x", false},
      {"", false},         {"obj)(", false},
  };
  for (const Case& c : cases) EXPECT_EQ(doc->json_has(c.path), c.expected) << c.path;
}

TEST(JsonEditing, TypeCodes) {
  auto doc = document_of(R"({"s":"text","n":1.5,"a":[1],"o":{"k":[2]},"z":null,"b":true,"sa":"[not an array"})");
  struct Case {
    const char* path;
    int expected;
  };
  // The type follows the value, not its text: "sa" begins with a bracket but is still a string. A
  // boolean has no code of its own and falls under JSON_TYPE_OTHER, as does toJSONString, a
  // function that each object inherits from the support script.
  const Case cases[] = {
      {"s", JSON_TYPE_STRING},    {"n", JSON_TYPE_NUMBER},  {"a", JSON_TYPE_ARRAY},
      {"o", JSON_TYPE_OBJECT},    {"o.k", JSON_TYPE_ARRAY}, {"z", JSON_TYPE_NULL},
      {"absent", JSON_TYPE_NULL}, {"b", JSON_TYPE_OTHER},   {"sa", JSON_TYPE_STRING},
      {"", JSON_TYPE_OBJECT},     {"s)(", JSON_TYPE_OTHER}, {"o.toJSONString", JSON_TYPE_OTHER},
  };
  for (const Case& c : cases) EXPECT_EQ(doc->json_get_type(c.path), c.expected) << c.path;
  doc->json_reset(JSON_TYPE_ARRAY);
  EXPECT_EQ(doc->json_get_type(), JSON_TYPE_ARRAY);
  doc->json_clear();
  EXPECT_EQ(doc->json_get_type(), JSON_TYPE_OBJECT);
}

TEST(JsonEditing, ListsMemberNames) {
  // The support script adds toJSONString and parseJSON to what a for-in loop finds on an object,
  // and these must be left out of the list. Two members here merely contain those names, so
  // leaving out by partial match would lose them and give 3 instead of 5.
  auto doc = document_of(R"({"b":1,"a":{"x":1,"y":2},"mytoJSONString":3,"parseJSONs":4,"list":[7,8]})");
  // The old entries show that the call replaces the list rather than adding to it. Further down, a
  // result of 0 empties the list too.
  std::vector<std::string> names = {"stale", "entries"};
  EXPECT_EQ(doc->json_get_property_names(names), 5);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "mytoJSONString", "parseJSONs", "list"}));
  EXPECT_EQ(doc->json_get_property_names(names, "a"), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(doc->json_get_property_names(names, "list"), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(doc->json_get_property_names(names, "absent"), 0);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(doc->engine.eval_text("ary"), "") << "the engine global is cleared again";
  ScriptedJson empty;
  names = {"stale"};
  EXPECT_EQ(empty.json_get_property_names(names), 0);
  EXPECT_TRUE(names.empty());
}

TEST(JsonEditing, SubDocumentsAreSeparate) {
  auto doc = document_of(R"({"info":{"name":"晴声","list":[{"k":"v"},2]}})");
  auto sub = doc->json_get_object("info");
  EXPECT_EQ(sub->json_get_text("name"), "晴声");
  // The sub-document is a copy: the change to its name is not seen through the source document.
  sub->json_set_property("name", "changed");
  EXPECT_EQ(doc->json_get_text("info.name"), "晴声");

  auto element = doc->json_get_member_object(0, "info.list");
  EXPECT_EQ(element->json_to_text(), R"({"k":"v"})");
  auto past_end = doc->json_get_member_object(5, "info.list");
  EXPECT_EQ(past_end->json_to_text(), "null");
  auto absent = doc->json_get_object("absent");
  EXPECT_EQ(absent->json_to_text(), "null");
  EXPECT_EQ(absent->json_get_text("x"), "");
  doc.reset();
  EXPECT_EQ(sub->json_get_text("list[1]"), "2") << "a sub-document outlives its source";
}

// Member names come from the reply; given back as paths they must stay data. Any
// operation that ran one as script would set the global "pwned".
TEST(JsonEditing, PathsThatAreCodeRunNothing) {
  auto doc = document_of(R"({"x;pwned=1;//":1,"a":{"b":2},"x":{"y":3}})");
  std::vector<std::string> names;
  // These are assertions because the loop below uses names[0] as a path.
  ASSERT_EQ(doc->json_get_property_names(names), 3);
  ASSERT_EQ(names[0], "x;pwned=1;//");
  const std::string before = doc->json_to_text();
  // The array holds its own copies of the strings. That matters because json_get_property_names in
  // the loop overwrites names, including the entry the first path came from.
  const std::string paths[] = {names[0], "a.b;pwned=1", "a[pwned=1]", "a);pwned=(1", "[0];pwned=1",
                               "a.b\r\npwned=1", "x.y=pwned=1", "a\x81;pwned=1"};
  for (const std::string& path : paths) {
    doc->json_set_property(path, "v");
    doc->json_set_property(path, "{}", true);
    doc->json_set_property_expr(path, "1");
    doc->json_set_number(path, 1);
    doc->json_append("v", path);
    EXPECT_EQ(doc->json_get_text(path), "") << path;
    EXPECT_EQ(doc->json_get_text(path, true), "") << path;
    EXPECT_EQ(doc->json_get_number(path), 0) << path;
    EXPECT_EQ(doc->json_get_property_json(path), "") << path;
    EXPECT_FALSE(doc->json_has(path)) << path;
    EXPECT_EQ(doc->json_count(path), 0) << path;
    EXPECT_EQ(doc->json_get_member_text(0, path), "") << path;
    EXPECT_EQ(doc->json_get_object(path)->json_to_text(), "null") << path;
    EXPECT_EQ(doc->json_get_member_object(0, path)->json_to_text(), "null") << path;
    EXPECT_EQ(doc->json_get_property_names(names, path), 0) << path;
    EXPECT_EQ(doc->json_get_type(path), JSON_TYPE_OTHER) << path;
    EXPECT_EQ(doc->engine.eval_text("typeof pwned"), "undefined") << path;
  }
  // The five writing calls in each pass must have been dropped whole, with no member created or
  // changed, for the text to be the same as before.
  EXPECT_EQ(doc->json_to_text(), before);
  // The expression of json_set_property_expr is the caller's own and still runs.
  doc->json_set_property_expr("a.b", "[4,5]");
  EXPECT_EQ(doc->json_get_property_json("a.b"), "[4,5]");
}

}  // namespace

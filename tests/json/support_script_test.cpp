// The built-in support script, driven through a document's engine, and the script
// literals the class builds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/script_text.h"
#include "json/scripted_json.h"

namespace {

struct EvalCase {
  const char* script;
  std::string expected;
};

// The scripts run in order in one engine, so a global assigned by one case is still there for the
// next. A case that relies on a variable has to set it itself.
void expect_evals(ScriptedJson& doc, std::initializer_list<EvalCase> cases) {
  for (const EvalCase& c : cases) EXPECT_EQ(doc.engine.eval_text(c.script), c.expected) << c.script;
}

TEST(JsonSupportScript, StringifyEscapes) {
  ScriptedJson doc;
  ASSERT_TRUE(doc.engine);
  // The raw literals hand the backslashes to JScript, which decodes them before stringify runs.
  // The listed characters are mostly the ends of the escaped ranges, and the length case takes
  // neighbours just outside them: five characters and two quotes make 7, where escaping all five
  // would make 32.
  expect_evals(doc, {
      {R"(JSON.stringify("q\"b\\s/\b\t\n\f\r"))", R"("q\"b\\s/\b\t\n\f\r")"},
      {R"(JSON.stringify("\u0000\u001f\u007f\u009f\u00ad"))", R"("\u0000\u001f\u007f\u009f\u00ad")"},
      {R"(JSON.stringify("\u0600\u0604\u070f\u17b4\u17b5\u200c\u200f"))", R"("\u0600\u0604\u070f\u17b4\u17b5\u200c\u200f")"},
      {R"(JSON.stringify("\u2028\u202f\u2060\u206f\ufeff\ufff0\uffff"))", R"("\u2028\u202f\u2060\u206f\ufeff\ufff0\uffff")"},
      {R"(JSON.stringify("\u00a0\u0605\u2027\u2030\u2070").length)", "7"},  // none escaped
      {R"(JSON.stringify("\u9752"))", "\"青\""},
  });
}

TEST(JsonSupportScript, StringifyValues) {
  ScriptedJson doc;
  // In an array, undefined and functions become null so that later elements keep their positions;
  // as object members they are dropped. Inherited members are not written, and a list as second
  // argument sets both the choice and the order of members. The last case clears m first, so a
  // missing exception would give an empty text instead of an older message.
  expect_evals(doc, {
      {"JSON.stringify(1/0) + JSON.stringify(-1/0) + JSON.stringify(0/0)", "nullnullnull"},
      {"JSON.stringify([1,'a',true,null,undefined,function(){}])", R"([1,"a",true,null,null,null])"},
      {"JSON.stringify({a:undefined,b:function(){},c:1})", R"({"c":1})"},
      {"JSON.stringify(new Date(Date.UTC(2024,0,5,3,4,5)))", R"("2024-01-05T03:04:05Z")"},
      {"JSON.stringify(new Date(0/0))", "null"},
      {"JSON.stringify(new String('s')) + JSON.stringify(new Number(2)) + JSON.stringify(new Boolean(false))",
       R"("s"2false)"},
      {"typeof JSON.stringify(undefined) + typeof JSON.stringify(function(){})", "undefinedundefined"},
      {"var o = {own:1}; function F(){} F.prototype.inherited = 2; var f = new F(); f.x = 3; JSON.stringify(f)",
       R"({"x":3})"},
      {"JSON.stringify({t:{toJSON:function(k){return 'key ' + k;}}})", R"({"t":"key t"})"},
      {"JSON.stringify({a:1,b:[1,{c:2}]}, null, 2)", "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    {\n      \"c\": 2\n    }\n  ]\n}"},
      {"JSON.stringify([1,[]], null, '\\t')", "[\n\t1,\n\t[]\n]"},
      {"JSON.stringify({a:1,b:2,c:3}, ['c','a'])", R"({"c":3,"a":1})"},
      {"JSON.stringify({a:1,b:'x'}, function(k, v){ return typeof v == 'number' ? v * 10 : v; })",
       R"({"a":10,"b":"x"})"},
      {"var m = ''; try { JSON.stringify({}, 5); } catch (e) { m = e.message; } m", "JSON.stringify"},
  });
}

TEST(JsonSupportScript, ParseChecksAndRevives) {
  ScriptedJson doc;
  // '[1]+[2]' is a valid JScript expression but not JSON, so the text has to be checked and not
  // merely evaluated. U+2028 (decimal 8232) ends a line in JScript and may not stand raw inside a
  // string literal, yet it must survive parsing. A reviver that returns undefined removes the
  // member; it is also called for containers, which is why the second one tests for numbers.
  expect_evals(doc, {
      {R"(JSON.parse(' {"a" : [ 1 , -2.5e3 , true , false , null , "\u0041\/" ] } ').a[5])", "A/"},
      {R"(JSON.parse('[[[]],[[1]]]')[1][0][0])", "1"},
      {R"(JSON.parse('"\u2028"').charCodeAt(0))", "8232"},
      {R"(JSON.parse('{"a":1,"b":{"c":2}}', function(k, v){ return k == 'a' ? undefined : v; }).toJSONString())",
       R"({"b":{"c":2}})"},
      {R"(JSON.parse('[1,2]', function(k, v){ return typeof v == 'number' ? v + 1 : v; }).join('|'))", "2|3"},
      {R"(var m = ''; try { JSON.parse('{a:1}'); } catch (e) { m = e.message; } m)", "JSON.parse"},
      {R"(var m = ''; try { JSON.parse('1.'); } catch (e) { m = e.message; } m)", "JSON.parse"},
      {R"(var m = ''; try { JSON.parse('"\\x"'); } catch (e) { m = e.message; } m)", "JSON.parse"},
      {R"(var m = 'none'; try { JSON.parse('[1]+[2]'); } catch (e) { m = e.message; } m)", "JSON.parse"},
      {R"('{"x":[1]}'.parseJSON().x[0])", "1"},
  });
}

TEST(JsonSupportScript, CountsAndAddedMembers) {
  ScriptedJson doc;
  // get__count leaves out the two added members that the for-in case lists, so an empty object
  // counts 0. It also leaves a global v behind in the engine, which a caller's script using that
  // name would share.
  expect_evals(doc, {
      {"get__count({a:1,b:2})", "2"},
      {"get__count([5,6,7])", "3"},
      {"get__count({})", "0"},
      {"get__count({}); typeof v", "string"},
      {"var s=''; for (var k in {}) s += k + ','; s", "toJSONString,parseJSON,"},
      {"({a:[1,'x']}).toJSONString()", R"({"a":[1,"x"]})"},
  });
}

// How the engine's answers are taken as a text, a number and a truth value.
TEST(ScriptEngineValues, AnswersInEachForm) {
  ScriptedJson doc;
  ASSERT_TRUE(doc.engine);
  struct Case {
    const char* script;
    std::string text;
    double number;
    bool truth;
  };
  // The truth value is not JScript's own: a non-empty text or an array is true there but false
  // here. A script that fails gives "", 0 and false, just as null does, so the answer alone does
  // not reveal an error. 2147483647 is the largest 32-bit integer and -2147483649 is one below the
  // smallest, so both integer and floating-point results are covered.
  const Case cases[] = {
      {"'青岚'", "青岚", 0, false},
      {"''", "", 0, false},
      {"'12'", "12", 0, false},  // a text has no number form
      {"2147483647", "2147483647", 2147483647, true},
      {"-2147483649", "-2147483649", -2147483649.0, true},
      {"0.25", "0.25", 0.25, true},
      {"0", "0", 0, false},
      {"-1/0", "-Infinity", -std::numeric_limits<double>::infinity(), true},
      {"true", "true", 1, true},
      {"false", "false", 0, false},
      {"null", "", 0, false},
      {"undefined", "", 0, false},
      {"[1,2]", "1,2", 0, false},  // the engine's own text form of an array
      {"syntax error (", "", 0, false},
      {"throw 5", "", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doc.engine.eval_text(c.script), c.text) << c.script;
    EXPECT_EQ(doc.engine.eval_number(c.script), c.number) << c.script;
    EXPECT_EQ(doc.engine.eval_truth(c.script), c.truth) << c.script;
  }
  // NaN stays out of the table because it is unequal even to itself, so EXPECT_EQ on the number
  // could not pass.
  EXPECT_EQ(doc.engine.eval_text("0/0"), "NaN");
  EXPECT_TRUE(std::isnan(doc.engine.eval_number("0/0")));
  EXPECT_FALSE(doc.engine.eval_truth("0/0"));
  // Unlike the eval calls, add_code reports whether the script ran to its end without an error.
  EXPECT_TRUE(doc.engine.add_code("var added = 1;"));
  EXPECT_FALSE(doc.engine.add_code("var half = 1; throw 2;"));
  EXPECT_EQ(doc.engine.eval_text("half"), "1") << "statements before an error stay done";
}

TEST(ScriptText, StringLiteralsArePureAscii) {
  struct Case {
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain text 1", R"("plain text 1")"},
      {"a\"b'c\\d", R"("a\"b\u0027c\\d")"},
      {"\r\n\t\x01\x7f", R"("\u000d\u000a\u0009\u0001\u007f")"},
      {"青乗", R"("\u9752\u4e57")"},  // 乗 ends with the byte of "\" in GBK
      {"</script>", R"("</script>")"},
  };
  for (const Case& c : cases) EXPECT_EQ(script_string_literal(c.text), c.literal) << c.text;
}

TEST(ScriptText, PathGrammar) {
  struct Case {
    const char* path;
    bool as_member, with_leading_index;
  };
  const Case cases[] = {
      {"videoInfo.coreVideoInfo.videoUrlModels[1].videoUrl", true, true},
      {"a_$9.B", true, true},
      {"歌曲.名称[0][12]", true, true},
      {"沒.乗", true, true},  // GBK characters whose second byte is "]" and "\"
      {"[0].a", false, true},
      {"[0][1]", false, true},
      {"", false, false},
      {"a.", false, false},
      {".a", false, false},
      {"a..b", false, false},
      {"a[]", false, false},
      {"a[1", false, false},
      {"a[-1]", false, false},
      {"a[1]b", false, false},
      {"a.[0]", false, false},
      {"a b", false, false},
      {"x;pwned=1;//", false, false},
      {"a[pwned=1]", false, false},
      {"a['b']", false, false},
      {"a\\u0041", false, false},
      {"a\x81;pwned=1", false, false},  // a lead byte before ";" is no character
      {"a\x81", false, false},
      {"a\x81\x7f", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_json_path(c.path, false), c.as_member) << c.path;
    EXPECT_EQ(is_json_path(c.path, true), c.with_leading_index) << c.path;
  }
}

TEST(ScriptText, TargetsAndNumbers) {
  // A name is joined with a dot and a leading index without one: "da.a.b" but "da[0].a". The
  // optional_path functions take an empty path as the root itself, where the member functions
  // refuse it. A refused path gives nullopt, so no script text exists that could be run by
  // mistake.
  EXPECT_EQ(member_target("da", "a.b"), "da.a.b");
  EXPECT_EQ(member_target("da", "[0]"), std::nullopt);
  EXPECT_EQ(member_target("da", ""), std::nullopt);
  EXPECT_EQ(member_target_leading_index("da", "[0].a"), "da[0].a");
  EXPECT_EQ(member_target_leading_index("da", ""), std::nullopt);
  EXPECT_EQ(optional_path_target("da", ""), "da");
  EXPECT_EQ(optional_path_target("da", "[1]"), std::nullopt);
  EXPECT_EQ(optional_path_target_leading_index("da", "[1]"), "da[1]");
  EXPECT_EQ(optional_path_target_leading_index("da", ""), "da");
  EXPECT_EQ(optional_path_target_leading_index("da", "a);pwned=1;("), std::nullopt);
  // At most 13 significant digits are written and trailing zeros are dropped, so 3 has no decimal
  // point. 1e+20 is a valid JScript number as it stands.
  const std::pair<double, const char*> numbers[] = {
      {0.5, "0.5"}, {3, "3"}, {-12.25, "-12.25"}, {1.23456789012345678, "1.234567890123"}, {1e20, "1e+20"}};
  for (const auto& [number, text] : numbers) EXPECT_EQ(script_number(number), text);
}

}  // namespace

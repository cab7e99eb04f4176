#pragma once
// The pieces from which the document class joins its script texts: targets built from
// the variable name and a caller's path, string literals for untrusted texts, and
// number literals.
#include <optional>
#include <string>
#include <string_view>

// A path is data, never code: member names (letters, digits, "_", "$" or GBK
// characters) joined by ".", each name followed by any number of indexes "[digits]",
// and, where leading_index allows it, indexes before the first name. The empty path is
// not a path. Only a text of this form is ever joined into a script text.
bool is_json_path(std::string_view path, bool leading_index);

// The targets an operation applies to, or nothing when the path is not one the form
// takes: the operation then runs nothing and gives its empty result.
//
// var_name + "." + path; the path must begin with a name.
std::optional<std::string> member_target(std::string_view var_name, std::string_view path);
// As member_target, but a path may begin with an index, which is joined without "."
// (a document that is an array read by index).
std::optional<std::string> member_target_leading_index(std::string_view var_name, std::string_view path);
// var_name alone for an empty path, else member_target.
std::optional<std::string> optional_path_target(std::string_view var_name, std::string_view path);
// var_name alone for an empty path, else member_target_leading_index.
std::optional<std::string> optional_path_target_leading_index(std::string_view var_name, std::string_view path);

// A double-quoted script string literal whose value is exactly text. Everything but
// printable ASCII is written as an escape (the quotes and the backslash as short ones),
// so the literal is pure ASCII: no byte of the text can end the literal or be taken as
// a line end, and a GBK character whose second byte is "\" cannot turn into an escape.
std::string script_string_literal(std::string_view gbk_text);

// The number as "%.13g" writes it: at most 13 significant digits.
std::string script_number(double number);

#pragma once
// The pieces from which the document class joins its script texts: targets built from
// the variable name and a caller's path, string literals for untrusted texts, and
// number literals.
#include <string>
#include <string_view>

// var_name + "." + path; the "." is always put in.
std::string member_target(std::string_view var_name, std::string_view path);
// As member_target, but no "." before a path that begins with "[" (a document that is
// an array read by index). An empty path still gets the ".".
std::string member_target_leading_index(std::string_view var_name, std::string_view path);
// var_name alone for an empty path, else member_target.
std::string optional_path_target(std::string_view var_name, std::string_view path);
// var_name alone for an empty path, else member_target_leading_index.
std::string optional_path_target_leading_index(std::string_view var_name, std::string_view path);

// A double-quoted script string literal whose value is exactly text. Everything but
// printable ASCII is written as an escape (the quotes and the backslash as short ones),
// so the literal is pure ASCII: no byte of the text can end the literal or be taken as
// a line end, and a GBK character whose second byte is "\" cannot turn into an escape.
std::string script_string_literal(std::string_view gbk_text);

// The number as "%.13g" writes it: at most 13 significant digits.
std::string script_number(double number);

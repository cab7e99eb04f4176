#pragma once
// UTF-8 bytes from outside (a server's reply) to the program's GBK text.
#include <span>
#include <string>

// The GBK text of the bytes: "" for no bytes or a failed conversion. Invalid UTF-8 and
// characters that GBK cannot hold are replaced as the system's conversions replace them;
// the text ends at the first NUL.
std::string convert_utf8_to_gbk(std::span<const unsigned char> bytes);

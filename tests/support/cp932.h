// Test texts are written in UTF-8 and compared as the code page 932 bytes
// the game writes.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

// The code page 932 form of a UTF-8 text, by glibc's iconv; a text it cannot
// convert fails the test that asked.
std::string cp932(std::string_view utf8);

}  // namespace test_support

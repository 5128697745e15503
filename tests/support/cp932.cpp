/*
 * Converts a whole text in one iconv call; a failure is recorded without stopping the test, and
 * whatever was converted before it is returned.
 */
#include "support/cp932.h"

#include <iconv.h>

#include <gtest/gtest.h>

namespace test_support {

std::string cp932(std::string_view utf8) {
    // iconv's own way of saying that it failed.
    const iconv_t failed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == failed) {
        ADD_FAILURE() << "iconv has no CP932";
        return {};
    }
    std::string in(utf8);
    // Twice the input is ample, as three UTF-8 bytes become at most two here; the extra byte keeps
    // the buffer non-empty for empty input.
    std::string out(in.size() * 2 + 1, '\0');
    char* inPointer = in.data();
    std::size_t inLeft = in.size();
    char* outPointer = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) {
        ADD_FAILURE() << "not convertible to CP932: " << in;
    }
    // For "夜", 3 bytes in give a buffer of 7; 5 are left over, so 2 remain.
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace test_support

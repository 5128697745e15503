// Prints the whole game at difficulty 1 as JSON, for the page's tests: what
// the player types and what a UTF-8 terminal shows next, exchange by
// exchange, so that the browser is held to the same dialogue as the terminal.
#include <cstdio>
#include <string>

#include "support/dialogue.h"

namespace {

std::string quoted(const std::string& text) {
    std::string json = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            json += '\\';
            json += ch;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            json += escape;
        } else {
            json += ch;
        }
    }
    return json + "\"";
}

}  // namespace

int main() {
    using test_support::Encoding;
    std::string json = "[";
    for (const test_support::Exchange& exchange : test_support::wholeGame(1)) {
        json += json.size() > 1 ? ",\n" : "\n";
        json += "{\"typed\": " + quoted(exchange.typed) +
                ", \"shown\": " + quoted(test_support::shownBytes(exchange, Encoding::utf8)) + "}";
    }
    json += "\n]\n";
    std::fputs(json.c_str(), stdout);
    return 0;
}

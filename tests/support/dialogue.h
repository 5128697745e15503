// A dialogue with the game: what the player types, and what the game shows
// before it waits again, written as readable UTF-8 and compared as the code
// page 932 bytes the game writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/cp932.h"

namespace test_support {

// Screens that many dialogues meet, as UTF-8 lines.
inline const std::vector<std::string> kOpeningLines = {"ペルコクイズ！！", "*ヒントは末尾語から登場！！*",
                                                       "難度を選択(1～2)"};
inline const std::string kChooseLine = "問題番号(1～16)を選択";
inline const std::string kGiveUpLine = "Give up なら'0'を入力";
// What a lost question shows after its last guess.
std::vector<std::string> lostLines(const std::string& word);

// How the screen receives the game's texts: its own code page 932 bytes, or
// translated for a terminal that speaks UTF-8.
enum class Encoding { codePage932, utf8 };

// UTF-8 lines as the game writes them, each ended by CR LF.
std::string screenBytes(const std::vector<std::string>& lines, Encoding encoding = Encoding::codePage932);

struct Exchange {
    std::string typed;               // bytes the player sends, line ends included
    std::vector<std::string> shown;  // UTF-8 lines the game writes next, each ended by CR LF
};
using Dialogue = std::vector<Exchange>;

std::string shownBytes(const Exchange& exchange, Encoding encoding = Encoding::codePage932);
std::string allShown(const Dialogue& dialogue, Encoding encoding = Encoding::codePage932);
std::string allTyped(const Dialogue& dialogue);

// Types each exchange only once everything shown before it has arrived, then
// reads to the end. Returns the exit status; the output stays in `child`.
int play(ChildProcess& child, const Dialogue& dialogue, Encoding encoding = Encoding::codePage932);

// The whole game at difficulty 1 or 2: question 2 won at the second reveal,
// 2 refused, 11 given up, 16, 13 and 1 won at once; 点数=4/5.
Dialogue wholeGame(int difficulty);

}  // namespace test_support

// The game's own texts, as the code page 932 bytes it writes; each stands
// beside its Japanese form.
#pragma once

#include <string_view>

namespace quiz::texts {

inline constexpr std::string_view kTitle =
    "\x83\x79\x83\x8B\x83\x52\x83\x4E\x83\x43\x83\x59\x81\x49\x81\x49";  // ペルコクイズ！！
inline constexpr std::string_view kHintsFromEnd =
    "*\x83\x71\x83\x93\x83\x67\x82\xCD\x96\x96\x94\xF6\x8C\xEA\x82\xA9\x82\xE7\x93\x6F\x8F\xEA\x81\x49\x81\x49"
    "*";  // *ヒントは末尾語から登場！！*
inline constexpr std::string_view kChooseDifficulty =
    "\x93\xEF\x93\x78\x82\xF0\x91\x49\x91\xF0(1\x81\x60"
    "2)";  // 難度を選択(1～2)
inline constexpr std::string_view kChooseQuestion =
    "\x96\xE2\x91\xE8\x94\xD4\x8D\x86(1\x81\x60"
    "16)\x82\xF0\x91\x49\x91\xF0";  // 問題番号(1～16)を選択
inline constexpr std::string_view kAlreadyChosen =
    "\x88\xEA\x93\x78\x91\x49\x91\xF0\x82\xB5\x82\xBD\x82\xB1\x82\xC6\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";  // 一度選択したことがあります
inline constexpr std::string_view kGiveUpHelp =
    "Give up \x82\xC8\x82\xE7'0'\x82\xF0\x93\xFC\x97\xCD";       // Give up なら'0'を入力
inline constexpr std::string_view kScore = "\x93\x5F\x90\x94=";  // 点数=
inline constexpr std::string_view kOutOfFive = "/5";

inline constexpr std::string_view kNotEqual = "not equal!";
inline constexpr std::string_view kTooBad = "Too bad!!";
inline constexpr std::string_view kAnswerIs = "answer is \"";
inline constexpr std::string_view kAnswerEnd = "\"";
inline constexpr std::string_view kGotIt = "got it!";

}  // namespace quiz::texts

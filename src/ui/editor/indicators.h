#pragma once

namespace ruvex {

// Every Scintilla indicator the panel draws, one number for each kind of mark, so that marking
// or clearing one kind never touches another. The lexers' styles keep indicators 0..7 to
// themselves; QScintilla hands out numbers from 31 down, which none of these takes.
namespace Indicators {
inline constexpr int Error = 20;            // a tool's error on a script line: red squiggle
inline constexpr int Warning = 21;          // a tool's warning: orange low squiggle
inline constexpr int UnmatchedBracket = 22; // a script bracket without its pair: a box
inline constexpr int Match = 23;            // what grep matched in the object: filled box
inline constexpr int DiffChange = 24;       // the changed characters of a changed result line
inline constexpr int FindMatch = 25;        // what the find bar's pattern matches: filled box
// 一致と組: the whole match of the script's expression (a box), and its groups 1..GroupCount
// (a filled box each, in colours apart; a group past them takes their colours again).
inline constexpr int GroupMatch = 9;
inline constexpr int GroupFirst = 10;
inline constexpr int GroupCount = 9;
} // namespace Indicators

} // namespace ruvex

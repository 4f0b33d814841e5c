#pragma once
// Bytes of files made by hand in the tests: integers in little- and big-endian order, and runs of
// byte values.

#include <initializer_list>
#include <string>

namespace lxtest {

inline std::string Le16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
inline std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
inline std::string Be16(unsigned v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }
inline std::string Be32(unsigned v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
inline std::string Bytes(std::initializer_list<int> v) { return std::string(v.begin(), v.end()); }

} // namespace lxtest

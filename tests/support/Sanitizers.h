#pragma once
// AddressSanitizer runs the program many times slower, most of all where threads end and large
// blocks are freed, and keeps freed memory aside for a while before reusing it. Under it a
// bound that says "at once" only checks that the step returns at all (the plain build's run
// checks the bound itself), and a bound on memory allows for what it keeps aside.
namespace lxtest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// A time bound in milliseconds for this build.
constexpr int AtOnceMs(int plainMs) { return kUnderAddressSanitizer ? 60000 : plainMs; }

// A memory bound in kilobytes for this build.
constexpr unsigned MemoryBoundKb(unsigned plainKb) { return kUnderAddressSanitizer ? plainKb * 3 / 2 : plainKb; }

} // namespace lxtest

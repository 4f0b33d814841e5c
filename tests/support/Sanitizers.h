#pragma once
// AddressSanitizer runs the program many times slower, most of all where threads end and large
// blocks are freed, and keeps freed memory aside for a while before reusing it; ThreadSanitizer
// slows every step between threads. Under either a bound that says "at once" only checks that
// the step returns at all (the plain build's run checks the bound itself), and under
// AddressSanitizer a bound on memory allows for what it keeps aside.
namespace lxtest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderThreadSanitizer = true;
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif

// A time bound in milliseconds for this build.
constexpr int AtOnceMs(int plainMs) { return kUnderAddressSanitizer || kUnderThreadSanitizer ? 60000 : plainMs; }

// A memory bound in kilobytes for this build.
constexpr unsigned MemoryBoundKb(unsigned plainKb) { return kUnderAddressSanitizer ? plainKb * 3 / 2 : plainKb; }

} // namespace lxtest

#pragma once
// Progress read from the settings store is checked against the range its key can hold, and the counters stop at
// the largest int instead of wrapping. A stored value outside its key's range (a hand-edited store, a file from
// some other program) reads as the key's default, with one log line per key and value.

#include <climits>
#include <string>

namespace CheckedSettings
{
// The integer under strKey if it lies in [nMin, nMax]; otherwise (and when absent) nDefault.
int Read(const std::string& strKey, int nDefault, int nMin, int nMax = INT_MAX);
// a + b held inside [nMin, INT_MAX].
int Add(int a, int b, int nMin = 0);
} // namespace CheckedSettings

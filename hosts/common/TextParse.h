#pragma once
// Number, date and size words of the command line and the script language. Each accepts the whole text or nothing.

#include <string>

bool ParseInt(const std::string& str, long long nMin, long long nMax, long long& nOut);
bool ParseFloat(const std::string& str, float& fOut); // finite numbers only
// YYYY-MM-DD naming a real calendar day (years 1900..9999).
bool ParseDate(const std::string& str, int& nYear, int& nMonth, int& nDay);
// WIDTHxHEIGHT, each side 1..16384.
bool ParseSize(const std::string& str, int& nWidth, int& nHeight);

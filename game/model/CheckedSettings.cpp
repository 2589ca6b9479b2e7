#include "game/model/CheckedSettings.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

#include <mutex>
#include <set>
#include <utility>

int CheckedSettings::Read(const std::string& strKey, int nDefault, int nMin, int nMax)
{
    SettingsStore& store = SettingsStore::GetInstance();
    if (!store.HasKey(strKey))
        return nDefault;
    const int n = store.GetIntegerForKey(strKey, nDefault);
    if (n >= nMin && n <= nMax)
        return n;
    // Accessors run every time a screen is built; the same bad value is worth one line, not one per read.
    static std::mutex s_mutex;
    static std::set<std::pair<std::string, int>> s_setLogged;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_setLogged.emplace(strKey, n).second)
        LOG_WARN("progress", "settings.db: %s = %d is outside %d..%d; read as %d", strKey.c_str(), n, nMin, nMax,
                 nDefault);
    return nDefault;
}

int CheckedSettings::Add(int a, int b, int nMin)
{
    const long long n = static_cast<long long>(a) + b;
    if (n > INT_MAX)
        return INT_MAX;
    return n < nMin ? nMin : static_cast<int>(n);
}

// Everything the game remembers between launches, read and written straight through the settings store. A key
// that was never written reads as the default given here, so these defaults are the fresh installation; a stored
// value outside the range its key can hold reads as the default too, and no counter wraps past the largest int.

#include "engine/store/LocalClock.h"
#include "engine/store/SettingsStore.h"
#include "game/model/CheckedSettings.h"
#include "game/model/DataManager.h"

#include <algorithm>

namespace
{
SettingsStore& Store()
{
    return SettingsStore::GetInstance();
}

constexpr int kArcadeTutorialSteps = 3;
constexpr int kPuzzleTutorialSteps = 1;
constexpr int kGiftDays = 7;
} // namespace

std::string DataManager::GetUnlockKey(int nPack) const
{
    return std::string(m_szKeyUnlockLevel1) + "_" + std::to_string(nPack);
}

int DataManager::GetUnlockLevel_2(int nPack)
{
    if (nPack == -1)
        nPack = m_nPack;
    // At most one past the pack's last level (all of them solved); 0 or less would lock the whole pack.
    const bool bKnown = nPack >= 1 && nPack <= static_cast<int>(m_vecLevelCt.size());
    const int nMax = bKnown ? CheckedSettings::Add(std::max(m_vecLevelCt[nPack - 1], 0), 1, 1) : 1;
    return CheckedSettings::Read(GetUnlockKey(nPack), 1, 1, nMax);
}

int DataManager::GetUnlockLevelsTotal()
{
    DataManager& data = GetInstance();
    int nTotal = 0;
    for (int p = 1; p <= static_cast<int>(data.m_vecLevelCt.size()); ++p)
        nTotal = CheckedSettings::Add(nTotal, data.GetUnlockLevel_2(p) - 1);
    return nTotal;
}

void DataManager::UpdateUnlockLevel(int n)
{
    const int nReached = CheckedSettings::Add(m_nLevel, n, 1);
    if (GetUnlockLevel_2(m_nPack) < nReached)
        Store().SetIntegerForKey(GetUnlockKey(m_nPack), nReached);
}

bool DataManager::GetNextLevel() const
{
    if (m_nPack < 1 || m_nPack > static_cast<int>(m_vecLevelCt.size()))
        return false;
    return m_nLevel < m_vecLevelCt[m_nPack - 1];
}

void DataManager::SetNextLevel()
{
    if (GetNextLevel())
        ++m_nLevel;
}

int DataManager::GetHintNumber()
{
    return CheckedSettings::Read(m_szKeyHintNumber, 3, 0);
}

void DataManager::SetHintNumber(int n)
{
    Store().SetIntegerForKey(m_szKeyHintNumber, n);
}

void DataManager::UpdateHintNumber(int nDelta)
{
    SetHintNumber(CheckedSettings::Add(GetHintNumber(), nDelta));
}

int DataManager::GetCurHighScore()
{
    return CheckedSettings::Read(m_szKeyScoreHigh, 0, 0);
}

bool DataManager::GetRateState()
{
    return Store().GetBoolForKey(m_szKeyRateDlg);
}

void DataManager::SetRateState()
{
    Store().SetBoolForKey(m_szKeyRateDlg, true);
}

int DataManager::GetStartCt()
{
    return CheckedSettings::Read(m_szKeyStartCt, 0, 0);
}

int DataManager::UpdateStartCt()
{
    const int nCount = CheckedSettings::Add(GetStartCt(), 1);
    Store().SetIntegerForKey(m_szKeyStartCt, nCount);
    return nCount;
}

void DataManager::SetPlayArcadeCount()
{
    Store().SetIntegerForKey(m_szKeyArcadePlayCount, CheckedSettings::Add(GetPlayArcadeCount(), 1));
}

int DataManager::GetPlayArcadeCount()
{
    return CheckedSettings::Read(m_szKeyArcadePlayCount, 0, 0);
}

bool DataManager::GetReliveState()
{
    return Store().GetBoolForKey(m_szKeyReliveState, true);
}

void DataManager::SetReliveState(bool bState)
{
    Store().SetBoolForKey(m_szKeyReliveState, bState);
}

int DataManager::GetTutorialData()
{
    const bool bArcade = m_nGameMode == kGameModeArcade;
    const int nCount = CheckedSettings::Read(bArcade ? m_szKeyArcadeTutorialData : m_szKeyPuzzleTutorialData, 0, 0);
    if (nCount >= (bArcade ? kArcadeTutorialSteps : kPuzzleTutorialSteps))
    {
        SetTutorialState();
        return -1;
    }
    return nCount;
}

void DataManager::SetTutorialData(int n)
{
    // The last step's counter and the finished flag are one commit; the flag would otherwise only follow with the
    // next read of the counter.
    SettingsStore::Batch batch;
    const bool bArcade = m_nGameMode == kGameModeArcade;
    Store().SetIntegerForKey(bArcade ? m_szKeyArcadeTutorialData : m_szKeyPuzzleTutorialData, n);
    if (n >= (bArcade ? kArcadeTutorialSteps : kPuzzleTutorialSteps)) SetTutorialState();
}

void DataManager::SetTutorialState()
{
    Store().SetBoolForKey(m_nGameMode == kGameModeArcade ? m_szKeyArcadeTutorial : m_szKeyPuzzleTutorial, true);
}

bool DataManager::GetTutorialState()
{
    if (GetTutorialData() == -1)
        return false;
    return !Store().GetBoolForKey(m_nGameMode == kGameModeArcade ? m_szKeyArcadeTutorial : m_szKeyPuzzleTutorial);
}

int DataManager::GetTodayDate() const
{
    return LocalClock::Today().m_nDay;
}

int DataManager::UpdateHintDay(bool bAskOnly)
{
    SettingsStore& store = Store();
    int nCounter = CheckedSettings::Read(m_szKeyKeyData, 0, 0, kGiftDays);
    const int nStoredDay = CheckedSettings::Read(m_szKeyTimeData, -1, -1, 31);
    const int nToday = GetTodayDate();

    // The day and the counter move together, so a crash between them cannot skip or repeat a gift day.
    SettingsStore::Batch batch;
    if (nStoredDay == -1)
        store.SetIntegerForKey(m_szKeyTimeData, nToday);
    else if (nStoredDay == nToday)
        return bAskOnly ? -1 : nCounter;
    else
    {
        store.SetIntegerForKey(m_szKeyTimeData, nToday);
        ++nCounter;
    }
    if (nCounter > kGiftDays)
        nCounter = 1;
    store.SetIntegerForKey(m_szKeyKeyData, nCounter);
    return nCounter;
}

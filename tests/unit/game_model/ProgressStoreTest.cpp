// Everything the game remembers between launches.

#include "GameModelFixture.h"

#include "engine/store/LocalClock.h"
#include "game/audio/AudioManager.h"

using namespace GameModelTest;

class ProgressStoreTest : public GameModelFixture
{
protected:
    void SetUp() override
    {
        GameModelFixture::SetUp();
        SettingsStore::GetInstance().DeleteValueForKey("key_sound"); // a truly fresh store
        Data().m_vecLevelCt = {30, 40, 50};
    }
    void TearDown() override
    {
        LocalClock::ClearToday();
        GameModelFixture::TearDown();
    }
    void SetDay(int nYear, int nMonth, int nDay) { ASSERT_TRUE(LocalClock::SetToday(LocalDate{nYear, nMonth, nDay})); }
};

TEST_F(ProgressStoreTest, FreshInstallationDefaults)
{
    DataManager& data = Data();
    EXPECT_EQ(data.GetHintNumber(), 3);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(data.GetUnlockLevel_2(p), 1);
    EXPECT_EQ(data.GetUnlockLevelsTotal(), 0);
    EXPECT_EQ(data.GetStartCt(), 0);
    EXPECT_EQ(data.GetCurHighScore(), 0);
    EXPECT_FALSE(data.GetRateState());
    EXPECT_TRUE(data.GetReliveState());
    EXPECT_EQ(data.GetPlayArcadeCount(), 0);
    EXPECT_TRUE(AudioManager::GetInstance().GetSoundState());
    EXPECT_TRUE(AudioManager::GetInstance().GetMusicState());
    for (int nMode : {kGameModeArcade, kGameModePuzzle})
    {
        data.m_nGameMode = nMode;
        EXPECT_EQ(data.GetTutorialData(), 0);
        EXPECT_TRUE(data.GetTutorialState());
    }
    // Reading wrote nothing.
    EXPECT_TRUE(SettingsStore::GetInstance().AllValues().empty());
}

TEST_F(ProgressStoreTest, UnlockLevelIsRaisedNeverLowered)
{
    DataManager& data = Data();
    data.m_nPack = 2;
    EXPECT_EQ(data.GetUnlockKey(3), "key_unlock_level_1_3");
    SettingsStore::GetInstance().SetIntegerForKey("key_unlock_level_1_2", 5);
    data.m_nLevel = 5;
    data.UpdateUnlockLevel(1);
    EXPECT_EQ(data.GetUnlockLevel_2(-1), 6);
    data.m_nLevel = 3;
    data.UpdateUnlockLevel(1);
    EXPECT_EQ(data.GetUnlockLevel_2(2), 6);
    EXPECT_EQ(data.GetUnlockLevelsTotal(), 5);

    // The last level of a pack stores its count + 1, so every level of it counts as solved.
    data.m_nPack = 3;
    data.m_nLevel = 50;
    EXPECT_FALSE(data.GetNextLevel());
    data.UpdateUnlockLevel(1);
    EXPECT_EQ(data.GetUnlockLevel_2(3), 51);
    EXPECT_EQ(data.GetUnlockLevelsTotal(), 5 + 50);
    data.SetNextLevel();
    EXPECT_EQ(data.m_nLevel, 50);
    data.m_nLevel = 49;
    EXPECT_TRUE(data.GetNextLevel());
    data.SetNextLevel();
    EXPECT_EQ(data.m_nLevel, 50);
    // A pack beyond the catalogue has no next level.
    data.m_nPack = 9;
    data.m_nLevel = 1;
    EXPECT_FALSE(data.GetNextLevel());
}

TEST_F(ProgressStoreTest, CountersAndFlags)
{
    DataManager& data = Data();
    EXPECT_EQ(data.UpdateStartCt(), 1);
    EXPECT_EQ(data.UpdateStartCt(), 2);
    EXPECT_EQ(data.GetStartCt(), 2);
    data.UpdateHintNumber(-1);
    data.UpdateHintNumber(-3);
    EXPECT_EQ(data.GetHintNumber(), -1); // no bound in the store
    data.SetHintNumber(7);
    EXPECT_EQ(data.GetHintNumber(), 7);
    data.SetRateState();
    EXPECT_TRUE(data.GetRateState());
    data.SetReliveState(false);
    EXPECT_FALSE(data.GetReliveState());
    data.SetPlayArcadeCount();
    data.SetPlayArcadeCount();
    EXPECT_EQ(data.GetPlayArcadeCount(), 2);
    SettingsStore::GetInstance().SetIntegerForKey("score_high", 77);
    EXPECT_EQ(data.GetCurHighScore(), 77);
}

TEST_F(ProgressStoreTest, TutorialProgressByMode)
{
    DataManager& data = Data();
    struct Case
    {
        int nMode;
        int nSteps;
        const char* szFlag;
    } cases[] = {{kGameModeArcade, 3, "arcade_tutorial"}, {kGameModePuzzle, 1, "puzzle_tutorial"},
                 {kGameModeNone, 1, "puzzle_tutorial"}};
    for (const Case& c : cases)
    {
        SettingsStore::GetInstance().Close();
        std::filesystem::remove_all(m_pathRoot / "settings");
        SettingsStore::SetDataDir((m_pathRoot / "settings").string());
        data.m_nGameMode = c.nMode;
        for (int n = 0; n < c.nSteps; ++n)
        {
            EXPECT_EQ(data.GetTutorialData(), n);
            EXPECT_TRUE(data.GetTutorialState());
            data.SetTutorialData(n + 1);
        }
        EXPECT_FALSE(SettingsStore::GetInstance().GetBoolForKey(c.szFlag));
        EXPECT_EQ(data.GetTutorialData(), -1); // the limit marks the tutorial finished
        EXPECT_TRUE(SettingsStore::GetInstance().GetBoolForKey(c.szFlag));
        EXPECT_FALSE(data.GetTutorialState());
    }
}

TEST_F(ProgressStoreTest, HintDayCycle)
{
    DataManager& data = Data();
    SetDay(2024, 3, 10);
    EXPECT_EQ(data.UpdateHintDay(true), 0); // the first launch stores the day, no gift
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("time_data", -1), 10);
    EXPECT_EQ(data.UpdateHintDay(true), -1);
    EXPECT_EQ(data.UpdateHintDay(false), 0);

    std::vector<int> vecSeen;
    for (int nDay = 11; nDay <= 19; ++nDay)
    {
        SetDay(2024, 3, nDay);
        vecSeen.push_back(data.UpdateHintDay(true));
        EXPECT_EQ(data.UpdateHintDay(true), -1);
        EXPECT_EQ(data.UpdateHintDay(false), vecSeen.back());
    }
    EXPECT_EQ(vecSeen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1, 2}));

    // Skipped days advance one step only; a date going backwards is a new day too.
    SetDay(2024, 3, 28);
    EXPECT_EQ(data.UpdateHintDay(true), 3);
    SetDay(2024, 3, 5);
    EXPECT_EQ(data.UpdateHintDay(false), 4);
    // The same day of the month a month later counts as the same day.
    SetDay(2024, 4, 5);
    EXPECT_EQ(data.UpdateHintDay(true), -1);
    EXPECT_EQ(data.GetTodayDate(), 5);
}

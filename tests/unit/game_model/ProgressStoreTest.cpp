// Everything the game remembers between launches.

#include "GameModelFixture.h"

#include "engine/store/LocalClock.h"
#include "game/audio/AudioManager.h"

#include <sqlite3.h>

#include <climits>
#include <functional>

using namespace GameModelTest;

// Checks what the game keeps in its settings store: hints, counters, unlock levels, tutorial steps
// and the daily gift. The tests act through DataManager and then compare its getters with the
// SettingsStore keys, so key names and value ranges are fixed here as well as results. The store
// and the clock's day are shared state, so the fixture resets them around each test. The last test
// puts extreme or malformed values under the keys and checks both the value the game uses and the
// log lines it leaves.
class ProgressStoreTest : public GameModelFixture
{
protected:
    void SetUp() override
    {
        GameModelFixture::SetUp();
        // This must follow the base SetUp: the defaults test ends by expecting AllValues() to be
        // empty, and one leftover row would fail it.
        SettingsStore::GetInstance().DeleteValueForKey("key_sound"); // a truly fresh store
        // Three packs of 30, 40 and 50 levels. The ranges and totals below follow from these
        // counts, for example 1..31 for the unlock level of pack 1.
        Data().m_vecLevelCt = {30, 40, 50};
    }
    void TearDown() override
    {
        // The day set through SetDay is static state of LocalClock and would carry over into the
        // next test.
        LocalClock::ClearToday();
        GameModelFixture::TearDown();
    }
    // ASSERT_TRUE leaves only this helper when it fails; the calling test is marked as failed but
    // runs on.
    void SetDay(int nYear, int nMonth, int nDay) { ASSERT_TRUE(LocalClock::SetToday(LocalDate{nYear, nMonth, nDay})); }
};

TEST_F(ProgressStoreTest, FreshInstallationDefaults)
{
    DataManager& data = Data();
    EXPECT_EQ(data.GetHintNumber(), 3);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(data.GetUnlockLevel_2(p), 1);
    // The total counts solved levels, which is the unlock level minus one for each pack, so three
    // packs at 1 add up to 0.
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
        // True means the tutorial still has to be played, so both modes begin with it pending at
        // step 0.
        EXPECT_TRUE(data.GetTutorialState());
    }
    // Reading wrote nothing.
    EXPECT_TRUE(SettingsStore::GetInstance().AllValues().empty());
}

TEST_F(ProgressStoreTest, UnlockLevelIsRaisedNeverLowered)
{
    DataManager& data = Data();
    data.m_nPack = 2;
    // An explicit pack number wins over m_nPack: pack 3 is asked for while pack 2 is current, and
    // the key ends in 3.
    EXPECT_EQ(data.GetUnlockKey(3), "key_unlock_level_1_3");
    SettingsStore::GetInstance().SetIntegerForKey("key_unlock_level_1_2", 5);
    data.m_nLevel = 5;
    data.UpdateUnlockLevel(1);
    // Solving level 5 lifts the stored 5 to 6. The argument -1 stands for the current pack, here
    // 2.
    EXPECT_EQ(data.GetUnlockLevel_2(-1), 6);
    data.m_nLevel = 3;
    data.UpdateUnlockLevel(1);
    // Replaying level 3 would give 4, which is below the stored 6, so the 6 stays.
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
    // On the last level SetNextLevel changes nothing, so the level number cannot run past the
    // pack's count.
    EXPECT_EQ(data.m_nLevel, 50);
    data.m_nLevel = 49;
    EXPECT_TRUE(data.GetNextLevel());
    data.SetNextLevel();
    EXPECT_EQ(data.m_nLevel, 50);
    // A pack beyond the catalogue has no next level.
    data.m_nPack = 9;
    data.m_nLevel = 1;
    // m_vecLevelCt has only three entries, so pack 9 has to be answered without a count to compare
    // with.
    EXPECT_FALSE(data.GetNextLevel());
}

TEST_F(ProgressStoreTest, CountersAndFlags)
{
    DataManager& data = Data();
    EXPECT_EQ(data.UpdateStartCt(), 1);
    EXPECT_EQ(data.UpdateStartCt(), 2);
    EXPECT_EQ(data.GetStartCt(), 2);
    data.UpdateHintNumber(-1);
    // The fresh stock of 3 drops to 2, and taking 3 more would give -1, which is held at 0.
    data.UpdateHintNumber(-3);
    EXPECT_EQ(data.GetHintNumber(), 0); // a stock never goes below empty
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
        // The last step and the finished flag are stored together.
        EXPECT_TRUE(SettingsStore::GetInstance().GetBoolForKey(c.szFlag));
        EXPECT_FALSE(data.GetTutorialState());
        // A store that has the counter at its limit but not the flag: reading the counter marks it finished.
        SettingsStore::GetInstance().DeleteValueForKey(c.szFlag);
        EXPECT_EQ(data.GetTutorialData(), -1);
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
    // With true the call claims the day, and a second claim on the same day gives -1. With false
    // it reports the current step, still 0 here.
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
    // Nine new days in a row: the step climbs from 1 to 7 and then starts again at 1, so days 18
    // and 19 give 1 and 2.
    EXPECT_EQ(vecSeen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1, 2}));

    // Skipped days advance one step only; a date going backwards is a new day too.
    SetDay(2024, 3, 28);
    // The last stored day is 19 at step 2, so day 28 gives step 3 however many days lie between.
    EXPECT_EQ(data.UpdateHintDay(true), 3);
    SetDay(2024, 3, 5);
    // Asking with false on a new day also advances the step and stores the day, which is why the
    // claim on day 5 below finds nothing new.
    EXPECT_EQ(data.UpdateHintDay(false), 4);
    // The same day of the month a month later counts as the same day.
    SetDay(2024, 4, 5);
    EXPECT_EQ(data.UpdateHintDay(true), -1);
    EXPECT_EQ(data.GetTodayDate(), 5);
}

// Values in the store that a player could only get by editing the file, or that a long life would reach: the
// counters stop at the largest int instead of wrapping, and a value outside its key's range reads as the key's
// default with one log line.
TEST_F(ProgressStoreTest, CountersSaturateAndOutOfRangeValuesReadAsTheDefault)
{
    DataManager& data = Data();
    SettingsStore& store = SettingsStore::GetInstance();
    // A row put straight into the file, as another program would leave it.
    auto putRaw = [&](const std::string& strKey, const std::string& strSqlValue)
    {
        store.IsPersistent(); // opened, so the file exists
        const std::string strFile = store.GetDatabasePath();
        // The store lets go of the file before the second connection writes, and its next access
        // opens the file again and meets the new row.
        store.Close();
        sqlite3* pDb = nullptr;
        ASSERT_EQ(sqlite3_open(strFile.c_str(), &pDb), SQLITE_OK);
        // The value is pasted in as SQL, so the caller picks the stored type: 'red' in quotes
        // becomes text and 4.5 a real.
        const std::string strSql = "INSERT OR REPLACE INTO settings VALUES('" + strKey + "', " + strSqlValue + ")";
        EXPECT_EQ(sqlite3_exec(pDb, strSql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << strSql;
        sqlite3_close(pDb);
    };
    auto put = [&](const std::string& strKey, int n) { store.SetIntegerForKey(strKey, n); };
    // A one-cell drop on an empty board, and one that completes row 8 (five cells, 2..6) for its line bonus.
    auto dropOne = [&]()
    {
        StartArcade();
        SetSlot(0, 1);
        ASSERT_TRUE(Drop(0, 4, 4).bAccepted);
        Settle();
    };
    auto dropLine = [&]()
    {
        StartArcade();
        Fill({{8, 2}, {8, 3}, {8, 4}, {8, 5}});
        SetSlot(0, 1);
        ASSERT_TRUE(Drop(0, 8, 6).bAccepted);
        Settle();
    };
    struct Case
    {
        const char* szInput;
        std::function<void()> fnPrepare;
        std::function<int()> fnResult; // runs the step and gives what the game then shows or keeps
        int nWant;
        const char* szLog; // part of the one log line, or nullptr: none
    } cases[] = {
        {"start_ct 2147483647, one launch", [&] { put("start_ct", INT_MAX); }, [&] { return data.UpdateStartCt(); },
         INT_MAX, nullptr},
        {"score_current 2147483647, one drop", [&] { put("score_current", INT_MAX); },
         [&]
         {
             // The new scene loads the score from the store and the drop saves it back, so reading
             // the key checks the saved score and not just the one in memory.
             dropOne();
             return store.GetIntegerForKey("score_current");
         },
         INT_MAX, nullptr},
        {"score_current 2147483640, a drop with a line bonus", [&] { put("score_current", INT_MAX - 7); },
         [&]
         {
             // The score starts 7 below the limit, so the points of this drop have to be stopped
             // at the largest int.
             dropLine();
             return data.m_nScore;
         },
         INT_MAX, nullptr},
        {"hint_number 2147483647, a gift of 3", [&] { put("hint_number", INT_MAX); },
         [&]
         {
             data.UpdateHintNumber(3);
             return data.GetHintNumber();
         },
         INT_MAX, nullptr},
        {"arcade_play_count 2147483647, one game", [&] { put("arcade_play_count", INT_MAX); },
         [&]
         {
             data.SetPlayArcadeCount();
             return data.GetPlayArcadeCount();
         },
         INT_MAX, nullptr},
        {"key_unlock_level_1_1 2147483647 (the level page is unlock + 19)",
         [&] { put("key_unlock_level_1_1", INT_MAX); }, [&] { return data.GetUnlockLevel_2(1); }, 1,
         "key_unlock_level_1_1 = 2147483647 is outside 1..31"},
        {"key_unlock_level_1_1 31: every level of the pack of 30 solved", [&] { put("key_unlock_level_1_1", 31); },
         [&] { return data.GetUnlockLevelsTotal(); }, 30, nullptr},
        {"key_unlock_level_1_1 0", [&] { put("key_unlock_level_1_1", 0); }, [&] { return data.GetUnlockLevel_2(1); },
         1, "key_unlock_level_1_1 = 0 is outside 1..31"},
        {"hint_number -7", [&] { put("hint_number", -7); }, [&] { return data.GetHintNumber(); }, 3,
         "hint_number = -7 is outside 0..2147483647"},
        {"start_ct -1", [&] { put("start_ct", -1); }, [&] { return data.GetStartCt(); }, 0,
         "start_ct = -1 is outside 0..2147483647"},
        {"score_current -5, the arcade scene opens", [&] { put("score_current", -5); },
         [&]
         {
             StartArcade();
             return data.m_nScore;
         },
         0, "score_current = -5 is outside"},
        {"key_data 12, the gift day asked", [&] { put("key_data", 12); put("time_data", 3); },
         [&]
         {
             // Day 4 differs from the stored 3, so the step advances. The bad 12 counts as 0
             // first, which makes the result 1.
             SetDay(2026, 5, 4);
             return data.UpdateHintDay(false);
         },
         1, "key_data = 12 is outside 0..7"},
        {"map_4_4 'red' (text), the arcade scene opens", [&] { putRaw("map_4_4", "'red'"); },
         [&]
         {
             StartArcade();
             return Data().m_vecMapBlock[4][4].bFilled ? 1 : 0;
         },
         0, "'map_4_4' holds text, not an integer"},
        {"hint_number 4.5 (a real)", [&] { putRaw("hint_number", "4.5"); }, [&] { return data.GetHintNumber(); }, 3,
         "'hint_number' holds a real number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szInput);
        store.Close();
        std::filesystem::remove_all(m_pathRoot / "settings");
        SettingsStore::SetDataDir((m_pathRoot / "settings").string());
        // The wipe leaves no sound setting, and the default is on, as the fresh installation test
        // shows.
        store.SetBoolForKey("key_sound", false);
        c.fnPrepare();
        // Capturing starts after the preparation, so only messages from the step itself are
        // counted.
        LogCapture log;
        EXPECT_EQ(c.fnResult(), c.nWant);
        int nLines = 0;
        // Only lines naming the settings file count, so other messages of a scene do not disturb
        // the result.
        for (const std::string& str : log.m_vecLines)
            nLines += str.find("settings.db") != std::string::npos ? 1 : 0;
        if (c.szLog != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.szLog));
            // Exactly one line is wanted: a bad value is reported, but not once more for each
            // later read in the step. Stopping at the largest int is normal and logs nothing.
            EXPECT_EQ(nLines, 1);
        }
        else
            EXPECT_EQ(nLines, 0);
    }
}

// The level catalogue, the per-scene reset and the reading of the map about to be played.

#include "engine/core/Log.h"
#include "engine/store/FileUtils.h"
#include "engine/store/SettingsStore.h"
#include "game/model/CheckedSettings.h"
#include "game/model/DataManager.h"

#include <rapidjson/document.h>

namespace
{
constexpr const char* kLevelCountFile = "data/levels_ct.txt";
constexpr const char* kBlockCountFile = "data/block_ct.json";
constexpr const char* kArcadeFile = "data/arcade.txt";

// 0 when the member is absent or not an integer, so an element with just nMin 3 becomes the range
// (3, 0). The caller must pass a JSON object, as FindMember requires one.
int ReadIntMember(const rapidjson::Value& object, const char* szName)
{
    const auto it = object.FindMember(szName);
    if (it == object.MemberEnd() || !it->value.IsInt()) return 0;
    return it->value.GetInt();
}
} // namespace

// The two files are handled independently: a fault in one is logged and the other is still read.
// Ranges are appended to m_vecPackBlockCt, so a second call would add them again.
void DataManager::InitLevelData()
{
    const std::string strCounts = FileUtils::GetInstance().GetStringFromFile(kLevelCountFile);
    // Empty after parsing means the counts were good. The assignment to m_vecLevelCt sits in the
    // init part of the else-if below and runs before strFault is tested.
    std::string strFault;
    if (strCounts.empty()) LOG_WARN("data", "%s: missing or empty; the game has no packs", kLevelCountFile);
    // A garbage count would show as a pack without levels: the whole catalogue is refused instead, as if missing.
    else if (m_vecLevelCt = LevelText::ParseLevelCounts(strCounts, strFault); !strFault.empty())
        LOG_WARN("data", "%s: %s; the game has no packs", kLevelCountFile, strFault.c_str());

    const std::vector<uint8_t> vecJson = DecodeXXTea(FileUtils::GetInstance().GetDataFromFile(kBlockCountFile));
    rapidjson::Document doc;
    // The length is passed because the bytes carry no terminating zero. Emptiness is tested before
    // the parse error so that a missing file is not logged as bad JSON.
    doc.Parse(reinterpret_cast<const char*>(vecJson.data()), vecJson.size());
    if (vecJson.empty())
        LOG_WARN("data", "%s: missing or empty; no piece-count ranges", kBlockCountFile);
    else if (doc.HasParseError())
        LOG_WARN("data", "%s: not valid JSON (error %d at byte %zu); no piece-count ranges", kBlockCountFile,
                 static_cast<int>(doc.GetParseError()), doc.GetErrorOffset());
    else if (!doc.IsObject() || !doc.HasMember("block_ct") || !doc["block_ct"].IsArray())
        LOG_WARN("data", "%s: no \"block_ct\" array; no piece-count ranges", kBlockCountFile);
    else
    {
        for (const rapidjson::Value& element : doc["block_ct"].GetArray())
        {
            // A element that is not an object still takes a place, because GetPackBlockCt finds a
            // pack by position. With a stray number as second element, pack 2 reads (0, 0) and
            // pack 3 keeps its own range.
            if (element.IsObject())
                m_vecPackBlockCt.emplace_back(ReadIntMember(element, "nMin"), ReadIntMember(element, "nMax"));
            else
                m_vecPackBlockCt.emplace_back(0, 0);
        }
    }
    // Greying the arcade board at game over must work whatever became of the catalogue.
    CreateShaderStates();
}

// Hands the bytes back unchanged, so an empty result still tells the caller that the file was
// missing or empty.
std::vector<uint8_t> DataManager::DecodeXXTea(std::vector<uint8_t> vecData)
{
    // The catalogue ships as plain text; this is where it would be decrypted.
    return vecData;
}

void DataManager::CreateShaderStates()
{
    m_pGrayProgram = &m_stateGray;
    m_pNormalProgram = &m_stateNormal;
}

// Call it before the scene registers its handler, sets its nodes or loads its map, as all of that
// is cleared here. Mode, pack, level, the tutorial flag and the catalogue are kept, so they may be
// chosen beforehand.
void DataManager::InitSceneData()
{
    m_vecMapRows.clear();
    m_vecArcadeShapes.clear();
    m_vecMapBlock.clear();
    m_vecMoveBlock.clear();
    m_vecGridLayout.clear();

    m_bButtomInited = false;
    m_bActionRunning = false;
    m_bGameOver = false;
    m_bLevelComplete = false;

    m_fGapX = 0.2f;
    m_fGapY = 0.1f;
    m_fButtomScale = 0.6f;
    m_nMoveIndex = -1;
    m_pMapNode = nullptr;
    m_pButtomNode = nullptr;
    m_v2TouchPos = Vec2();

    m_pCallBackTarget = nullptr;
    m_pfnCallBack = nullptr;

    // An absent or negative stored score reads as 0.
    m_nHighScore = CheckedSettings::Read(m_szKeyScoreHigh, 0, 0);
    m_nScore = CheckedSettings::Read(m_szKeyScoreCurrent, 0, 0);
    m_nClearPoints = 0;

    m_vecTips.clear();
    m_vecTipRims.clear();
    // Removals started by the previous scene no longer report back, so a count carried over would
    // never return to zero and would hold up the game-over sweep.
    m_nRemovalsInFlight = 0;
    // From here on, completions wrapped by ForThisScene for an earlier scene do nothing.
    ++m_nSceneGeneration;
}

// Appends to m_vecMapRows and so relies on InitSceneData having emptied it. Each failure returns
// before the first row is added.
void DataManager::InitMapData()
{
    std::string strFile;
    if (m_nGameMode == kGameModeArcade)
    {
        m_nLevel = 1;
        strFile = kArcadeFile;
    }
    else if (m_nGameMode == kGameModePuzzle)
        strFile = "data/" + std::to_string(m_nPack) + ".txt";

    const std::string strText = strFile.empty() ? std::string() : FileUtils::GetInstance().GetStringFromFile(strFile);
    std::string_view strLine;
    // strLine is a view rather than a copy, so strText has to outlive it. A line holding nothing
    // but a carriage return counts as no map.
    if (!LevelText::SelectLine(strText, m_nLevel, strLine) || LevelText::DropCarriageReturn(strLine).empty())
    {
        LOG_WARN("data", "%s: no map on line %d; the board stays empty",
                 strFile.empty() ? "(no mode chosen)" : strFile.c_str(), m_nLevel);
        return;
    }
    MapRows vecRows = LevelText::SplitMapLine(LevelText::DropCarriageReturn(strLine));

    // The puzzle tray and the completion rules lay a piece's grid over the whole board, so a ragged puzzle map
    // cannot be played.
    if (m_nGameMode == kGameModePuzzle)
    {
        for (const auto& vecRow : vecRows)
        {
            // Rows of 9, 9 and 8 cells refuse the level at the third row. With no rows the loop
            // body is not entered, so front() is not called on an empty vector.
            if (vecRow.size() != vecRows.front().size())
            {
                LOG_WARN("data", "%s: line %d has rows of different lengths; level refused", strFile.c_str(), m_nLevel);
                return;
            }
        }
    }
    for (auto& vecRow : vecRows)
        m_vecMapRows.push_back(std::move(vecRow));
}

std::pair<int, int> DataManager::GetPackBlockCt(int nPack)
{
    // -1 stands for the current pack. Packs count from 1, so pack 3 reads element 2; a number
    // outside the list gives {0, 0}.
    if (nPack == -1) nPack = m_nPack;
    if (nPack < 1 || nPack > static_cast<int>(m_vecPackBlockCt.size())) return {0, 0};
    return m_vecPackBlockCt[nPack - 1];
}

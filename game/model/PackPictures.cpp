/*
 * Maps a pack to its picture path through three tables that share one pack order, so an index
 * names the same pack in each, and hands back an empty string for a pack without pictures.
 */
#include "game/model/DataManager.h"

#include <array>

namespace
{
constexpr int kPackCt = 5;
const std::array<std::string, kPackCt> kPackList{"btn/NOVICE.png", "btn/REGULAR.png", "btn/ADVANCED.png",
                                                 "btn/MASTER.png", "btn/EXPERT.png"};
const std::array<std::string, kPackCt> kPackCaption{"btn/NOVICE_.png", "btn/REGULAR_.png", "btn/ADVANCED_.png",
                                                    "btn/MASTER_.png", "btn/EXPERT_.png"};
const std::array<std::string, kPackCt> kPackTitle{"img/NOVICE.png", "img/REGULAR.png", "img/ADVANCED.png",
                                                  "img/MASTER.png", "img/EXPERT.png"};
} // namespace

// Only five packs have pictures: an index outside them gets none rather than reading past the tables.
std::string DataManager::GetLevelPackName(int nIndex, bool bCaption) const
{
    if (nIndex < 0 || nIndex >= kPackCt)
        return std::string();
    return bCaption ? kPackCaption[static_cast<size_t>(nIndex)] : kPackList[static_cast<size_t>(nIndex)];
}

std::string DataManager::GetLevelTitle() const
{
    // m_nPack counts from 1 while the table starts at 0: pack 1 reads entry 0, pack 5 reads entry
    // 4, and pack 0 or 6 gives an empty string.
    const int nIndex = m_nPack - 1;
    if (nIndex < 0 || nIndex >= kPackCt)
        return std::string();
    return kPackTitle[static_cast<size_t>(nIndex)];
}

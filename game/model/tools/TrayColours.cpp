/*
 * Finds pieces that touch on the board while their codes lie kPictures positions apart in tray
 * order, and exchanges codes between pieces until no such pair is left. The contacts are worked
 * out once from the map; each candidate is then only an order of piece indices, and a renamed map
 * is built just for candidates that pass the contact test. Shapes and the set of codes stay the
 * same, only which piece carries which code changes. The caller's map is replaced only on success.
 */
#include "game/model/tools/TrayColours.h"

#include "game/model/tools/ToolHex.h"
#include "game/model/tools/TrayFit.h"

#include <algorithm>
#include <map>
#include <set>

namespace
{
// The level's codes in tray order and which of them touch (by index into that order).
struct tagContacts
{
    std::vector<std::string> vecCodes;
    std::vector<std::vector<bool>> vecTouch;
};

tagContacts FindContacts(const LevelMap& vecMap)
{
    tagContacts contacts;
    std::set<std::string> setCodes;
    for (const auto& vecRow : vecMap)
        for (const std::string& strCode : vecRow)
            if (ToolHex::IsPlayableCode(strCode)) setCodes.insert(strCode);
    // Byte order is not numeric order: "10" comes before "2", so positions must be taken from this
    // list and not from the code's number.
    contacts.vecCodes.assign(setCodes.begin(), setCodes.end()); // std::string orders byte-wise, as the tray does
    std::map<std::string, std::size_t> mapIndex;
    for (std::size_t i = 0; i < contacts.vecCodes.size(); ++i)
        mapIndex[contacts.vecCodes[i]] = i;
    const std::size_t n = contacts.vecCodes.size();
    contacts.vecTouch.assign(n, std::vector<bool>(n, false));
    const int nRows = static_cast<int>(vecMap.size());
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < static_cast<int>(vecMap[r].size()); ++c)
        {
            const std::string& strCode = vecMap[r][c];
            if (!ToolHex::IsPlayableCode(strCode)) continue;
            ToolHex::ForEachNeighbour(r, c,
                                      [&](int r2, int c2)
                                      {
                                          // Neighbours of edge cells can lie outside the map, and
                                          // rows may differ in length, so the entry is checked
                                          // against its own row, after the row index is known to
                                          // be valid.
                                          if (r2 < 0 || r2 >= nRows || c2 < 0 ||
                                              c2 >= static_cast<int>(vecMap[r2].size()))
                                              return;
                                          const std::string& strOther = vecMap[r2][c2];
                                          if (!ToolHex::IsPlayableCode(strOther) || strOther == strCode) return;
                                          const std::size_t a = mapIndex[strCode], b = mapIndex[strOther];
                                          // Set both ways, so the matrix is symmetric and callers
                                          // may index it in either order.
                                          contacts.vecTouch[a][b] = contacts.vecTouch[b][a] = true;
                                      });
        }
    return contacts;
}

// vecAt[p]: the piece (index in the original order) that gets the code at tray position p.
bool Separated(const tagContacts& contacts, const std::vector<std::size_t>& vecAt)
{
    // Starting at kPictures keeps the unsigned difference from wrapping. With kPictures codes or
    // fewer there is nothing to compare and the result is true.
    for (std::size_t p = TrayColours::kPictures; p < vecAt.size(); ++p)
        if (contacts.vecTouch[vecAt[p - TrayColours::kPictures]][vecAt[p]]) return false;
    return true;
}

LevelMap Renamed(const LevelMap& vecMap, const tagContacts& contacts, const std::vector<std::size_t>& vecAt)
{
    // vecAt must be a permutation. All new names are looked up from the old codes, so an exchange
    // cannot overwrite itself: with codes "1", "2", "3" and vecAt 2, 1, 0, "3" becomes "1" and "1"
    // becomes "3" in one pass.
    std::map<std::string, std::string> mapName;
    for (std::size_t p = 0; p < vecAt.size(); ++p)
        mapName[contacts.vecCodes[vecAt[p]]] = contacts.vecCodes[p];
    LevelMap vecOut = vecMap;
    for (auto& vecRow : vecOut)
        for (std::string& strCode : vecRow)
            if (ToolHex::IsPlayableCode(strCode)) strCode = mapName[strCode];
    return vecOut;
}
} // namespace

std::vector<std::pair<std::string, std::string>> TrayColours::TouchingTwins(const LevelMap& vecMap)
{
    const tagContacts contacts = FindContacts(vecMap);
    std::vector<std::pair<std::string, std::string>> vecTwins;
    for (std::size_t p = kPictures; p < contacts.vecCodes.size(); ++p)
        if (contacts.vecTouch[p - kPictures][p])
            vecTwins.emplace_back(contacts.vecCodes[p - kPictures], contacts.vecCodes[p]);
    return vecTwins;
}

bool TrayColours::SeparateTwins(LevelMap& vecMap, int nMinMargin)
{
    const tagContacts contacts = FindContacts(vecMap);
    const std::size_t n = contacts.vecCodes.size();
    std::vector<std::size_t> vecAt(n);
    for (std::size_t p = 0; p < n; ++p)
        vecAt[p] = p;
    // A map without touching pairs is accepted as it is; nMinMargin is not checked in this case.
    if (Separated(contacts, vecAt)) return true;

    // After a success the contacts no longer describe vecMap, so the callers below return at once.
    auto fnTry = [&](const std::vector<std::size_t>& vecCandidate)
    {
        if (!Separated(contacts, vecCandidate)) return false;
        LevelMap vecRenamed = Renamed(vecMap, contacts, vecCandidate);
        // The tray lays the pieces out in code order, so a renaming can change how much room they keep.
        if (TrayFit::FitMargin(vecRenamed) < nMinMargin) return false;
        vecMap = std::move(vecRenamed);
        return true;
    };
    // Fewest changes first: one exchange of two pieces' codes, the later positions first (they hold the second
    // piece of a pair), then two exchanges.
    std::vector<std::pair<std::size_t, std::size_t>> vecSwaps;
    // Counting down with a-- > 0 also works for n = 0. Three codes give (2,0), (2,1), (1,0);
    // twelve give 66 exchanges and 2145 pairs of them.
    for (std::size_t a = n; a-- > 0;)
        for (std::size_t b = 0; b < a; ++b)
            vecSwaps.emplace_back(a, b);
    for (const auto& [a, b] : vecSwaps)
    {
        std::vector<std::size_t> vecCandidate = vecAt;
        std::swap(vecCandidate[a], vecCandidate[b]);
        if (fnTry(vecCandidate)) return true;
    }
    for (std::size_t i = 0; i < vecSwaps.size(); ++i)
        for (std::size_t j = i + 1; j < vecSwaps.size(); ++j)
        {
            std::vector<std::size_t> vecCandidate = vecAt;
            std::swap(vecCandidate[vecSwaps[i].first], vecCandidate[vecSwaps[i].second]);
            // Works on the result of the first exchange, so two exchanges that share a position
            // rotate three pieces. From 0, 1, 2 the exchanges (2,0) and (2,1) give 2, 0, 1, while
            // (2,0) and (1,0) give 1, 2, 0.
            std::swap(vecCandidate[vecSwaps[j].first], vecCandidate[vecSwaps[j].second]);
            if (fnTry(vecCandidate)) return true;
        }
    // Nothing within two exchanges passed both tests, and vecMap is still as the caller gave it.
    return false;
}

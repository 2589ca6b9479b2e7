/*
 * Fills a loaded screen layout with fixed sample content: scores, captions, progress values, level
 * buttons, boards and pieces. Fill picks a branch by layout name, and that branch reaches into the
 * node tree by slash-separated paths and changes the nodes it finds. A missing node is reported on
 * stderr and its step is skipped, so a partly matching layout still gets the rest. Boards and tray
 * pieces start from the same text maps, which ParseMap splits into cell codes that are then placed
 * on a staggered grid and centred. Several steps shift nodes relative to where the layout put
 * them, so Fill expects a freshly loaded tree and should run once on it.
 */
#include "tools/layoutshot/LayoutDemo.h"

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace
{
// Width the layouts are placed for. Half of what the screen has beyond it is added as an offset,
// so a screen 800 wide moves centred content right by 40.
constexpr float kDesignWidth = 720.0f;
// Extent of an unrotated cell picture along x. The arcade turns its pictures by 90 degrees, so
// there this extent runs vertically and kCellH horizontally.
constexpr float kCellW = 80.0f;
constexpr float kCellH = 70.0f;
constexpr float kGapX = 0.2f;
constexpr float kGapY = 0.1f;
// Applied to both the spacing and the sprites of tray pieces, so their cells keep the same fit as
// on the board.
constexpr float kTrayScale = 0.6f;

// Indexed by colour from 0, one less than the number in the picture's name: colour 3 shows
// block_4. Ten entries cover every digit a fill string can hold.
const char* const kPieces[10] = {"block/block_1.png", "block/block_2.png", "block/block_3.png", "block/block_4.png",
                                 "block/block_5.png", "block/block_6.png", "block/block_7.png", "block/block_8.png",
                                 "block/block_9.png", "block/block_10.png"};
// Same order as kPieces, so a colour index means the same position in either table.
const char* const kArcadePieces[10] = {
    "block/arcade/block_1.png", "block/arcade/block_2.png", "block/arcade/block_3.png", "block/arcade/block_4.png",
    "block/arcade/block_5.png", "block/arcade/block_6.png", "block/arcade/block_7.png", "block/arcade/block_8.png",
    "block/arcade/block_9.png", "block/arcade/block_10.png"};

// "a/b/c": a among the root's descendants, then each next name among the previous node's descendants.
Node* Find(Node* pRoot, const std::string& strPath)
{
    // An empty path returns the root itself. A null root is tolerated and ends in the same message
    // and null result as a name that is not found.
    Node* pNode = pRoot;
    std::stringstream ss(strPath);
    std::string strName;
    // Testing the node first stops the walk at the first missing name, so no lookup is made on
    // null.
    while (pNode && std::getline(ss, strName, '/'))
        pNode = pNode->FindChildRecursive(strName);
    if (!pNode) std::fprintf(stderr, "pentavo-layoutshot: no node %s\n", strPath.c_str());
    return pNode;
}

void SetText(Node* pRoot, const std::string& strPath, const std::string& strText)
{
    // The cast gives null both for a missing node and for one of another type. Only the missing
    // one is reported, by Find; a node of the wrong type is left alone silently.
    if (auto* pLabel = dynamic_cast<BitmapLabel*>(Find(pRoot, strPath))) pLabel->SetString(strText);
}

void SetPicture(Node* pRoot, const std::string& strPath, const std::string& strPicture)
{
    if (auto* pSprite = dynamic_cast<Sprite*>(Find(pRoot, strPath))) pSprite->SetTexture(strPicture);
}

void SetVisible(Node* pRoot, const std::string& strPath, bool bVisible)
{
    if (Node* pNode = Find(pRoot, strPath)) pNode->SetVisible(bVisible);
}

std::unique_ptr<Node> LoadLayout(const std::string& strName)
{
    // The caller owns the returned tree. Callers here test it for null before using it and hand it
    // on with AddChild or let it go at the end of the scope.
    return LayoutLoader::Load("res/csb/" + strName + ".csb");
}

std::vector<std::vector<std::string>> ParseMap(const std::string& strMap)
{
    // Commas separate rows and semicolons separate cells: "0;1,1,1" gives the rows {0,1}, {1} and
    // {1}. Rows may differ in length, an empty string gives no rows, and codes stay text, so
    // callers compare with strings such as "-1".
    std::vector<std::vector<std::string>> vecRows;
    std::stringstream rows(strMap);
    std::string strRow;
    while (std::getline(rows, strRow, ','))
    {
        std::vector<std::string> vecCodes;
        std::stringstream codes(strRow);
        std::string strCode;
        while (std::getline(codes, strCode, ';'))
            vecCodes.push_back(strCode);
        vecRows.push_back(vecCodes);
    }
    return vecRows;
}

// The board's cell position before centring (see the board construction: rows are columns in the puzzle).
Vec2 CellPosition(int nRow, int nCol, bool bArcade)
{
    // The trigonometric factors multiply to one half, so q is a quarter of kCellH, 17.5. Taking it
    // off kCellW leaves a step of 62.5 plus the gap, less than the 80 of the picture, because
    // staggered neighbours nest into each other.
    const float q = kCellH * 0.5f * 0.8660254f * 0.57735026f;
    // Arcade rows run downwards, and odd rows move right by half a step. Row 1, column 2 lands at
    // x = 2 * 70.2 + 35.1 = 175.5 and y = -62.59.
    if (bArcade)
        return Vec2(static_cast<float>(nCol) * (kCellH + kGapX) + ((nRow % 2) ? kCellH * 0.5f + kGapX * 0.5f : 0.0f),
                    -static_cast<float>(nRow) * ((kCellW - q) + kGapY * 0.8660254f));
    // Puzzle rows run to the right as columns, and odd ones move down by half a step. Row 1,
    // column 2 lands at x = 62.67 and y = -2 * 70.1 - 35.05 = -175.25.
    return Vec2(static_cast<float>(nRow) * ((kCellW - q) + kGapX * 0.8660254f),
                -static_cast<float>(nCol) * (kCellH + kGapY) - ((nRow % 2) ? kCellH * 0.5f + kGapY * 0.5f : 0.0f));
}

void AddCellSprite(Node* pParent, const std::string& strPicture, Vec2 v2Pos, float fRotation, float fScale, int nZ)
{
    auto pSprite = Sprite::Create(strPicture);
    // A picture that yields no sprite is skipped, so one missing file leaves a gap but the rest of
    // the board is still built.
    if (!pSprite) return;
    pSprite->SetPosition(v2Pos);
    pSprite->SetRotation(fRotation);
    pSprite->SetScale(fScale);
    // The parent takes ownership here. Callers control stacking through nZ, not through the order
    // in which they add sprites.
    pParent->AddChild(std::move(pSprite), nZ);
}

// A tray piece of the arcade: the shape's cells at scale 0.6 around the slot's home.
void AddArcadePiece(Node* pTray, const std::string& strShape, int nColour, Vec2 v2Home)
{
    // Cells are laid out from the origin first, then shifted so that the middle of their bounds
    // falls on v2Home. The colour indexes kArcadePieces and must be 0 to 9.
    const auto vecRows = ParseMap(strShape);
    std::vector<Vec2> vecCells;
    float x = 0.0f;
    float y = 0.0f;
    for (size_t r = 0; r < vecRows.size(); ++r)
    {
        for (const std::string& strCode : vecRows[r])
        {
            // Codes "0" and "-1" add no cell but still advance x, so they work as spacers. In
            // "0;1,1,1" the leading 0 pushes the top cell right, which makes the three cells a
            // straight diagonal.
            if (strCode != "-1" && strCode != "0") vecCells.emplace_back(x * kTrayScale, y * kTrayScale);
            x += kCellH + kGapX;
        }
        // A quarter of kCellH is the q of CellPosition, so rows nest here as they do on the board.
        y -= kCellW - kCellH * 0.25f + kGapX * 0.8660254f;
        // Sets the start of the next row, so an even r gives the half-step shift to the odd row
        // after it. For "1;1,1;1" the unscaled x values are 0 and 70.2, then 35.1 and 105.3.
        x = (r % 2 == 0) ? (kCellH + kGapX) / 2.0f : 0.0f;
    }
    float fMinX = FLT_MAX, fMaxX = -FLT_MAX, fMinY = FLT_MAX, fMaxY = -FLT_MAX;
    for (const Vec2& v : vecCells)
    {
        fMinX = std::min(fMinX, v.x);
        fMaxX = std::max(fMaxX, v.x);
        fMinY = std::min(fMinY, v.y);
        fMaxY = std::max(fMaxY, v.y);
    }
    // Uses the bounds of cell centres, not their average, so a lopsided shape is still centred by
    // its extent.
    const Vec2 v2Centre((fMinX + fMaxX) / 2.0f, (fMinY + fMaxY) / 2.0f);
    for (const Vec2& v : vecCells)
        AddCellSprite(pTray, kArcadePieces[nColour], Vec2(v2Home.x + v.x - v2Centre.x, v2Home.y + v.y - v2Centre.y),
                      -90.0f, kTrayScale, 10);
}

// A tray piece of the puzzle: its cells in board geometry at scale 0.6, centred on v2Centre, over rest markers.
void AddPuzzlePiece(Node* pTray, const std::vector<std::pair<int, int>>& vecCells, int nColour, Vec2 v2Centre)
{
    std::vector<Vec2> vecPos;
    float fMinX = FLT_MAX, fMaxX = -FLT_MAX, fMinY = FLT_MAX, fMaxY = -FLT_MAX;
    for (const auto& [nRow, nCol] : vecCells)
    {
        // The cells keep their row and column from the full map. Renumbering them from zero could
        // turn an odd row into an even one, which changes the stagger and so the shape of the
        // piece.
        const Vec2 v = CellPosition(nRow, nCol, false);
        vecPos.emplace_back(v.x * kTrayScale, v.y * kTrayScale);
        fMinX = std::min(fMinX, vecPos.back().x);
        fMaxX = std::max(fMaxX, vecPos.back().x);
        fMinY = std::min(fMinY, vecPos.back().y);
        fMaxY = std::max(fMaxY, vecPos.back().y);
    }
    for (const Vec2& v : vecPos)
    {
        // Removes the middle of the piece's own bounds, so its place on the board no longer
        // matters and it sits around v2Centre.
        const Vec2 p(v2Centre.x + v.x - (fMinX + fMaxX) / 2.0f, v2Centre.y + v.y - (fMinY + fMaxY) / 2.0f);
        // The marker at z 0 lies under the coloured cell at z 5. Both are children of the tray, so
        // markers of one piece also stay below the cells of another.
        AddCellSprite(pTray, "block/block_bg_3.png", p, 0.0f, kTrayScale, 0);
        AddCellSprite(pTray, kPieces[nColour], p, 0.0f, kTrayScale, 5);
    }
}

// --- one function per screen ----------------------------------------------------------------------------------

void FillStart(Node* pRoot)
{
    // Both shifts are relative to the loaded position, so a second call on the same tree would
    // move the buttons again.
    if (Node* p = Find(pRoot, "btn_sound")) p->SetPositionX(p->GetPositionX() + 60.0f);
    if (Node* p = Find(pRoot, "btn_rank")) p->SetPositionX(p->GetPositionX() - 60.0f);
    SetVisible(pRoot, "btn_rate", false);
    SetVisible(pRoot, "icontui", false);
}

void FillPackButton(Node* pEntry, int nPack)
{
    // The three tables run in parallel and nPack indexes them unchecked, so it must be 0 to 4.
    // Pack 1 shows REGULAR, 57/200 and 3-5, with the bar at 57 / 200 * 100 = 28.5 percent.
    static const char* const kNames[5] = {"NOVICE", "REGULAR", "ADVANCED", "MASTER", "EXPERT"};
    static const int kSolved[5] = {200, 57, 12, 0, 0};
    static const char* const kRanges[5] = {"2-4", "3-5", "4-6", "5-7", "6-9"};
    const int nTotal = 200;
    SetText(pEntry, "btn_pack/level_ct", std::to_string(kSolved[nPack]) + "/" + std::to_string(nTotal));
    if (auto* pBar = dynamic_cast<ProgressBar*>(Find(pEntry, "btn_pack/loading_bar")))
        pBar->SetPercent(static_cast<float>(kSolved[nPack]) / static_cast<float>(nTotal) * 100.0f);
    SetPicture(pEntry, "btn_pack/img_title", std::string("btn/") + kNames[nPack] + ".png");
    SetText(pEntry, "btn_pack/block_ct", kRanges[nPack]);
}

void FillPack(Node* pRoot, Size szScreen)
{
    SetText(pRoot, "stars/text", "269");
    auto* pView = dynamic_cast<ScrollView*>(Find(pRoot, "sv"));
    if (!pView) return;
    const Size szView = pView->GetContentSize();
    pView->SetPositionX(pView->GetPositionX() + 0.5f * (szScreen.width - kDesignWidth));
    // This copy is loaded only to measure the button and is never added to the tree. pProbeButton
    // points into it and is valid only while pProbe lives.
    auto pProbe = LoadLayout("pack_btn");
    Node* pProbeButton = pProbe ? pProbe->GetChildByName("btn_pack") : nullptr;
    if (!pProbeButton) return;
    const float fBh = pProbeButton->GetContentSize().height;
    const int n = 5;
    // Five entries need six gaps of 20, one above, one below and four between. With buttons 150
    // high that is 120 + 750 = 870; a taller view wins, so the container is never shorter than the
    // view.
    const float fInner = std::max(szView.height, static_cast<float>(n + 1) * 20.0f + static_cast<float>(n) * fBh);
    pView->SetInnerContainerSize(Size(szView.width, fInner));
    // Starts at the top, since y grows upwards. In the 870 example the first entry is at 870 - 20
    // - 75 = 775 and the last at 95, which leaves a gap of 20 below it.
    Vec2 v2Pos(szView.width * 0.5f, fInner - 20.0f - 0.5f * fBh);
    for (int i = 0; i < n; ++i)
    {
        auto pEntry = LoadLayout("pack_btn");
        if (!pEntry) return;
        FillPackButton(pEntry.get(), i);
        pEntry->SetPosition(v2Pos);
        pView->GetInnerContainer()->AddChild(std::move(pEntry));
        v2Pos.y -= fBh + 20.0f;
    }
    // Entry 0 has the highest y, so a container taller than the view must be scrolled to its top
    // to show it.
    if (fInner > szView.height) pView->JumpToTop();
}

void FillLevel(Node* pRoot, Node* pScene, Size szScreen)
{
    SetPicture(pRoot, "logo/title", "img/REGULAR.png");
    auto* pView = dynamic_cast<PageView*>(Find(pRoot, "pv"));
    // Supplies the button size for the whole grid, so the locked and current variants are spaced
    // as if they were the same size.
    auto pProbe = LoadLayout("level_btn");
    Node* pProbeButton = pProbe ? pProbe->GetChildByName("btn_level") : nullptr;
    if (!pView || !pProbeButton) return;
    const float bw = pProbeButton->GetContentSize().width;
    const float bh = pProbeButton->GetContentSize().height;
    const float W = szScreen.width;
    // The view is widened to the screen before any page is made, because the pages and the grid
    // below use W and H.
    pView->SetContentSize(Size(W, pView->GetContentSize().height));
    const float H = pView->GetContentSize().height;
    // Side margin of the grid: 50 inside the design width, plus half of the extra screen width.
    const float M = 0.5f * (W - kDesignWidth) + 50.0f;
    // Four columns leave five equal gaps, counting the outer ones. With W = 720, M = 50 and bw =
    // 120, Gx is (720 - 480 - 100) / 5 = 28, and x0 below becomes 50 + 28 + 60 = 138.
    const float Gx = (W - 4.0f * bw - 2.0f * M) / 5.0f;
    // Five rows leave six gaps after 50 is kept free at the top and at the bottom.
    const float Gy = (H - 5.0f * bh - 100.0f) / 6.0f;
    const float x0 = M + Gx + 0.5f * bw;
    const float y0 = H - 50.0f - Gy - 0.5f * bh;
    const int nUnlock = 7;
    const int nPages = 3;
    for (int p = 0; p < nPages; ++p)
    {
        auto pPage = Panel::Create();
        pPage->SetContentSize(Size(W, H));
        for (int k = 0; k < 20; ++k)
        {
            // Levels count from 1 across pages of 20, so the first button of the second page is
            // 21.
            const int j = p * 20 + k + 1;
            const bool bLocked = j > nUnlock;
            // Levels 1 to 6 use the plain button, 7 the current one and later ones a lock. The
            // last place on a page gets the gift lock; this relies on nUnlock being below 20,
            // since the gift is tested only for locked levels.
            auto pButtonRoot = LoadLayout(bLocked ? (k == 19 ? "level_btn_lock_gift" : "level_btn_lock")
                                                  : (j == nUnlock ? "level_btn_cur" : "level_btn"));
            if (!pButtonRoot) return;
            Node* pButton = pButtonRoot->GetChildByName(bLocked ? "btn_lock" : "btn_level");
            if (!pButton) return;
            if (!bLocked) SetText(pButton, "text", std::to_string(j));
            // The button moves inside its own root, and the root keeps its place on the page.
            // Columns come from k % 4 and rows from k / 4, so k = 6 is the third button of the
            // second row.
            pButton->SetPosition(x0 + static_cast<float>(k % 4) * (bw + Gx),
                                 y0 - static_cast<float>(k / 4) * (bh + Gy));
            pPage->AddChild(std::move(pButtonRoot), 1, j);
        }
        pView->AddPage(std::move(pPage));
        auto pDot = LoadLayout("level_btn_dot");
        if (!pDot) return;
        // Opacity is used instead of visibility: the active mark is opaque for the first page and
        // fully transparent for the others.
        if (Node* pActive = Find(pDot.get(), "dot/active")) pActive->SetOpacity(p == 0 ? 255 : 0);
        // Centres the row of dots 50 apart: on a screen 720 wide the three are at 310, 360 and
        // 410. They go on the scene, not in the page view, so they are not part of any page.
        pDot->SetPosition(0.5f * (W - static_cast<float>(nPages - 1) * 50.0f) + static_cast<float>(p) * 50.0f, 150.0f);
        pScene->AddChild(std::move(pDot), 2, 100 * (p + 1));
    }
}

// A level of eight map rows drawn as columns: pieces 1, 2, 3 and 5 already lie on the board.
const char* const kPuzzleMap = "-1;1;1;2;2;-1;-1,1;1;3;2;2;4;-1,5;3;3;0;4;4;4,5;5;3;6;6;4;7,5;0;6;6;7;7;7,"
                               "-1;8;8;6;9;7;-1,-1;8;8;9;9;9;-1";
// One character for each map entry in reading order, including the "-1" entries; spaces only group
// the rows. A digit is a colour, here the piece code minus one, and a dot leaves the cell without
// a piece.
const char* const kPuzzleFill = ".0011.. 00211.. 422.... 442.... 4...... ....... .......";

void FillGamePuzzle(Node* pRoot)
{
    Node* pText = Find(pRoot, "title/title/text");
    Node* pLevelTitle = Find(pRoot, "title/title/text/level_title");
    Node* pGroup = Find(pRoot, "title/title");
    if (pText && pLevelTitle && pGroup)
    {
        // The old widths must be read before the text and picture change, as they cannot be
        // recovered afterwards.
        const float fTw0 = pText->GetContentSize().width;
        const float fIw0 = pLevelTitle->GetContentSize().width;
        SetText(pRoot, "title/title/text", "12");
        SetPicture(pRoot, "title/title/text/level_title", "btn/REGULAR_.png");
        const float fTw1 = pText->GetContentSize().width;
        const float fIw1 = pLevelTitle->GetContentSize().width;
        // Moves the group by half of the change in total width, plus 2. If number and caption grow
        // from 140 to 148 together, the shift is 4 + 2 = 6.
        pGroup->SetPositionX(pGroup->GetPositionX() + 0.5f * ((fTw1 + fIw1) - (fTw0 + fIw0)) + 2.0f);
    }
    SetText(pRoot, "title/btn_tip/number", "3");
    if (Node* pBoard = Find(pRoot, "game_item")) LayoutDemo::BuildBoard(pBoard, kPuzzleMap, false, kPuzzleFill);
    Node* pTray = Find(pRoot, "buttom_item");
    if (!pTray) return;
    const auto vecRows = ParseMap(kPuzzleMap);
    // Holds the pieces whose cells the fill string leaves empty, with the tray point each is
    // centred on.
    const std::vector<std::pair<std::string, Vec2>> vecTray = {
        {"4", {115, 300}}, {"6", {350, 300}}, {"7", {585, 300}}, {"8", {230, 112}}, {"9", {470, 112}}};
    // Each code in vecTray needs an entry here, because at() throws for a missing key. The colours
    // follow the same code-minus-one rule as the fill string.
    const std::map<std::string, int> mapColour = {{"4", 3}, {"6", 5}, {"7", 6}, {"8", 7}, {"9", 8}};
    for (const auto& [strCode, v2Centre] : vecTray)
    {
        std::vector<std::pair<int, int>> vecCells;
        for (size_t r = 0; r < vecRows.size(); ++r)
            for (size_t c = 0; c < vecRows[r].size(); ++c)
                if (vecRows[r][c] == strCode) vecCells.emplace_back(static_cast<int>(r), static_cast<int>(c));
        AddPuzzlePiece(pTray, vecCells, mapColour.at(strCode), v2Centre);
    }
}

const char* const kArcadeMap = "-1;-1;1;1;1;1;1;-1;-1,-1;1;1;1;1;1;1;-1;-1,-1;1;1;1;1;1;1;1;-1,1;1;1;1;1;1;1;1;-1,"
                               "1;1;1;1;1;1;1;1;1,1;1;1;1;1;1;1;1;-1,-1;1;1;1;1;1;1;1;-1,-1;1;1;1;1;1;1;-1;-1,"
                               "-1;-1;1;1;1;1;1;-1;-1";
// Read like kPuzzleFill, but the map codes here mark only which cells exist, so the digit alone
// decides the colour.
const char* const kArcadeFill =
    "......... ......... ......... ...6..... ..661.... 27.11.35. .7733.58. .944.55.. ..9......";

void FillGameArcade(Node* pRoot)
{
    SetText(pRoot, "title/cur_score", "1250");
    SetText(pRoot, "title/high_score", "4380");
    if (Node* pBoard = Find(pRoot, "game_block")) LayoutDemo::BuildBoard(pBoard, kArcadeMap, true, kArcadeFill);
    Node* pTray = Find(pRoot, "buttom_block");
    if (!pTray) return;
    const Size szTray = pTray->GetContentSize();
    // The outer slots sit 20 further out than the quarter points of the tray, which leaves more
    // room for the four-cell row in the middle.
    AddArcadePiece(pTray, "1;1,1;1", 1, Vec2(szTray.width / 4.0f - 20.0f, szTray.height / 2.0f));
    AddArcadePiece(pTray, "1;1;1;1", 3, Vec2(szTray.width / 2.0f, szTray.height / 2.0f));
    AddArcadePiece(pTray, "0;1,1,1", 7, Vec2(3.0f * szTray.width / 4.0f + 20.0f, szTray.height / 2.0f));
}

void FillDailyBonus(Node* pRoot)
{
    // The day shown as today. Earlier days keep their loaded look and get a count, and later ones
    // switch to the closed state.
    const int d = 4;
    for (int i = 1; i <= 7; ++i)
    {
        Node* pPlace = Find(pRoot, "day" + std::to_string(i));
        auto pItem = LoadLayout("dailybonus_item");
        if (!pPlace || !pItem) return;
        // Lets the code below work on the item until ownership passes to the placeholder's parent
        // at the end of the pass.
        Node* pItemRoot = pItem.get();
        SetText(pItemRoot, "lbDay", std::to_string(i));
        if (i == d)
        {
            for (const char* szName : {"day", "lbDay"})
                SetVisible(pItemRoot, szName, false);
            SetVisible(pItemRoot, "today", true);
            SetText(pItemRoot, "lbHintCount", "*" + std::to_string(d));
            // As it looks once the box has opened.
            if (Node* pBox = Find(pItemRoot, "lihe2"))
            {
                pBox->SetVisible(false);
                if (auto pSkeleton = SkeletonAnimation::Create("gift/lihe.json", "gift/lihe.atlas"))
                {
                    pSkeleton->SetAnimation(0, "animation", false);
                    // Advances the animation by hand to 1.5 seconds, so the pose is already set
                    // without waiting for frame updates.
                    pSkeleton->Update(1.5f);
                    // The position is copied as it stands, which puts the skeleton on the box only
                    // if the box is a direct child of the item root.
                    pSkeleton->SetPosition(pBox->GetPosition());
                    pItemRoot->AddChild(std::move(pSkeleton));
                }
            }
        }
        else if (i < d)
            SetText(pItemRoot, "lbHintCount", "*" + std::to_string(i));
        else
        {
            SetVisible(pItemRoot, "deng", false);
            SetVisible(pItemRoot, "lbHintCount", false);
            SetVisible(pItemRoot, "lihe", true);
        }
        pItem->SetPosition(pPlace->GetPosition());
        // The item becomes a sibling of the placeholder, so the placeholder's position can be used
        // without conversion.
        pPlace->GetParent()->AddChild(std::move(pItem));
    }
}
} // namespace

// Lays out every map entry, centres the board on its playable cells, then stacks the pictures for
// each cell. "-1" is a hole and draws nothing, "0" is a fixed cell, and any other code is
// playable. A fill shorter than the map leaves the remaining cells without a piece.
void LayoutDemo::BuildBoard(Node* pBoard, const std::string& strMap, bool bArcade, const std::string& strFill)
{
    const auto vecRows = ParseMap(strMap);
    std::string strCodes;
    for (char c : strFill)
        if (c != ' ') strCodes += c;
    struct Cell
    {
        Vec2 v2Pos;
        std::string strCode;
        int nColour = -1;
    };
    std::vector<Cell> vecCells;
    float fMinX = FLT_MAX, fMaxX = -FLT_MAX, fMinY = FLT_MAX, fMaxY = -FLT_MAX;
    size_t nEntry = 0;
    // nEntry advances for holes too, which keeps it in step with the fill string. Skipping them
    // would shift every later colour.
    for (size_t r = 0; r < vecRows.size(); ++r)
        for (size_t c = 0; c < vecRows[r].size(); ++c, ++nEntry)
        {
            Cell cell{CellPosition(static_cast<int>(r), static_cast<int>(c), bArcade), vecRows[r][c], -1};
            if (nEntry < strCodes.size() && strCodes[nEntry] >= '0' && strCodes[nEntry] <= '9')
                cell.nColour = strCodes[nEntry] - '0';
            // Fixed cells are drawn but do not count towards the bounds, so a fixed cell on the
            // rim does not move the centre of the board.
            if (cell.strCode != "-1" && cell.strCode != "0")
            {
                fMinX = std::min(fMinX, cell.v2Pos.x);
                fMaxX = std::max(fMaxX, cell.v2Pos.x);
                fMinY = std::min(fMinY, cell.v2Pos.y);
                fMaxY = std::max(fMaxY, cell.v2Pos.y);
            }
            vecCells.push_back(cell);
        }
    // With no playable cell the bounds still hold their starting extremes. Zeroing them places the
    // map's origin at the centre of the board.
    if (fMinX > fMaxX) fMinX = fMaxX = fMinY = fMaxY = 0.0f;
    const Size szBoard = pBoard->GetContentSize();
    const Vec2 v2Offset(szBoard.width / 2.0f - (fMinX + fMaxX) / 2.0f, szBoard.height / 2.0f - (fMinY + fMaxY) / 2.0f);
    const float fRotation = bArcade ? -90.0f : 0.0f;
    for (const Cell& cell : vecCells)
    {
        if (cell.strCode == "-1") continue;
        const Vec2 p(cell.v2Pos.x + v2Offset.x, cell.v2Pos.y + v2Offset.y);
        const bool bFixed = cell.strCode == "0";
        // The z values, not the call order, set the stack from bottom to top: block_bg at -1,
        // block_bg_1 at 0, block_bg_2 at 1, the cell face at 2 and a piece at 4.
        AddCellSprite(pBoard, "block/block_bg.png", p, fRotation, 1.0f, -1);
        AddCellSprite(pBoard, bFixed ? "block/block_fixed.png" : "block/block_bg_3.png", p, fRotation, 1.0f, 2);
        AddCellSprite(pBoard, "block/block_bg_2.png", p, fRotation, 1.0f, 1);
        AddCellSprite(pBoard, "block/block_bg_1.png", p, fRotation, 1.0f, 0);
        // A digit in the fill string has no effect on a fixed cell.
        if (!bFixed && cell.nColour >= 0)
            AddCellSprite(pBoard, bArcade ? kArcadePieces[cell.nColour] : kPieces[cell.nColour], p, fRotation, 1.0f, 4);
    }
}

// Dispatches on the exact layout name; an unlisted name leaves the tree as loaded. pScene is used
// only for the page dots of "level", and szScreen only by "pack" and "level".
void LayoutDemo::Fill(const std::string& strName, Node* pRoot, Node* pScene, Size szScreen)
{
    if (strName == "start")
        FillStart(pRoot);
    else if (strName == "pack")
        FillPack(pRoot, szScreen);
    else if (strName == "pack_btn")
        FillPackButton(pRoot, 1);
    else if (strName == "level")
        FillLevel(pRoot, pScene, szScreen);
    else if (strName == "level_btn" || strName == "level_btn_cur")
        SetText(pRoot, "btn_level/text", "12");
    else if (strName == "game_puzzle")
        FillGamePuzzle(pRoot);
    else if (strName == "game_arcade")
        FillGameArcade(pRoot);
    else if (strName == "settle" || strName == "settle_ad")
    {
        SetText(pRoot, "tx_cur_score", "1250");
        SetText(pRoot, "high/tx_high_score", "4380");
    }
    else if (strName == "complete" || strName == "complete_ad")
        SetPicture(pRoot, "title", "img/win_title_3.png");
    else if (strName == "complete_gift")
    {
        SetPicture(pRoot, "title", "img/win_gift_2.png");
        SetText(pRoot, "logo/text/text", "2");
    }
    else if (strName == "video")
        SetText(pRoot, "logo/text/text", "1");
    else if (strName == "hint_1")
    {
        SetText(pRoot, "tx_video", "1");
        SetText(pRoot, "tx_rate", "3");
    }
    else if (strName == "relive")
    {
        if (auto* pBar = dynamic_cast<ProgressBar*>(Find(pRoot, "loading_bar_bg/loading_bar"))) pBar->SetPercent(60.0f);
    }
    else if (strName == "loading")
    {
        SetVisible(pRoot, "dot/dot1", true);
        SetVisible(pRoot, "dot/dot2", true);
    }
    else if (strName == "dailybonus")
        FillDailyBonus(pRoot);
    else if (strName == "dailybonus_item")
        SetText(pRoot, "lbHintCount", "*3");
}

/*
 * Checks lookup by path, visibility, world position and the JSON listing of a scene graph. Each
 * test builds its own small tree, so moving or adding nodes in one does not affect another. The
 * tree repeats the name "board" at two depths and hides one parent, which is what the path and
 * visibility checks depend on.
 */
#include "hosts/common/SceneTree.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

#include <gtest/gtest.h>

namespace
{
class GamePlayLike : public Scene
{
};

// scene ─ board ─ cell (hidden parent "tray" holds "piece")
//       └ tray (hidden) ─ piece
//       └ menu ─ board ─ play
struct Tree
{
    // Owns the whole tree; the raw pointers below are borrowed from it and are valid only as long
    // as it lives.
    std::unique_ptr<GamePlayLike> pScene = std::make_unique<GamePlayLike>();
    Node* pBoard = nullptr;
    Node* pCell = nullptr;
    Node* pTray = nullptr;
    Node* pPiece = nullptr;
    Node* pMenu = nullptr;
    Node* pPlay = nullptr;

    Tree()
    {
        pBoard = pScene->AddChild(Node::Create(), 0, "board");
        pCell = pBoard->AddChild(Node::Create(), 0, "cell");
        pTray = pScene->AddChild(Node::Create(), 0, "tray");
        pPiece = pTray->AddChild(Node::Create(), 0, "piece");
        pMenu = pScene->AddChild(Node::Create(), 0, "menu");
        Node* pInner = pMenu->AddChild(Node::Create(), 0, "board");
        pPlay = pInner->AddChild(Node::Create(), 0, "play");
        // Only the tray's own flag is cleared; the piece is left as created.
        pTray->SetVisible(false);
    }
};
} // namespace

TEST(SceneTree, PathsSearchDepthFirstThenAmongDescendants)
{
    Tree tree;
    std::string strWhy;
    EXPECT_EQ(SceneTree::FindByPath(tree.pScene.get(), "cell", strWhy), tree.pCell);
    EXPECT_EQ(SceneTree::FindByPath(tree.pScene.get(), "board/cell", strWhy), tree.pCell);
    // The first "board" is the scene's own; "play" lies below the menu's board only.
    EXPECT_EQ(SceneTree::FindByPath(tree.pScene.get(), "menu/play", strWhy), tree.pPlay);
    EXPECT_EQ(SceneTree::FindByPath(tree.pScene.get(), "menu/board/play", strWhy), tree.pPlay);
    // The search settles on the first "board", the scene's own, and does not go back to try the
    // menu's, so the path fails although a board with a "play" exists.
    EXPECT_EQ(SceneTree::FindByPath(tree.pScene.get(), "board/play", strWhy), nullptr);
    EXPECT_EQ(strWhy, "no node 'play' below 'board'");
    EXPECT_EQ(SceneTree::FindByPath(tree.pScene.get(), "nowhere", strWhy), nullptr);
    EXPECT_EQ(strWhy, "no node 'nowhere' in the running scene");
    EXPECT_EQ(SceneTree::FindByPath(nullptr, "cell", strWhy), nullptr);
}

TEST(SceneTree, HiddenAncestorsHideANode)
{
    Tree tree;
    EXPECT_TRUE(SceneTree::IsShown(*tree.pCell));
    // The piece counts as hidden through its parent alone.
    EXPECT_FALSE(SceneTree::IsShown(*tree.pPiece));
    EXPECT_FALSE(SceneTree::IsShown(*tree.pTray));
}

TEST(SceneTree, WorldCentreFollowsParentsTransform)
{
    Tree tree;
    tree.pBoard->SetPosition(100.0f, 50.0f);
    tree.pBoard->SetScale(2.0f);
    tree.pCell->SetContentSize(Size(10.0f, 20.0f));
    tree.pCell->SetPosition(5.0f, 5.0f); // anchor (0, 0): the cell's origin sits there
    const Vec2 v2Centre = SceneTree::GetWorldCentre(*tree.pCell);
    // The board's scale applies to the cell's offset and to half its size: x is 100 + 2 * (5 + 5)
    // = 120 and y is 50 + 2 * (5 + 10) = 80.
    EXPECT_NEAR(v2Centre.x, 100.0f + 2.0f * (5.0f + 5.0f), 1e-4);
    EXPECT_NEAR(v2Centre.y, 50.0f + 2.0f * (5.0f + 10.0f), 1e-4);
}

TEST(SceneTree, TreeListsNameKindPositionAndVisibility)
{
    Tree tree;
    // 0.1f widened to double is not exactly 0.1, and -0.0001 is nearer to 0 than to -0.001, so
    // both depend on the rounding in the listing.
    tree.pBoard->SetPosition(0.1f, -0.0001f);
    auto pSprite = Sprite::Create();
    // Set before the move below, which leaves pSprite empty.
    pSprite->SetGrayscale(true);
    tree.pMenu->AddChild(std::move(pSprite), 0, "logo");

    // The name comes from the object's dynamic type, since GamePlayLike adds nothing to Scene but
    // its own name.
    EXPECT_EQ(SceneTree::GetClassName(*tree.pScene), "GamePlayLike");
    rapidjson::Document doc;
    doc.SetObject();
    // Its contents are allocated from doc's allocator, so doc must outlive it.
    rapidjson::Value out;
    SceneTree::WriteNodeTree(*tree.pScene, out, doc.GetAllocator());
    EXPECT_STREQ(out["kind"].GetString(), "GamePlayLike");
    ASSERT_EQ(out["children"].Size(), 3u);
    const rapidjson::Value& board = out["children"][0];
    EXPECT_STREQ(board["name"].GetString(), "board");
    EXPECT_STREQ(board["kind"].GetString(), "Node");
    EXPECT_DOUBLE_EQ(board["x"].GetDouble(), 0.1); // rounded to 1/1000, so expects can say 0.1
    EXPECT_DOUBLE_EQ(board["y"].GetDouble(), 0.0);
    EXPECT_TRUE(board["visible"].GetBool());
    EXPECT_FALSE(out["children"][1]["visible"].GetBool());
    // A node without children, here the cell, gets no "children" member at all, so readers must
    // test for it first.
    EXPECT_FALSE(out["children"][0]["children"][0].HasMember("children"));
    // The menu is the scene's third child, and the logo comes second in it, after the inner board.
    const rapidjson::Value& logo = out["children"][2]["children"][1];
    EXPECT_STREQ(logo["kind"].GetString(), "Sprite");
    EXPECT_TRUE(logo["grayscale"].GetBool());
    EXPECT_STREQ(logo["picture"].GetString(), "");
}

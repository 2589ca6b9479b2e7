// Touch and key dispatch: the node drawn on top is asked first, claiming, swallowing (also switched inside
// began), hidden nodes, listeners added or removed while dispatching.

#include "EngineCoreFixture.h"

#include "engine/core/EventDispatcher.h"
#include "engine/core/Node.h"

#include <string>
#include <vector>

namespace
{
// Runs a scene for each test and collects handler calls in one shared log, so comparing the log
// checks both who was called and in which order.
class TouchDispatch : public EngineCoreTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before a scene is run on top of it.
        EngineCoreTest::SetUp();
        m_pScene = RunScene();
    }

    // A node with a listener that logs "<name>:<phase>" and claims when bClaim says so.
    EventListenerTouchOneByOne* Listen(Node* pNode, const std::string& strName, bool bClaim, bool bSwallow)
    {
        auto pListener = EventListenerTouchOneByOne::Create();
        pListener->SetSwallowTouches(bSwallow);
        // Name and claim flag are captured by value because the handlers run long after this call
        // has returned.
        pListener->onTouchBegan = [this, strName, bClaim](Touch*, Event*)
        {
            m_vecLog.push_back(strName + ":began");
            return bClaim;
        };
        pListener->onTouchMoved = [this, strName](Touch*, Event*) { m_vecLog.push_back(strName + ":moved"); };
        pListener->onTouchEnded = [this, strName](Touch*, Event*) { m_vecLog.push_back(strName + ":ended"); };
        pListener->onTouchCancelled = [this, strName](Touch*, Event*) { m_vecLog.push_back(strName + ":cancelled"); };
        // The dispatcher takes ownership; the returned plain pointer lets a test disable or remove
        // the listener later, and is usable only while it is registered.
        return Dispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), pNode);
    }

    static EventDispatcher& Dispatcher() { return Director::GetInstance().GetEventDispatcher(); }

    static void Send(int nId, eTouchPhase ePhase, Vec2 v2 = Vec2(10.0f, 10.0f))
    {
        Director::GetInstance().DispatchTouch(nId, ePhase, v2);
    }

    // Sends a whole gesture, so a listener that claimed logs began, moved and ended, and one that
    // declined logs began at most.
    static void Tap(int nId = 0)
    {
        Send(nId, eTouchPhaseBegan);
        Send(nId, eTouchPhaseMoved, Vec2(12.0f, 12.0f));
        Send(nId, eTouchPhaseEnded, Vec2(12.0f, 12.0f));
    }

    Scene* m_pScene = nullptr;
    // Not cleared between gestures; a test that wants only its later part clears it itself.
    std::vector<std::string> m_vecLog;
};

using Lines = std::vector<std::string>;

// Nodes are asked in the reverse of drawing order. Drawn are scene, low, mid, under, high, so high
// is asked first and the scene last. The listeners are registered in another order to show that
// registration does not matter. Mid claims without swallowing, so low and scene are still asked,
// but only mid hears the rest.
TEST_F(TouchDispatch, TopmostIsAskedFirstAndNonClaimersHearNothingMore)
{
    Node* pLow = m_pScene->AddChild(Node::Create(), 0);
    Node* pHigh = m_pScene->AddChild(Node::Create(), 5);
    Node* pMid = m_pScene->AddChild(Node::Create(), 1);
    Node* pUnder = pHigh->AddChild(Node::Create(), -1); // drawn before its parent
    Listen(m_pScene, "scene", false, false);
    Listen(pLow, "low", false, false);
    Listen(pHigh, "high", false, false);
    Listen(pMid, "mid", true, false);
    Listen(pUnder, "under", false, false);
    Tap();
    EXPECT_EQ(m_vecLog,
              (Lines{"high:began", "under:began", "mid:began", "low:began", "scene:began", "mid:moved", "mid:ended"}));
}

TEST_F(TouchDispatch, GlobalOrderComesBeforeTreeOrder)
{
    Node* pA = m_pScene->AddChild(Node::Create(), 0);
    Node* pB = m_pScene->AddChild(Node::Create(), 1);
    // By local order b lies above a; the global order outranks that and puts a first.
    pA->SetGlobalZOrder(2.0f);
    Listen(pA, "a", false, false);
    Listen(pB, "b", false, false);
    Send(0, eTouchPhaseBegan);
    EXPECT_EQ(m_vecLog, (Lines{"a:began", "b:began"}));
}

TEST_F(TouchDispatch, ClaimingWithoutSwallowingLetsLowerListenersClaimToo)
{
    Node* pLow = m_pScene->AddChild(Node::Create(), 0);
    Node* pHigh = m_pScene->AddChild(Node::Create(), 1);
    Listen(pLow, "low", true, false);
    Listen(pHigh, "high", true, false);
    Tap();
    // Each phase reaches both claimers, topmost first, before the next phase is sent.
    EXPECT_EQ(m_vecLog, (Lines{"high:began", "low:began", "high:moved", "low:moved", "high:ended", "low:ended"}));
}

TEST_F(TouchDispatch, SwallowingClaimerHidesTheTouchFromBelow)
{
    Node* pLow = m_pScene->AddChild(Node::Create(), 0);
    Node* pDialog = m_pScene->AddChild(Node::Create(), 1);
    // Logs as "scene" although it sits on pLow; its absence from the log shows that the dialog
    // held the touch back.
    Listen(pLow, "scene", true, false);
    Listen(pDialog, "dialog", true, true);
    Tap();
    EXPECT_EQ(m_vecLog, (Lines{"dialog:began", "dialog:moved", "dialog:ended"}));
    // A swallowing listener that does not claim lets the touch through.
    m_vecLog.clear();
    Node* pPassive = m_pScene->AddChild(Node::Create(), 2);
    Listen(pPassive, "passive", false, true);
    Send(0, eTouchPhaseBegan);
    // Passive returned false, so its swallow flag has no effect and the dialog is asked next. The
    // dialog claims and swallows, which ends the search before "scene".
    EXPECT_EQ(m_vecLog, (Lines{"passive:began", "dialog:began"}));
}

// The dispatcher has to read the swallow flag after began returns. Reading it before the call
// would apply the value left by the previous touch.
TEST_F(TouchDispatch, SwallowingSwitchedInsideBeganDecidesForThatTouch)
{
    // The tutorial overlay: swallows except inside its windows (here: x below 100).
    Node* pOverlay = m_pScene->AddChild(Node::Create(), 100);
    Node* pBoard = m_pScene->AddChild(Node::Create(), 0);
    Listen(pBoard, "board", true, false);
    auto pListener = EventListenerTouchOneByOne::Create();
    pListener->SetSwallowTouches(true);
    // The handler needs its own listener, and pListener is empty once it has been moved into the
    // dispatcher.
    EventListenerTouchOneByOne* pRaw = pListener.get();
    pListener->onTouchBegan = [&](Touch* pTouch, Event*)
    {
        m_vecLog.push_back("overlay:began");
        // At x = 50 this turns swallowing off and the board claims as well; at x = 300 it turns it
        // on again and the board hears nothing.
        pRaw->SetSwallowTouches(pTouch->GetLocation().x >= 100.0f);
        return true;
    };
    Dispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), pOverlay);

    Send(0, eTouchPhaseBegan, Vec2(50.0f, 10.0f)); // in a window
    Send(0, eTouchPhaseEnded, Vec2(50.0f, 10.0f));
    Send(0, eTouchPhaseBegan, Vec2(300.0f, 10.0f)); // on the dimmed part
    Send(0, eTouchPhaseEnded, Vec2(300.0f, 10.0f));
    // The overlay claims both touches but has no ended handler, so it adds no line for that phase.
    EXPECT_EQ(m_vecLog, (Lines{"overlay:began", "board:began", "board:ended", "overlay:began"}));
}

TEST_F(TouchDispatch, HiddenNodesAndHiddenAncestorsAreSkipped)
{
    Node* pPanel = m_pScene->AddChild(Node::Create(), 1);
    Node* pButton = pPanel->AddChild(Node::Create());
    Node* pOther = m_pScene->AddChild(Node::Create(), 2);
    Listen(pButton, "button", true, false);
    Listen(pOther, "other", true, false);
    // The button itself stays visible; hiding its parent is enough to take it out of the dispatch.
    pPanel->SetVisible(false);
    pOther->SetVisible(false);
    Send(0, eTouchPhaseBegan);
    EXPECT_TRUE(m_vecLog.empty());
    pPanel->SetVisible(true);
    // Touch 0 began while everything was hidden. Showing the panel afterwards does not make the
    // button a claimer of a touch already under way.
    Send(0, eTouchPhaseCancelled); // no claimer: nothing
    // A new touch finds the button, while pOther is still hidden and is passed over.
    Send(1, eTouchPhaseBegan);
    Send(1, eTouchPhaseCancelled);
    EXPECT_EQ(m_vecLog, (Lines{"button:began", "button:cancelled"}));
}

TEST_F(TouchDispatch, FingersAreSeparateTouchesWithTheirOwnLocations)
{
    Node* pNode = m_pScene->AddChild(Node::Create());
    std::vector<std::string> vecSeen;
    auto pListener = EventListenerTouchOneByOne::Create();
    pListener->onTouchBegan = [&](Touch* pTouch, Event*) { return pTouch->GetId() <= 0; }; // the first finger only
    pListener->onTouchMoved = [&](Touch* pTouch, Event*)
    {
        // Writes the id, the previous and current x, and the x where the touch began, so one line
        // shows all three locations.
        vecSeen.push_back(std::to_string(pTouch->GetId()) + " " + std::to_string(int(pTouch->GetPreviousLocation().x)) +
                          "->" + std::to_string(int(pTouch->GetLocation().x)) + " from " +
                          std::to_string(int(pTouch->GetStartLocation().x)));
    };
    Dispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), pNode);
    Send(0, eTouchPhaseBegan, Vec2(10.0f, 0.0f));
    Send(1, eTouchPhaseBegan, Vec2(500.0f, 0.0f));
    // Placed between the moves of finger 0 to show that one finger's movement does not disturb the
    // previous location of another.
    Send(1, eTouchPhaseMoved, Vec2(510.0f, 0.0f));
    Send(0, eTouchPhaseMoved, Vec2(20.0f, 0.0f));
    Send(0, eTouchPhaseMoved, Vec2(35.0f, 0.0f));
    // The previous location advances with each move, from 10 to 20, while the start stays at 10.
    EXPECT_EQ(vecSeen, (Lines{"0 10->20 from 10", "0 20->35 from 10"}));
    EXPECT_EQ(Dispatcher().GetActiveTouchCount(), 1u); // the second finger was claimed by nobody
}

TEST_F(TouchDispatch, ListenerAddedDuringDispatchWaitsForTheNextTouch)
{
    Node* pNode = m_pScene->AddChild(Node::Create(), 0);
    Node* pNewNode = m_pScene->AddChild(Node::Create(), 1); // would be asked first
    auto pListener = EventListenerTouchOneByOne::Create();
    // The handler runs for both touches; without this flag the second one would register another
    // "new" listener.
    bool bAdded = false;
    pListener->onTouchBegan = [&](Touch*, Event*)
    {
        m_vecLog.push_back("old:began");
        if (!bAdded)
        {
            bAdded = true;
            Listen(pNewNode, "new", false, false);
        }
        return false;
    };
    Dispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), pNode);
    Send(0, eTouchPhaseBegan);
    Send(0, eTouchPhaseBegan);
    // The first touch logs only "old", although the new node lies above. The second asks new
    // first, then old.
    EXPECT_EQ(m_vecLog, (Lines{"old:began", "new:began", "old:began"}));
}

// Covers two removals during dispatch: a listener that is still waiting for its turn, and the one
// whose handler is running. The second tap finds nobody left, so the log ends after the first.
TEST_F(TouchDispatch, RemovedListenersAreNeverCalledAgain)
{
    Node* pLow = m_pScene->AddChild(Node::Create(), 0);
    Node* pHigh = m_pScene->AddChild(Node::Create(), 1);
    EventListenerTouchOneByOne* pLowListener = Listen(pLow, "low", true, false);
    auto pListener = EventListenerTouchOneByOne::Create();
    pListener->onTouchBegan = [&](Touch*, Event*)
    {
        m_vecLog.push_back("high:began");
        Dispatcher().RemoveListener(pLowListener); // removed before its turn
        return true;
    };
    EventListenerTouchOneByOne* pHighListener =
        Dispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), pHigh);
    // Set after registration because the handler needs the pointer that registration returns.
    pHighListener->onTouchEnded = [&](Touch*, Event*)
    {
        m_vecLog.push_back("high:ended");
        Dispatcher().RemoveListener(pHighListener); // itself, from inside its handler
    };
    Tap();
    Tap();
    EXPECT_EQ(m_vecLog, (Lines{"high:began", "high:ended"}));
    EXPECT_EQ(Dispatcher().GetListenerCount(), 0u);
}

TEST_F(TouchDispatch, DisabledListenersAndNodesOutsideTheSceneHearNothing)
{
    Node* pNode = m_pScene->AddChild(Node::Create());
    EventListenerTouchOneByOne* pListener = Listen(pNode, "node", true, false);
    pListener->SetEnabled(false);
    // Held here and never added to the scene, so the node lives through both taps yet has no place
    // in the drawing order.
    auto pLoose = Node::Create();
    Listen(pLoose.get(), "loose", true, false);
    Tap();
    EXPECT_TRUE(m_vecLog.empty());
    pListener->SetEnabled(true);
    Tap();
    EXPECT_EQ(m_vecLog, (Lines{"node:began", "node:moved", "node:ended"}));
}

// The claim is made before the removal, so the later phases have a claimer on record that must no
// longer be called.
TEST_F(TouchDispatch, ClaimerRemovedFromTheTreeMidTouchHearsNoMore)
{
    Node* pNode = m_pScene->AddChild(Node::Create());
    Listen(pNode, "node", true, false);
    Send(0, eTouchPhaseBegan);
    pNode->RemoveFromParent();
    Send(0, eTouchPhaseMoved);
    Send(0, eTouchPhaseEnded);
    EXPECT_EQ(m_vecLog, (Lines{"node:began"}));
    // The count is read after one tick, which leaves room for the listener to be dropped at the
    // frame rather than at the removal.
    Ticks(1);
    EXPECT_EQ(Dispatcher().GetListenerCount(), 0u); // died with its node
}

TEST_F(TouchDispatch, KeyReleasedReachesKeyboardListenersTopmostFirst)
{
    Node* pDialog = m_pScene->AddChild(Node::Create(), 10);
    std::vector<std::string> vecKeys;
    auto pSceneKeys = EventListenerKeyboard::Create();
    pSceneKeys->onKeyReleased = [&](int nCode, Event*) { vecKeys.push_back("scene " + std::to_string(nCode)); };
    Dispatcher().AddListenerWithSceneGraphPriority(std::move(pSceneKeys), m_pScene);
    auto pDialogKeys = EventListenerKeyboard::Create();
    pDialogKeys->onKeyReleased = [&](int nCode, Event* pEvent)
    {
        vecKeys.push_back("dialog " + std::to_string(nCode));
        // Code 1 stops at the dialog, while the back key, code 6, passes on to the scene.
        if (nCode == 1) pEvent->StopPropagation();
    };
    Dispatcher().AddListenerWithSceneGraphPriority(std::move(pDialogKeys), pDialog);
    Director::GetInstance().DispatchKeyReleased(kKeyBack);
    Director::GetInstance().DispatchKeyReleased(1);
    EXPECT_EQ(vecKeys, (Lines{"dialog 6", "scene 6", "dialog 1"}));
    // Touch listeners do not hear keys, and keyboard listeners do not hear touches.
    Tap();
    EXPECT_EQ(vecKeys.size(), 3u);
}
} // namespace

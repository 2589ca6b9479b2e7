#pragma once
// The script runner's target on the embedding seam: every script command becomes a seam call (touches in world
// units, the back key, the lifecycle, frames), and the node lookup, screenshots and the dump read the running
// game. Any host that runs scripts (the desktop host, the web host) derives from it and adds what only it knows:
// what happens around each scripted frame (events, presenting, pacing) and whether such frames are drawn.

#include "engine/platform/Embedding.h"
#include "hosts/common/ScriptRunner.h"

class SeamScriptTarget : public ScriptTarget
{
public:
    // The embedding is the host's; it must outlive the target's use.
    explicit SeamScriptTarget(Embedding* pEmbedding = nullptr) : m_pEmbedding(pEmbedding) {}
    void SetEmbedding(Embedding* pEmbedding) { m_pEmbedding = pEmbedding; }
    Embedding* GetEmbedding() const { return m_pEmbedding; }

    void Touch(int nId, eAutomationTouch ePhase, Vec2 v2World) override;
    // Each frame: BeginScriptedFrame, the loader catch-up, one kFrameSeconds frame (drawn when
    // DrawsScriptedFrames), EndScriptedFrame. Stops early once IsClosing.
    void RunFrames(int nFrames) override;
    void KeyBack() override;
    void EnterBackground() override;
    void EnterForeground() override;
    void SetToday(int nYear, int nMonth, int nDay) override;
    // Tells the seam the new drawable size (at the current pixel ratio). A host with a real window resizes the
    // window instead and reports what the window system made of it.
    bool Resize(int nWidth, int nHeight, std::string& strWhy) override;
    bool LocateNode(const std::string& strPath, Vec2& v2Centre, std::string& strWhy) override;
    bool WriteScreenshot(const std::string& strFile, std::string& strWhy) override;
    // The host's keys (scene, frames, time, visibleSize, background, exitRequests, tree), then the hooks' fields.
    void BuildDump(rapidjson::Document& doc) override;

protected:
    virtual void BeginScriptedFrame() {}
    virtual void EndScriptedFrame(bool /*bDrew*/) {}
    // Headless frames are not drawn (nothing would see them); screenshots draw anyway.
    virtual bool DrawsScriptedFrames() const { return false; }

private:
    Embedding* m_pEmbedding = nullptr;
};

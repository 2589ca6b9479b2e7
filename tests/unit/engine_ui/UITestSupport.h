#pragma once
// Shared scaffolding for the UI tests: a scratch asset root with small generated pictures and a fixture font,
// a running scene on a 720x1280 design screen, log capture and touch helpers.

#include "engine/core/Log.h"
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class Scene;

// Log lines captured while alive (warnings and errors only; the sink is restored afterwards).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& Lines() const { return m_vecLines; }
    std::string Joined() const;

private:
    std::vector<std::string> m_vecLines;
};

namespace UITest
{
// The scratch root (created on first use): pictures under ui_test/ and the font ui_test/digits.fnt.
const std::string& AssetRoot();
// Where the test layouts were compiled to (absolute path of NAME.csb).
std::string LayoutPath(const std::string& strName);
// Writes a w x h picture of one colour at AssetRoot()/strName.
void WritePicture(const std::string& strName, int nWidth, int nHeight, Color4B c4);
// The fixture font's text: glyphs '1', '2', 'A', 'V', '?' and space, line height 20, base 16, kerning A-V -3.
const char* FixtureFontText();
} // namespace UITest

// A running scene on a 720x1280 design screen with the scratch root as default root; everything is dropped again
// after each test.
class UISceneTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Scene* GetScene() const { return m_pScene; }
    void Finger(int nId, int ePhase, Vec2 v2World);
    void Down(Vec2 v) { Finger(0, 0, v); }
    void Move(Vec2 v) { Finger(0, 1, v); }
    void Up(Vec2 v) { Finger(0, 2, v); }
    // Advances the director by nFrames frames of 1/60 s.
    void Frames(int nFrames);
    // A drag from a to b in nSteps moves, one frame apart, then a release at b.
    void Drag(Vec2 a, Vec2 b, int nSteps);

private:
    Scene* m_pScene = nullptr;
};

// Easing curves against their formulas, and eased actions end where the plain ones do.

#include "EngineCoreFixture.h"

#include "engine/action/Actions.h"
#include "engine/core/Node.h"

#include <cmath>
#include <functional>

namespace
{
// The reference curves below share this constant. It makes RefBackIn bottom out at about -0.1 near
// t = 0.42.
constexpr double kS = 1.70158;
constexpr double kPiD = 3.14159265358979323846;

// For t = 0.5: 0.25 * (2.70158 * 0.5 - 1.70158) = -0.0876975, the value HandComputedValues
// expects.
double RefBackIn(double t)
{
    return t * t * ((kS + 1.0) * t - kS);
}
double RefBackOut(double t)
{
    // With u = t - 1 this is RefBackIn turned about the centre, 1 - RefBackIn(1 - t), so the dip
    // below zero becomes an equal overshoot past one.
    const double u = t - 1.0;
    return u * u * ((kS + 1.0) * u + kS) + 1.0;
}
double RefInOut(double t, double r)
{
    // Both halves give 0.5 at t = 0.5 whatever r is, so the curve has no jump there. With r = 2, t
    // = 0.25 gives 0.5 * 0.25 = 0.125 and t = 0.75 gives 0.875.
    return t < 0.5 ? 0.5 * std::pow(2.0 * t, r) : 1.0 - 0.5 * std::pow(2.0 * (1.0 - t), r);
}
// A sine that decays around 1. At t = 0 the sine is -1 and the result is 0, but at t = 1 with p =
// 0.3 the formula still leaves 2^-10 * 0.5, about 1.0005. An exact end therefore can't come from
// the formula alone.
double RefElasticOut(double t, double p)
{
    return std::pow(2.0, -10.0 * t) * std::sin((t - p / 4.0) * 2.0 * kPiD / p) + 1.0;
}

struct CurveCase
{
    const char* szName;
    std::function<float(float)> fnCurve;
    std::function<double(double)> fnReference;
};

class EasingCurves : public ::testing::TestWithParam<CurveCase>
{
};

// The last argument turns szName into part of the test's name. GoogleTest accepts only letters,
// digits and underscores there, hence Period0_6 for 0.6.
INSTANTIATE_TEST_SUITE_P(
    Curves, EasingCurves,
    ::testing::Values(CurveCase{"BackIn", [](float t) { return Ease::BackIn(t); }, RefBackIn},
                      CurveCase{"BackOut", [](float t) { return Ease::BackOut(t); }, RefBackOut},
                      CurveCase{"InOutRate2", [](float t) { return Ease::InOut(t, 2.0f); },
                                [](double t) { return RefInOut(t, 2.0); }},
                      CurveCase{"InOutRate3", [](float t) { return Ease::InOut(t, 3.0f); },
                                [](double t) { return RefInOut(t, 3.0); }},
                      CurveCase{"ElasticOutDefaultPeriod", [](float t) { return Ease::ElasticOut(t, 0.3f); },
                                [](double t) { return RefElasticOut(t, 0.3); }},
                      CurveCase{"ElasticOutPeriod0_6", [](float t) { return Ease::ElasticOut(t, 0.6f); },
                                [](double t) { return RefElasticOut(t, 0.6); }}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.szName); });

TEST_P(EasingCurves, MatchesItsFormulaAndHitsTheEndsExactly)
{
    // The reference gets the same float widened to double, so only the curve's own rounding counts
    // against the tolerance. 0.5 is where InOut changes branch.
    for (float t : {0.05f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f, 0.99f})
        EXPECT_NEAR(GetParam().fnCurve(t), GetParam().fnReference(t), 2e-6) << "t = " << t;
    // The ends are compared exactly and apart from the loop, because elastic out must be pinned to
    // 1 there instead of following its formula.
    EXPECT_EQ(GetParam().fnCurve(0.0f), 0.0f);
    EXPECT_EQ(GetParam().fnCurve(1.0f), 1.0f);
}

TEST(EasingKnownPoints, HandComputedValues)
{
    // Worked by hand from the formulas, so that a wrong constant in both the code and the reference shows.
    EXPECT_NEAR(Ease::BackIn(0.5f), -0.0876975f, 1e-6f);
    EXPECT_NEAR(Ease::BackOut(0.5f), 1.0876975f, 1e-6f);
    EXPECT_NEAR(Ease::InOut(0.25f, 2.0f), 0.125f, 1e-7f);
    EXPECT_NEAR(Ease::InOut(0.75f, 2.0f), 0.875f, 1e-7f);
    EXPECT_NEAR(Ease::InOut(0.5f, 5.0f), 0.5f, 1e-7f);
    // Elastic out at t = p/4 + p: the sine is zero, so the curve sits exactly at 1.
    EXPECT_NEAR(Ease::ElasticOut(0.375f, 0.3f), 1.0f, 1e-6f);
    // Back in dips below zero and back out overshoots past one.
    EXPECT_LT(Ease::BackIn(0.2f), 0.0f);
    EXPECT_GT(Ease::BackOut(0.8f), 1.0f);
}

struct EasedCase
{
    const char* szName;
    // Takes ownership of the plain action and hands back the eased one that now owns it.
    std::function<std::unique_ptr<FiniteTimeAction>(std::unique_ptr<FiniteTimeAction>)> fnWrap;
    std::function<double(double)> fnReference;
};

// EngineCoreTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EasedActions : public EngineCoreTest, public ::testing::WithParamInterface<EasedCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Actions, EasedActions,
    ::testing::Values(EasedCase{"BackIn", [](auto p) { return EaseBackIn::Create(std::move(p)); }, RefBackIn},
                      EasedCase{"BackOut", [](auto p) { return EaseBackOut::Create(std::move(p)); }, RefBackOut},
                      EasedCase{"InOut", [](auto p) { return EaseInOut::Create(std::move(p), 2.0f); },
                                [](double t) { return RefInOut(t, 2.0); }},
                      EasedCase{"ElasticOut", [](auto p) { return EaseElasticOut::Create(std::move(p)); },
                                [](double t) { return RefElasticOut(t, 0.3); }}),
    [](const ::testing::TestParamInfo<EasedCase>& info) { return std::string(info.param.szName); });

TEST_P(EasedActions, MovesAlongTheCurveAndEndsOnTheTarget)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    auto pEased = GetParam().fnWrap(MoveTo::Create(1.0f, Vec2(100.0f, 0.0f)));
    EXPECT_FLOAT_EQ(pEased->GetDuration(), 1.0f);
    pNode->RunAction(std::move(pEased));
    // A quarter is exact in binary, so the elapsed time carries no rounding. For BackIn the second
    // step expects x = 100 * -0.0876975, about -8.77, behind the start.
    for (int i = 1; i <= 3; ++i)
    {
        Ticks(1, 0.25f);
        EXPECT_NEAR(pNode->GetPositionX(), 100.0 * GetParam().fnReference(0.25 * i), 1e-3) << "quarter " << i;
    }
    // The last quarter needs exact equality: elastic out by formula would stop near x = 100.05.
    Ticks(1, 0.25f);
    EXPECT_EQ(pNode->GetPosition(), Vec2(100.0f, 0.0f));
    EXPECT_EQ(pNode->GetNumberOfRunningActions(), 0u);
}

TEST_F(EngineCoreTest, EasedSequenceRunsEveryPartAndItsCallback)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    int nCalls = 0;
    pNode->RunAction(
        EaseInOut::Create(Sequence::Make(MoveTo::Create(0.5f, Vec2(50.0f, 0.0f)),
                                         MoveTo::Create(0.5f, Vec2(50.0f, 50.0f)), CallFunc::Create([&] { ++nCalls; })),
                          2.0f));
    // Thirty frames are 0.5 s of the 1 s total, since the callback adds no duration. InOut maps
    // 0.5 to 0.5, so only the first move is done.
    Ticks(30);
    EXPECT_EQ(nCalls, 0);
    Ticks(30);
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(pNode->GetPosition(), Vec2(50.0f, 50.0f));
    // Further frames show that the finished sequence doesn't fire its callback again.
    Ticks(5);
    EXPECT_EQ(nCalls, 1);
}
} // namespace

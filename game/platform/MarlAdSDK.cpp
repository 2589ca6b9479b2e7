/*
 * Forwards the game's advert, rating, leaderboard and analytics requests to static methods of one
 * Java class. Calls pass through two small helpers that add the class name and hand method name,
 * signature and arguments to the shared Java bridge. Positions are first divided by the director's
 * current visible size. The class holds no state of its own; the rating flag lives in the settings
 * store, and the level figure is read from the data model on each call.
 */
#include "game/platform/MarlAdSDK.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/JavaBridge.h"
#include "engine/store/SettingsStore.h"
#include "game/model/CheckedSettings.h"
#include "game/model/DataManager.h"

#include <cmath>
#include <vector>

// Also used when the library loads, to find the app's class loader. JNI lookups need slashes here,
// not dots.
const char* const strPackNameSDK = "com/quillo/pentavo/free/MarlMarlAdSDK";

namespace
{
constexpr const char* kTag = "MarlAdSDK";

// The signature must agree with the argument list in count, order and type; the C++ compiler
// cannot check this.
void CallVoid(const char* szMethod, const char* szSignature, const std::vector<JavaArg>& vecArgs = {})
{
    JavaBridge::GetInstance().CallStaticVoid(strPackNameSDK, szMethod, szSignature, vecArgs);
}

int CallInt(const char* szMethod, const char* szSignature, const std::vector<JavaArg>& vecArgs = {})
{
    return JavaBridge::GetInstance().CallStaticInt(strPackNameSDK, szMethod, szSignature, vecArgs);
}

// A world length as a fraction of a visible extent. Before the screen has a size (or with a broken one) there is
// nothing sensible to divide by: the Java side gets 0 rather than an infinity or a NaN.
float Fraction(float fValue, float fExtent, const char* szWhat)
{
    // Written as a negated comparison so that a NaN extent is caught along with zero and negative
    // ones. With a usable extent, 360 of 720 gives 0.5.
    if (!(fExtent > 0.0f) || !std::isfinite(fExtent) || !std::isfinite(fValue))
    {
        LOG_WARN(kTag, "no usable visible %s (%g) for %g: sending 0", szWhat, static_cast<double>(fExtent),
                 static_cast<double>(fValue));
        return 0.0f;
    }
    return fValue / fExtent;
}

float FractionOfWidth(float fValue)
{
    return Fraction(fValue, Director::GetInstance().GetVisibleSize().width, "width");
}

float FractionOfHeight(float fValue)
{
    return Fraction(fValue, Director::GetInstance().GetVisibleSize().height, "height");
}
} // namespace

void MarlAdSDK::on_ShowFullScreen()
{
    CallVoid("on_FullScreen", "()V");
}

void MarlAdSDK::showBanner()
{
    CallVoid("ShowBanner", "()V");
}

void MarlAdSDK::hideBanner()
{
    CallVoid("HideBanner", "()V");
}

void MarlAdSDK::on_Exit()
{
    CallVoid("on_Exit", "()V");
}

void MarlAdSDK::on_Rate()
{
    // Remembers that the game has asked for a rating at least once, whatever the Java side then does.
    SettingsStore& store = SettingsStore::GetInstance();
    // A missing key reads as 0, so the first request writes 1 and later ones find it and skip the
    // write.
    if (store.GetIntegerForKey(kKeyCorvaneRate, 0) == 0) store.SetIntegerForKey(kKeyCorvaneRate, 1);
    CallVoid("on_Rate", "()V");
}

void MarlAdSDK::on_Rank()
{
    CallVoid("on_Rank", "()V");
}

void MarlAdSDK::setRankValue(int nValue, int nBoard)
{
    // Value first, board second: both are ints, so swapping them would still match the signature.
    CallVoid("Set_RankValue", "(II)V", {nValue, nBoard});
}

void MarlAdSDK::on_ShowIcon(float fX, float fY, float fW, float fH)
{
    // Horizontal values are divided by the width, vertical ones by the height. On a visible size
    // of 720 by 1280, (360, 320, 72, 128) is sent as 0.5, 0.25, 0.1, 0.1.
    CallVoid("on_ShowIcon", "(FFFF)V",
             {FractionOfWidth(fX), FractionOfHeight(fY), FractionOfWidth(fW), FractionOfHeight(fH)});
}

void MarlAdSDK::on_HideIcon()
{
    CallVoid("on_HideIconAd", "()V");
}

void MarlAdSDK::on_ShowNativeAd(float fA, float fB, float fC)
{
    CallVoid("on_ShowNativeAd", "(FFF)V", {FractionOfWidth(fA), FractionOfHeight(fB), FractionOfHeight(fC)});
}

void MarlAdSDK::on_ShowNativeAd(float fA, float fB, float fC, int nSlot)
{
    CallVoid("on_ShowNativeAd", "(FFFI)V", {FractionOfWidth(fA), FractionOfHeight(fB), FractionOfHeight(fC), nSlot});
}

void MarlAdSDK::on_HideNAtiveAd()
{
    // The Java name is spelled differently from the C++ one, and the lookup is case-sensitive, so
    // the string must stay as it is.
    CallVoid("on_HideNativeAd", "()V");
}

int MarlAdSDK::hasVideo()
{
    return CallInt("hasVideo", "()I");
}

void MarlAdSDK::playVideo()
{
    CallVoid("play_Video", "()V");
}

void MarlAdSDK::playGifAd()
{
    CallVoid("ShowGiftAd", "()V");
}

void MarlAdSDK::playMoreAd()
{
    CallVoid("ShowMoreAd", "()V");
}

int MarlAdSDK::hasOffer()
{
    return CallInt("HasOffer", "()I");
}

void MarlAdSDK::showOffer()
{
    CallVoid("ShowOffer", "()V");
}

int MarlAdSDK::hasIcon()
{
    return CallInt("hasIcon", "()I");
}

int MarlAdSDK::hasNative(int nSlot)
{
    return CallInt("hasNative", "(I)I", {nSlot});
}

int MarlAdSDK::hasGif()
{
    return CallInt("hasGif", "()I");
}

int MarlAdSDK::hasMore()
{
    return CallInt("hasMore", "()I");
}

void MarlAdSDK::setHomeShowInterstitial(int n)
{
    CallVoid("SetHomeShowInterstitial", "(I)V", {n});
}

void MarlAdSDK::runGameStart(int nId)
{
    CallVoid("RunGameStart", "(I)V", {nId});
}

int MarlAdSDK::setUmeng(int nId, int nOutcome)
{
    return CallInt("SetUmengWin", "(II)I", {nId, nOutcome});
}

void MarlAdSDK::setLevel()
{
    DataManager& data = DataManager::GetInstance();
    // Sends a running total, not the level being played: 5 arcade plays and 12 solved levels give
    // 17.
    CallVoid("SetLevel", "(I)V", {CheckedSettings::Add(data.GetPlayArcadeCount(), data.GetUnlockLevelsTotal())});
}

void MarlAdSDK::on_ShowPauseDlgAd0()
{
    // The dialog calls carry no arguments, so the method name alone tells the Java side which
    // dialog and which moment is meant.
    CallVoid("on_ShowPauseDlgAd0", "()V");
}

void MarlAdSDK::on_ShowPauseDlgAd1()
{
    CallVoid("on_ShowPauseDlgAd1", "()V");
}

void MarlAdSDK::on_ShowWinDlgAd0()
{
    CallVoid("on_ShowWinDlgAd0", "()V");
}

void MarlAdSDK::on_ShowWinDlgAd1()
{
    CallVoid("on_ShowWinDlgAd1", "()V");
}

void MarlAdSDK::on_ShowFailDlgAd0()
{
    CallVoid("on_ShowFailDlgAd0", "()V");
}

void MarlAdSDK::on_ShowFailDlgAd1()
{
    CallVoid("on_ShowFailDlgAd1", "()V");
}

// The test-only native side of the real-JVM bridge test: the Java test drives every MarlAdSDK method through the
// natives of com.quillo.pentavo.jnitest.Harness registered here. This library is linked against libpentavo.so,
// so the bridge, the settings store, the director and the data model it touches are the shared library's own:
// exactly the ones JNI_OnLoad set up and the exported entry points act on.
//
// The JVM must load libpentavo.so first (its JNI_OnLoad installs the JNI backend), then this library.

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/platform/JavaBridge.h"
#include "engine/store/FileUtils.h"
#include "engine/store/SettingsStore.h"
#include "game/model/DataManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/ui/VideoAdState.h"

#include "HarnessSupport.h"

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Registers C++ functions as natives of a Java test class, so Java code can call the game's bridge
// and inspect what happened. JNI_OnLoad binds the table when the library loads. The test then
// calls setUp to choose a data directory and screen size, calls the thin wrappers around
// MarlAdSDK, and reads the results back through lastCall, isSceneWaiting and rewardSummary. The
// natives share g_waiting, which stands for a scene and tallies the rewards delivered to it.
// tearDown comes last, because it removes the bridge's backend and setUp does not install one
// again.
constexpr const char* kHarnessClass = "com/quillo/pentavo/jnitest/Harness";

// The stand-in for a puzzle scene waiting for a video result.
struct WaitingScene
{
    // Owned here while VideoAdState holds a bare pointer to it, so that pointer must be cleared
    // before this node is destroyed.
    std::unique_ptr<Node> pNode;
    // Counts every callback since the last tearDown; ending a wait or starting a new one does not
    // reset it.
    int nRewards = 0;
    int nLastAmount = 0;
    bool bLastShown = false;
};
WaitingScene g_waiting;

// --- Set-up ------------------------------------------------------------------------------------------------------

void SetUp(JNIEnv* pEnv, jclass, jstring pDataDir, jfloat fWidth, jfloat fHeight)
{
    const std::string strDir = ToString(pEnv, pDataDir);
    // The file layer and the settings store share one directory, so a test that passes a fresh
    // directory keeps its files apart from other runs.
    FileUtils::GetInstance().SetWritablePath(strDir);
    SettingsStore::SetDataDir(strDir);
    // The frame in design units: the visible size is then exactly the frame.
    Director& director = Director::GetInstance();
    director.SetFrameSize(fWidth, fHeight);
    director.SetDesignResolutionSize(fWidth, fHeight, eResolutionPolicyFixedWidth);
}

void TearDown(JNIEnv*, jclass)
{
    // Unhooks the callback and the node pointer first: the next line destroys the node, and
    // VideoAdState would otherwise keep a dangling pointer.
    VideoAdState::GetInstance().UnSetCBData();
    // Assigning an empty value frees the node and sets the tallies back to zero.
    g_waiting = WaitingScene{};
    // The JNI backend goes while the JVM is alive and this thread attached, not at process exit.
    JavaBridge::GetInstance().SetBackend(nullptr);
    SettingsStore::GetInstance().Close();
}

// Replaces the level catalogue with nPacks entries of 200 each: 3 gives {200, 200, 200}. A
// negative count is treated as 0, since casting it straight to size_t would ask for an enormous
// vector.
void SetPackCount(JNIEnv*, jclass, jint nPacks)
{
    DataManager::GetInstance().m_vecLevelCt.assign(static_cast<size_t>(nPacks < 0 ? 0 : nPacks), 200);
}

void SetInt(JNIEnv* pEnv, jclass, jstring pKey, jint nValue)
{
    // A null key from Java reaches the store as an empty string, because ToString maps null to
    // that.
    SettingsStore::GetInstance().SetIntegerForKey(ToString(pEnv, pKey), nValue);
}

jint GetInt(JNIEnv* pEnv, jclass, jstring pKey, jint nDefault)
{
    return SettingsStore::GetInstance().GetIntegerForKey(ToString(pEnv, pKey), nDefault);
}

jstring BackendName(JNIEnv* pEnv, jclass)
{
    return pEnv->NewStringUTF(JavaBridge::GetInstance().GetBackendName().c_str());
}

// The bridge's record of the last call: "method signature found result".
jstring LastCall(JNIEnv* pEnv, jclass)
{
    const std::vector<JavaCall> vecCalls = JavaBridge::GetInstance().GetCallLog();
    // Calling back() on an empty vector is undefined, so an empty log is reported as an empty
    // string.
    if (vecCalls.empty()) return pEnv->NewStringUTF("");
    const JavaCall& call = vecCalls.back();
    const std::string str = call.m_strMethod + " " + call.m_strSignature + " " + (call.m_bFound ? "found" : "missing") +
                            " " + std::to_string(call.m_nResult);
    return pEnv->NewStringUTF(str.c_str());
}

// True begins a wait and false ends it. Ending it leaves the node and the tallies in g_waiting, so
// rewardSummary can still be read afterwards.
void SetWaitingScene(JNIEnv*, jclass, jboolean bWaiting)
{
    VideoAdState& state = VideoAdState::GetInstance();
    if (!bWaiting)
    {
        state.UnSetCBData();
        return;
    }
    // The node is made on first use and reused by later waits until tearDown.
    if (!g_waiting.pNode) g_waiting.pNode = Node::Create();
    // The lambda captures nothing and writes to the global g_waiting, so its results outlive the
    // wait itself.
    state.SetCBData(g_waiting.pNode.get(),
                    [](int nAmount, bool bShown)
                    {
                        ++g_waiting.nRewards;
                        g_waiting.nLastAmount = nAmount;
                        g_waiting.bLastShown = bShown;
                        // What the puzzle scene does once the reward is on screen.
                        VideoAdState::GetInstance().UnSetCBData();
                    });
}

// The wait node doubles as the flag: it is non-null from SetCBData until UnSetCBData, so this
// turns false once a reward callback has run.
jboolean IsSceneWaiting(JNIEnv*, jclass)
{
    return VideoAdState::GetInstance().m_pWaitNode != nullptr ? JNI_TRUE : JNI_FALSE;
}

// rewards * 100 + last amount * 10 + last shown: one number the Java side can compare.
jint RewardSummary(JNIEnv*, jclass)
{
    // Two rewards, the last of amount 1 and shown, give 2 * 100 + 1 * 10 + 1 = 211. The digits
    // stay separable only while the amount is 0 to 9; an amount of 10 would carry into the
    // rewards.
    return g_waiting.nRewards * 100 + g_waiting.nLastAmount * 10 + (g_waiting.bLastShown ? 1 : 0);
}

// --- One native per bridge method --------------------------------------------------------------------------------

void OnShowFullScreen(JNIEnv*, jclass)
{
    MarlAdSDK::on_ShowFullScreen();
}
void ShowBanner(JNIEnv*, jclass)
{
    MarlAdSDK::showBanner();
}
void HideBanner(JNIEnv*, jclass)
{
    MarlAdSDK::hideBanner();
}
void OnExit(JNIEnv*, jclass)
{
    MarlAdSDK::on_Exit();
}
void OnRate(JNIEnv*, jclass)
{
    MarlAdSDK::on_Rate();
}
void OnRank(JNIEnv*, jclass)
{
    MarlAdSDK::on_Rank();
}
void SetRankValue(JNIEnv*, jclass, jint nValue, jint nBoard)
{
    MarlAdSDK::setRankValue(nValue, nBoard);
}
void OnShowIcon(JNIEnv*, jclass, jfloat fX, jfloat fY, jfloat fW, jfloat fH)
{
    MarlAdSDK::on_ShowIcon(fX, fY, fW, fH);
}
void OnHideIcon(JNIEnv*, jclass)
{
    MarlAdSDK::on_HideIcon();
}
void OnShowNativeAd3(JNIEnv*, jclass, jfloat fA, jfloat fB, jfloat fC)
{
    // Three arguments select the overload without a slot. C++ needs two wrapper names here, but
    // both register under one Java name and differ by signature.
    MarlAdSDK::on_ShowNativeAd(fA, fB, fC);
}
void OnShowNativeAd4(JNIEnv*, jclass, jfloat fA, jfloat fB, jfloat fC, jint nSlot)
{
    MarlAdSDK::on_ShowNativeAd(fA, fB, fC, nSlot);
}
void OnHideNativeAd(JNIEnv*, jclass)
{
    // The unusual capitals also appear in the registered name, which must match the Java
    // declaration exactly.
    MarlAdSDK::on_HideNAtiveAd();
}
jint HasVideo(JNIEnv*, jclass)
{
    // The bridge's integer is passed on unchanged, so Java can compare it with the value its own
    // side returned.
    return MarlAdSDK::hasVideo();
}
void PlayVideo(JNIEnv*, jclass)
{
    MarlAdSDK::playVideo();
}
void PlayGifAd(JNIEnv*, jclass)
{
    MarlAdSDK::playGifAd();
}
void PlayMoreAd(JNIEnv*, jclass)
{
    MarlAdSDK::playMoreAd();
}
jint HasOffer(JNIEnv*, jclass)
{
    return MarlAdSDK::hasOffer();
}
void ShowOffer(JNIEnv*, jclass)
{
    MarlAdSDK::showOffer();
}
void RunGameStart(JNIEnv*, jclass, jint nId)
{
    MarlAdSDK::runGameStart(nId);
}
jint SetUmeng(JNIEnv*, jclass, jint nId, jint nOutcome)
{
    return MarlAdSDK::setUmeng(nId, nOutcome);
}
void SetLevel(JNIEnv*, jclass)
{
    MarlAdSDK::setLevel();
}
void OnShowPauseDlgAd0(JNIEnv*, jclass)
{
    MarlAdSDK::on_ShowPauseDlgAd0();
}
void OnShowPauseDlgAd1(JNIEnv*, jclass)
{
    MarlAdSDK::on_ShowPauseDlgAd1();
}
void OnShowWinDlgAd0(JNIEnv*, jclass)
{
    MarlAdSDK::on_ShowWinDlgAd0();
}
void OnShowWinDlgAd1(JNIEnv*, jclass)
{
    MarlAdSDK::on_ShowWinDlgAd1();
}
void OnShowFailDlgAd0(JNIEnv*, jclass)
{
    MarlAdSDK::on_ShowFailDlgAd0();
}
void OnShowFailDlgAd1(JNIEnv*, jclass)
{
    MarlAdSDK::on_ShowFailDlgAd1();
}
jint HasIcon(JNIEnv*, jclass)
{
    return MarlAdSDK::hasIcon();
}
jint HasNative(JNIEnv*, jclass, jint nSlot)
{
    return MarlAdSDK::hasNative(nSlot);
}
jint HasGif(JNIEnv*, jclass)
{
    return MarlAdSDK::hasGif();
}
jint HasMore(JNIEnv*, jclass)
{
    return MarlAdSDK::hasMore();
}
void SetHomeShowInterstitial(JNIEnv*, jclass, jint n)
{
    MarlAdSDK::setHomeShowInterstitial(n);
}
} // namespace

// Declared outside the unnamed namespace because its definition is in another source file and
// needs external linkage.
bool RegisterSeamHarness(JNIEnv* pEnv); // SeamHarness.cpp

// Runs when Java loads this library. Returning JNI_ERR makes the load itself fail, so a mismatch
// shows up before any test calls a native.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* pVm, void*)
{
    void* pEnvPtr = nullptr;
    // GetEnv succeeds only on a thread attached to the JVM, which the loading thread is.
    if (pVm->GetEnv(&pEnvPtr, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    JNIEnv* pEnv = static_cast<JNIEnv*>(pEnvPtr);
    // During JNI_OnLoad, FindClass uses the class loader that is loading this library, so the
    // test's own class can be found.
    jclass pClass = pEnv->FindClass(kHarnessClass);
    if (pClass == nullptr) return JNI_ERR;
    // Native() erases the function's type, so the compiler cannot check a signature against its
    // function. Each string must be kept in step by hand: (FFFI)V means three floats and an int,
    // returning void.
    const JNINativeMethod aMethods[] = {
        Native("setUp", "(Ljava/lang/String;FF)V", SetUp),
        Native("tearDown", "()V", TearDown),
        Native("setPackCount", "(I)V", SetPackCount),
        Native("setInt", "(Ljava/lang/String;I)V", SetInt),
        Native("getInt", "(Ljava/lang/String;I)I", GetInt),
        Native("backendName", "()Ljava/lang/String;", BackendName),
        Native("lastCall", "()Ljava/lang/String;", LastCall),
        Native("setWaitingScene", "(Z)V", SetWaitingScene),
        Native("isSceneWaiting", "()Z", IsSceneWaiting),
        Native("rewardSummary", "()I", RewardSummary),
        Native("on_ShowFullScreen", "()V", OnShowFullScreen),
        Native("showBanner", "()V", ShowBanner),
        Native("hideBanner", "()V", HideBanner),
        Native("on_Exit", "()V", OnExit),
        Native("on_Rate", "()V", OnRate),
        Native("on_Rank", "()V", OnRank),
        Native("setRankValue", "(II)V", SetRankValue),
        Native("on_ShowIcon", "(FFFF)V", OnShowIcon),
        Native("on_HideIcon", "()V", OnHideIcon),
        Native("on_ShowNativeAd", "(FFF)V", OnShowNativeAd3),
        Native("on_ShowNativeAd", "(FFFI)V", OnShowNativeAd4),
        Native("on_HideNAtiveAd", "()V", OnHideNativeAd),
        Native("hasVideo", "()I", HasVideo),
        Native("playVideo", "()V", PlayVideo),
        Native("playGifAd", "()V", PlayGifAd),
        Native("playMoreAd", "()V", PlayMoreAd),
        Native("hasOffer", "()I", HasOffer),
        Native("showOffer", "()V", ShowOffer),
        Native("runGameStart", "(I)V", RunGameStart),
        Native("setUmeng", "(II)I", SetUmeng),
        Native("setLevel", "()V", SetLevel),
        Native("on_ShowPauseDlgAd0", "()V", OnShowPauseDlgAd0),
        Native("on_ShowPauseDlgAd1", "()V", OnShowPauseDlgAd1),
        Native("on_ShowWinDlgAd0", "()V", OnShowWinDlgAd0),
        Native("on_ShowWinDlgAd1", "()V", OnShowWinDlgAd1),
        Native("on_ShowFailDlgAd0", "()V", OnShowFailDlgAd0),
        Native("on_ShowFailDlgAd1", "()V", OnShowFailDlgAd1),
        Native("hasIcon", "()I", HasIcon),
        Native("hasNative", "(I)I", HasNative),
        Native("hasGif", "()I", HasGif),
        Native("hasMore", "()I", HasMore),
        Native("setHomeShowInterstitial", "(I)V", SetHomeShowInterstitial),
    };
    const jint nCount = static_cast<jint>(sizeof aMethods / sizeof aMethods[0]);
    // Fails if an entry has no native method of that name and signature in the Java class, so both
    // sides must change together.
    if (pEnv->RegisterNatives(pClass, aMethods, nCount) != JNI_OK) return JNI_ERR;
    pEnv->DeleteLocalRef(pClass);
    // A library has a single JNI_OnLoad, so the second harness is registered from here, and its
    // failure fails the whole load.
    if (!RegisterSeamHarness(pEnv)) return JNI_ERR;
    return JNI_VERSION_1_6;
}

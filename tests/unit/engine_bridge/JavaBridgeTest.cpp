/*
 * Checks the bridge that turns a class, method and signature into a static call on an exchangeable
 * backend. A test installs a backend, makes calls through the JavaBridge singleton, then compares
 * results with two records: log lines caught by the fixture's sink and the bridge's own call log.
 * The log level tells the failures apart, debug for a method that was not found and warn for a
 * call that does not fit its signature. Backend, call log and sink outlive a single test, so the
 * fixture resets them around each one.
 */
#include "engine/platform/JavaBridge.h"
#include "engine/core/Log.h"
#include "engine/platform/JniBackend.h"
#include "engine/platform/NativeBackend.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Slash-separated, the form in which JNI names classes.
const std::string kClass = "com/quillo/pentavo/free/MarlMarlAdSDK";

class JavaBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JavaBridge::GetInstance().SetBackend(nullptr);
        JavaBridge::GetInstance().ClearCallLog();
        // The sink holds a pointer to this fixture, so it has to be removed before the fixture is
        // destroyed.
        Log::SetSink(
            [this](eLogLevel eLevel, const std::string& strTag, const std::string& str) {
                m_vecLog.push_back({eLevel, strTag + ": " + str});
            });
    }
    void TearDown() override
    {
        // Goes first, so that nothing logged during the remaining resets is written into m_vecLog.
        Log::SetSink(nullptr);
        JavaBridge::GetInstance().SetBackend(nullptr);
        JavaBridge::GetInstance().ClearCallLog();
    }

    // Installs a native backend and keeps a pointer to it for registering more functions.
    NativeBackend& InstallNative()
    {
        auto pBackend = std::make_unique<NativeBackend>();
        // Taken before the move: ownership passes to the bridge but the object stays at the same
        // address. The reference is good only while the bridge keeps this backend, so do not use
        // it after another SetBackend.
        NativeBackend& backend = *pBackend;
        JavaBridge::GetInstance().SetBackend(std::move(pBackend));
        return backend;
    }

    // The level is kept apart from the text so that tests can tell a skipped call from a refused
    // one.
    struct LogLine
    {
        eLogLevel eLevel;
        std::string str;
    };
    std::vector<LogLine> m_vecLog;
};
} // namespace

TEST_F(JavaBridgeTest, NativeCallsReceiveTheirArgumentsInOrderWithTheirTypes)
{
    NativeBackend& backend = InstallNative();
    std::vector<JavaArg> vecSeen;
    // Copies the arguments out, because they are checked after the call has returned.
    backend.RegisterVoid(kClass, "on_ShowIcon", "(FFFF)V", [&](const std::vector<JavaArg>& v) { vecSeen = v; });
    // The comparison converts to int, so 3 answers 1 and 2 answers 0.
    backend.Register(kClass, "hasNative", "(I)I", [](const std::vector<JavaArg>& v) { return v[0].m_nValue == 3; });
    // The weights make the order visible: 205 and 1 give 2051, swapped they would give 215.
    backend.Register(kClass, "SetUmengWin", "(II)I",
                     [](const std::vector<JavaArg>& v) { return v[0].m_nValue * 10 + v[1].m_nValue; });

    JavaBridge& bridge = JavaBridge::GetInstance();
    bridge.CallStaticVoid(kClass, "on_ShowIcon", "(FFFF)V", {0.5f, 0.25f, 0.1f, 0.05f});
    ASSERT_EQ(vecSeen.size(), 4u);
    // Exact comparison is fine here: the same float literals are passed in, so even 0.1f, which is
    // rounded, must come back identical.
    const float afExpected[] = {0.5f, 0.25f, 0.1f, 0.05f};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(vecSeen[i].IsInt());
        EXPECT_EQ(vecSeen[i].m_fValue, afExpected[i]);
    }
    EXPECT_EQ(bridge.CallStaticInt(kClass, "hasNative", "(I)I", {3}), 1);
    EXPECT_EQ(bridge.CallStaticInt(kClass, "hasNative", "(I)I", {2}), 0);
    EXPECT_EQ(bridge.CallStaticInt(kClass, "SetUmengWin", "(II)I", {205, 1}), 2051);
    // A void call of an int method is fine; the result is dropped.
    bridge.CallStaticVoid(kClass, "SetUmengWin", "(II)I", {1, 0});
    EXPECT_EQ(bridge.GetBackendName(), "native");
}

TEST_F(JavaBridgeTest, MissingMethodsAreSkippedAndQueriesAnswerZero)
{
    NativeBackend& backend = InstallNative();
    int nCalls = 0;
    // The comma operator counts the call first and then answers 1, whatever the count is.
    backend.Register(kClass, "hasVideo", "()I", [&](const std::vector<JavaArg>&) { return ++nCalls, 1; });
    JavaBridge& bridge = JavaBridge::GetInstance();

    struct
    {
        std::string strClass, strMethod, strSignature;
    } cases[] = {
        {kClass, "hasIcon", "()I"},                           // no such method
        {"com/quillo/pentavo/free/Other", "hasVideo", "()I"}, // same name on another class
        {kClass, "hasvideo", "()I"},                          // names are case-sensitive
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so the two lines expected below come from this case's int call
        // and void call alone.
        m_vecLog.clear();
        EXPECT_EQ(bridge.CallStaticInt(c.strClass, c.strMethod, c.strSignature), 0) << c.strMethod;
        bridge.CallStaticVoid(c.strClass, c.strMethod, c.strSignature);
        ASSERT_EQ(m_vecLog.size(), 2u) << c.strMethod; // one debug line per skipped call
        EXPECT_EQ(m_vecLog[0].eLevel, eLogLevel::eLogLevelDebug);
        EXPECT_NE(m_vecLog[0].str.find(c.strMethod), std::string::npos) << m_vecLog[0].str;
    }
    // None of the near misses above may have reached the registered hasVideo.
    EXPECT_EQ(nCalls, 0);
    EXPECT_EQ(bridge.CallStaticInt(kClass, "hasVideo", "()I"), 1);
    EXPECT_EQ(nCalls, 1);

    // The bridge owns the backend by now, yet a change made through the reference takes effect on
    // the next call.
    backend.Unregister(kClass, "hasVideo", "()I");
    EXPECT_EQ(bridge.CallStaticInt(kClass, "hasVideo", "()I"), 0);
    EXPECT_EQ(nCalls, 1);
}

// Without a backend (a phone without the Java part, --services none) every lookup fails quietly.
TEST_F(JavaBridgeTest, NoBackendAnswersZeroEverywhere)
{
    JavaBridge& bridge = JavaBridge::GetInstance();
    EXPECT_EQ(bridge.GetBackendName(), "none");
    EXPECT_EQ(bridge.CallStaticInt(kClass, "hasVideo", "()I"), 0);
    bridge.CallStaticVoid(kClass, "on_Exit", "()V");
    for (const LogLine& line : m_vecLog)
        EXPECT_EQ(line.eLevel, eLogLevel::eLogLevelDebug) << line.str;
    // The loop above would also pass on an empty log, so the count is checked too.
    EXPECT_EQ(m_vecLog.size(), 2u);
}

// JNI without a usable VM behaves like a missing method, it does not crash.
TEST_F(JavaBridgeTest, JniBackendWithoutAVmFindsNothing)
{
    JavaBridge::GetInstance().SetBackend(std::make_unique<JniBackend>(nullptr));
    EXPECT_EQ(JavaBridge::GetInstance().GetBackendName(), "jni");
    EXPECT_EQ(JavaBridge::GetInstance().CallStaticInt(kClass, "hasVideo", "()I"), 0);
    JavaBridge::GetInstance().CallStaticVoid(kClass, "SetLevel", "(I)V", {12});
    // Calls whose lookup fails are still recorded, with m_bFound false.
    const std::vector<JavaCall> vecCalls = JavaBridge::GetInstance().GetCallLog();
    ASSERT_EQ(vecCalls.size(), 2u);
    EXPECT_FALSE(vecCalls[0].m_bFound);
    EXPECT_FALSE(vecCalls[1].m_bFound);
}

// Arguments that do not match the signature would be undefined behaviour through JNI: refused before lookup.
TEST_F(JavaBridgeTest, CallsThatDoNotFitTheirSignatureAreRefused)
{
    NativeBackend& backend = InstallNative();
    int nCalls = 0;
    // Answers 5 rather than 0, so a call that slipped through would show in an int result as well
    // as in nCalls.
    auto count = [&](const std::vector<JavaArg>&) { return ++nCalls, 5; };
    // The malformed signatures are registered too. A lookup could therefore succeed, and the
    // refusal has to come from the signature check.
    for (const char* szSig :
         {"(I)V", "(FF)V", "()V", "(I)I", "(J)V", "(Ljava/lang/String;)V", "()Z", "(I", "I)V", "()VV", "", "()"})
        backend.Register(kClass, "m", szSig, count);
    JavaBridge& bridge = JavaBridge::GetInstance();

    struct
    {
        const char* szSig;
        std::vector<JavaArg> vecArgs;
        bool bWantInt;
    } cases[] = {
        {"(I)V", {0.5f}, false},  // float for an int
        {"(FF)V", {1.0f}, false}, // too few
        {"()V", {1}, false},      // too many
        {"(I)V", {1}, true},      // int asked of a void method
        {"(J)V", {1}, false},     // long: not supported
        {"(Ljava/lang/String;)V", {}, false},
        {"()Z", {}, true},
        {"(I", {1}, false},
        {"I)V", {1}, false},
        {"()VV", {}, false},
        {"", {}, false},
        {"()", {}, false},
    };
    for (const auto& c : cases)
    {
        m_vecLog.clear();
        // For a void call the comma expression supplies the 0, so there only the log line and
        // nCalls prove the refusal.
        const int n = c.bWantInt ? bridge.CallStaticInt(kClass, "m", c.szSig, c.vecArgs)
                                 : (bridge.CallStaticVoid(kClass, "m", c.szSig, c.vecArgs), 0);
        EXPECT_EQ(n, 0) << c.szSig;
        ASSERT_EQ(m_vecLog.size(), 1u) << c.szSig;
        EXPECT_EQ(m_vecLog[0].eLevel, eLogLevel::eLogLevelWarn) << c.szSig;
    }
    EXPECT_EQ(nCalls, 0);
    // The fitting forms of the same entries do go through.
    bridge.CallStaticVoid(kClass, "m", "(I)V", {1});
    bridge.CallStaticVoid(kClass, "m", "(FF)V", {1.0f, 2.0f});
    EXPECT_EQ(bridge.CallStaticInt(kClass, "m", "(I)I", {7}), 5);
    EXPECT_EQ(nCalls, 3);
}

// Five calls are made here but six entries are expected, since play_Video makes a call of its own.
TEST_F(JavaBridgeTest, CallLogRecordsEveryCallInOrder)
{
    NativeBackend& backend = InstallNative();
    backend.RegisterVoid(kClass, "RunGameStart", "(I)V", [](const std::vector<JavaArg>&) {});
    backend.Register(kClass, "hasVideo", "()I", [](const std::vector<JavaArg>&) { return 1; });
    // A function that calls the bridge itself: its call is logged after the call that led to it.
    backend.RegisterVoid(kClass, "play_Video", "()V",
                         [](const std::vector<JavaArg>&)
                         { JavaBridge::GetInstance().CallStaticVoid(kClass, "SetLevel", "(I)V", {4}); });
    JavaBridge& bridge = JavaBridge::GetInstance();
    bridge.CallStaticVoid(kClass, "RunGameStart", "(I)V", {205});
    bridge.CallStaticInt(kClass, "hasVideo", "()I");
    bridge.CallStaticInt(kClass, "hasIcon", "()I");
    bridge.CallStaticVoid(kClass, "play_Video", "()V");
    bridge.CallStaticVoid(kClass, "on_ShowNativeAd", "(FFFI)V", {0.9f, 0.5f, 0.0f, 3});

    const std::vector<JavaCall> vecCalls = bridge.GetCallLog();
    // SetLevel has no registered function, so the nested call is logged as not found. It stands
    // after play_Video although it finishes earlier, so an entry's place is fixed before its
    // function runs, while a result such as hasVideo's 1 is known only afterwards.
    struct
    {
        const char* szMethod;
        std::vector<JavaArg> vecArgs;
        bool bFound;
        int nResult;
    } expected[] = {
        {"RunGameStart", {205}, true, 0}, {"hasVideo", {}, true, 1},
        {"hasIcon", {}, false, 0},        {"play_Video", {}, true, 0},
        {"SetLevel", {4}, false, 0},      {"on_ShowNativeAd", {0.9f, 0.5f, 0.0f, 3}, false, 0},
    };
    // Must stop the test on a mismatch, because the loop indexes expected by the size of vecCalls.
    ASSERT_EQ(vecCalls.size(), std::size(expected));
    for (size_t i = 0; i < vecCalls.size(); ++i)
    {
        EXPECT_EQ(vecCalls[i].m_strClass, kClass);
        EXPECT_EQ(vecCalls[i].m_strMethod, expected[i].szMethod) << i;
        EXPECT_EQ(vecCalls[i].m_vecArgs, expected[i].vecArgs) << i;
        EXPECT_EQ(vecCalls[i].m_bFound, expected[i].bFound) << i;
        EXPECT_EQ(vecCalls[i].m_nResult, expected[i].nResult) << i;
    }
    EXPECT_EQ(vecCalls[5].m_strSignature, "(FFFI)V");
    EXPECT_EQ(vecCalls[5].m_vecArgs[3].ToString(), "3");
    // 0.9f is stored as about 0.89999998, but the text is the short form.
    EXPECT_EQ(vecCalls[5].m_vecArgs[0].ToString(), "0.9");

    bridge.ClearCallLog();
    EXPECT_TRUE(bridge.GetCallLog().empty());
}

TEST_F(JavaBridgeTest, CallLogKeepsOnlyTheNewestCalls)
{
    NativeBackend& backend = InstallNative();
    // Echoes its argument, so each log entry carries the number of the call that made it.
    backend.Register(kClass, "hasNative", "(I)I", [](const std::vector<JavaArg>& vecArgs) { return vecArgs[0].m_nValue; });
    JavaBridge& bridge = JavaBridge::GetInstance();
    // Overruns the limit more than once and ends off a multiple of it. With a limit of L, calls 0
    // to 2L + 6 are made and L + 7 to 2L + 6 remain, so nFirst is L + 7.
    const int nCalls = static_cast<int>(JavaBridge::kCallLogLimit) * 2 + 7;
    for (int i = 0; i < nCalls; ++i)
        EXPECT_EQ(bridge.CallStaticInt(kClass, "hasNative", "(I)I", {i}), i);
    const std::vector<JavaCall> vecCalls = bridge.GetCallLog();
    ASSERT_EQ(vecCalls.size(), JavaBridge::kCallLogLimit);
    const int nFirst = nCalls - static_cast<int>(JavaBridge::kCallLogLimit);
    // Samples entries at a stride instead of checking them all; the stride can miss the last one,
    // which is checked separately below.
    for (size_t i = 0; i < vecCalls.size(); i += 511)
    {
        EXPECT_EQ(vecCalls[i].m_vecArgs[0].m_nValue, nFirst + static_cast<int>(i));
        EXPECT_TRUE(vecCalls[i].m_bFound);
        EXPECT_EQ(vecCalls[i].m_nResult, nFirst + static_cast<int>(i));
    }
    EXPECT_EQ(vecCalls.back().m_nResult, nCalls - 1);

    // Cleared, the log counts from the start again.
    bridge.ClearCallLog();
    bridge.CallStaticInt(kClass, "hasNative", "(I)I", {5});
    ASSERT_EQ(bridge.GetCallLog().size(), 1u);
    EXPECT_EQ(bridge.GetCallLog()[0].m_nResult, 5);
}

TEST_F(JavaBridgeTest, SwappingTheBackendWhileAnotherThreadCallsIsSafe)
{
    auto makeBackend = []
    {
        auto p = std::make_unique<NativeBackend>();
        p->Register(kClass, "hasVideo", "()I", [](const std::vector<JavaArg>&) { return 1; });
        return p;
    };
    JavaBridge::GetInstance().SetBackend(makeBackend());
    // Needs no atomic: only the thread writes it, and it is read after the join.
    int nBad = 0;
    std::thread th(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                const int n = JavaBridge::GetInstance().CallStaticInt(kClass, "hasVideo", "()I");
                // 1 comes from a backend and 0 from having none. Which one a call gets depends on
                // timing, so both are accepted.
                if (n != 0 && n != 1) ++nBad;
            }
        });
    // Even i installs a new backend and odd i removes it, so the last pass, i = 199, leaves none.
    for (int i = 0; i < 200; ++i)
        JavaBridge::GetInstance().SetBackend(i % 2 ? nullptr : makeBackend());
    th.join();
    EXPECT_EQ(nBad, 0);
    // Calls are logged whether or not a backend was there, and swapping does not clear the log.
    // This holds only while kCallLogLimit is at least 2000.
    EXPECT_EQ(JavaBridge::GetInstance().GetCallLog().size(), 2000u);
}

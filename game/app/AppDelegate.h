#pragma once
// The game's application object: what the host asks for before the drawing context exists, the launch sequence
// once the context is there, and the trips to the background and back.
//
// Launch, in this order (each step relies on the ones before it):
//   1. the start-up adverts (full screen, then the banner);
//   2. the drawing view (the host has made it, with its context, before it reports the launch);
//   3. the frame interval of 1/60 s (the engine draws in 2D only and has no statistics overlay);
//   4. the design resolution and g_szScreen (InitView);
//   5. the search path "res";
//   6. the audio preload;
//   7. the level catalogue (the data model's first use);
//   8. the launch counter;
//   9. the loading scene as the first scene.
// Along step 7 the data model learns how to build an arcade scene.

#include "engine/platform/Application.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppDelegate : public Application
{
public:
    // The frame interval: 1/60 s as a float.
    static constexpr float kFrameInterval = 0.016666668f;

    AppDelegate();
    ~AppDelegate() override;

    // RGBA 8-8-8-8, depth 24, stencil 8.
    void InitGLContextAttrs() override;
    // Once per process: a second call does nothing and reports success.
    bool ApplicationDidFinishLaunching() override;
    // Stops the frame loop, then pauses every sound and music channel.
    void ApplicationDidEnterBackground() override;
    // Restarts the frame loop, then resumes what was paused.
    void ApplicationWillEnterForeground() override;
    // The screen changed size (a resized window, a turned device): InitView again, so that every scene built
    // from now on is laid out for the new g_szScreen. The running scene keeps its layout.
    void ApplicationScreenSizeChanged() override;

    // The names of the launch steps as they ran (tests and the dump read it).
    const std::vector<std::string>& GetLaunchSteps() const { return m_vecLaunchSteps; }
    // How long each of them took, in milliseconds of wall time (the start-up benchmark's breakdown).
    const std::vector<double>& GetLaunchStepMs() const { return m_vecLaunchStepMs; }

    // Tests: let the next ApplicationDidFinishLaunching in this process run again.
    static void ResetLaunchedForTests();

private:
    void Step(const char* szName, const std::function<void()>& fnStep);

    std::vector<std::string> m_vecLaunchSteps;
    std::vector<double> m_vecLaunchStepMs;
};

// A new game application, for hosts that make their own (the desktop host, tests).
std::unique_ptr<Application> CreateGameApplication();

#include <jni.h>

// The application-creation hook of the Java side, declared by com.quillo.pentavo.free.MarlMainActivity as
// `static native void nativeCreateApplication()`: one debug line under the tag "main", then a new application
// object in the one static owning pointer (replacing, and so deleting, any earlier one), on an embedding seam
// that the renderer's natives (RendererEntry.h) drive from there. Both JNI arguments are ignored (a native caller
// may pass null).
extern "C" JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlMainActivity_nativeCreateApplication(JNIEnv* pEnv,
                                                                                                     jclass pClass);
// The object the hook made (null before the first call, and after the release), and the seam it sits on.
Application* GetCreatedApplication();
class Embedding;
Embedding* GetCreatedEmbedding();
// Deletes it (the activity is going away for good); the audio engine shuts down with it.
void ReleaseCreatedApplication();

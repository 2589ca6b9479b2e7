#pragma once
// The calling thread's JNIEnv for a JavaVM handed to us: a thread the JVM does not know yet (the texture
// loader, the audio decoder) is attached on its first call and detached again when it ends, since a JVM refuses
// to shut down, and leaks the thread's Java peer, while native threads stay attached.

#include <jni.h>

// nullptr without a usable VM (logged, unless bLog is false: the log sink itself asks from under the logger).
JNIEnv* JniEnvForThread(JavaVM* pVm, bool bLog = true);
// True, and the exception cleared, when a Java exception is pending.
bool JniClearException(JNIEnv* pEnv);

/*
 * Holds the one process-wide set of options, built with defaults on first use.
 */
#include "engine/platform/LaunchOptions.h"

LaunchOptions& LaunchOptions::GetInstance()
{
    static LaunchOptions s_options;
    return s_options;
}

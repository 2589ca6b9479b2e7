#pragma once
// The one function the game library provides to the desktop host: its application object. The game library
// announces that it defines it with `target_compile_definitions(pentavo_game INTERFACE PENTAVO_GAME_ENTRY)`;
// until then (and with --showcase) the host runs the engine showcase.

#include "engine/platform/Application.h"

#include <memory>

std::unique_ptr<Application> CreateGameApplication();

#pragma once
// Everything the game adds to a host's script language and state dump: its dump fields (model, shell, puzzle
// scenes) and its commands (drop, place, solve, startup_bench). A host that runs the game's scripts calls it before
// the script is parsed (idempotent).

void RegisterGameHooks();

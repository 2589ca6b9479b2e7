#pragma once
// The monkey's script commands: random input that stays replayable. A session script (tests/monkey/monkey.py
// writes one per seed) names what to touch by position in the running game, not by coordinates, so the same line
// does the same thing on any run of the same script, and dropping lines (to shrink a failing script) leaves every
// other line meaningful:
//
//   tapvisible N U V      tap the N-th (modulo their number) visible, touch-enabled widget of the running scene and
//                         its dialogs, at the fraction U, V (0..1) of its rectangle; a frame passes when there is none
//   swipe X1 Y1 X2 Y2 S   drag from one point to another over S seconds, the points as fractions of the running scene's
//                         world (the screen, or after a resize the part the scene is shown in)
//   playmove K M          a move of the game in play, through the drag of `drop` and `place`: M = 0 the K-th
//                         (modulo) move that fits (arcade) or the K-th unplaced piece onto its solution (puzzle);
//                         M > 0 piece K onto the (M-1)-th playable cell, which may well be refused; otherwise a frame
//   recover GOAL          what a player does to get somewhere from wherever the game is: "menu" (the main menu, no
//                         dialog), "arcade" (an arcade game played to its result dialog), "puzzle" (a puzzle level
//                         played to its level-complete dialog); exit 3 naming where it got stuck when it does not
//                         get there in a bounded number of steps (a soft-lock)
//   watch                 from now on, after every frame: no dialog open twice, and no counter out of its range or
//                         gone backwards (hints, scores, unlock levels, launches, gift day, tutorial steps, the
//                         saved board); the first fault ends the script with exit 3 at the line that ran it
//   check                 the same checks, now

#include "hosts/common/AutomationHooks.h"

#include <string>

// The faults the watch would report now ("" when none); remembers the counters that may only grow.
std::string CheckGameInvariants();

// Registers the commands (idempotent).
void RegisterMonkeyAutomation();

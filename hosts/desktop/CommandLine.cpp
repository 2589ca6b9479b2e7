/*
 * Turns the program's arguments into an options record, or into one error line, and supplies the
 * help and version texts. The parser walks the words once, left to right: each is split into a
 * name and an optional inline value, matched against a chain of known names, and its value is
 * checked before the walk goes on. The first bad word ends the walk with bOk false. Nothing here
 * prints or acts on an option, so the caller must look at bOk before it uses the options.
 */
#include "hosts/desktop/CommandLine.h"

#include "hosts/common/TextParse.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#ifndef PENTAVO_VERSION
// Used when the build defines no PENTAVO_VERSION. A definition has to be a string literal, because
// GetVersionText joins it to other text.
#define PENTAVO_VERSION "0.0.0"
#endif

// An option given twice keeps its last value: "--seed 1 --seed 2" leaves 2. --help and --version
// only set their flags, so a bad argument after them still makes the whole parse fail.
CommandLineResult ParseCommandLine(const std::vector<std::string>& vecArgs)
{
    CommandLineResult result;
    CommandLine& opt = result.options;
    // Returns a copy of the result, so that a branch can record the error and leave the parser in
    // one statement. The copy still holds the options read before the bad argument.
    auto fail = [&](const std::string& strWhy)
    {
        result.bOk = false;
        result.strError = strWhy;
        return result;
    };

    // Counts by index because an option may consume the word after it, which moves i forward
    // inside the body.
    for (size_t i = 0; i < vecArgs.size(); ++i)
    {
        std::string strName = vecArgs[i];
        std::optional<std::string> strInlineValue;
        if (strName.rfind("--", 0) == 0)
        {
            // Only the first '=' splits, so a value may contain more of them: "--script=a=b" gives
            // the name "--script" and the value "a=b".
            const size_t nEq = strName.find('=');
            if (nEq != std::string::npos)
            {
                // The value has to be taken before the name is cut, since nEq counts positions in
                // the uncut word.
                strInlineValue = strName.substr(nEq + 1);
                strName = strName.substr(0, nEq);
            }
        }
        // The value of an option that takes one: inline after '=' or the next argument.
        auto value = [&](std::string& strOut)
        {
            if (strInlineValue)
            {
                strOut = *strInlineValue;
                return true;
            }
            // The option was the last word. strValue then stays empty, so the messages that quote
            // it end in "got ''".
            if (i + 1 >= vecArgs.size()) return false;
            // Stepping i here keeps the loop from reading the value again as an option of its own.
            strOut = vecArgs[++i];
            return true;
        };
        // Even an empty inline value counts as one: "--headless=" is refused just as
        // "--headless=1" is.
        auto flag = [&]() { return !strInlineValue.has_value(); };

        std::string strValue;
        // Each switch appears twice in this chain: here for the bare word, and again below, where
        // the same name can only arrive with a value. A new switch needs both places, or
        // "--name=1" would be reported as an unknown argument.
        if (strName == "--headless" && flag())
            opt.bHeadless = true;
        else if (strName == "--relive-offer" && flag())
            opt.bReliveOffer = true;
        else if (strName == "--showcase" && flag())
            opt.bShowcase = true;
        else if (strName == "--help" && flag())
            opt.bHelp = true;
        else if (strName == "--version" && flag())
            opt.bVersion = true;
        else if (strName == "--show-redraws" && flag())
            opt.bShowRedraws = true;
        else if (strName == "--redraw-always" && flag())
            opt.bRedrawAlways = true;
        else if (strName == "--check-redraws" && flag())
            opt.bCheckRedraws = true;
        else if (strName == "--dump-times" && flag())
            opt.bDumpTimes = true;
        else if (strName == "--headless" || strName == "--relive-offer" || strName == "--help" ||
                 strName == "--version" || strName == "--showcase" || strName == "--show-redraws" ||
                 strName == "--redraw-always" || strName == "--check-redraws" || strName == "--dump-times")
            return fail(strName + " takes no value");
        else if (strName == "--assets" || strName == "--data-dir" || strName == "--script")
        {
            // An empty path, as in "--assets=", is refused because an empty string in these fields
            // means that the option was not given. The conditional below then picks the field that
            // receives the path.
            if (!value(strValue) || strValue.empty()) return fail(strName + " needs a path");
            (strName == "--assets"     ? opt.strAssetsDir
             : strName == "--data-dir" ? opt.strDataDir
                                       : opt.strScript) = strValue;
        }
        else if (strName == "--seed")
        {
            // Wider than the 32-bit seed, so the upper limit can be checked before the cast, which
            // then loses nothing.
            long long n = 0;
            if (!value(strValue) || !ParseInt(strValue, 0, 4294967295LL, n))
                return fail("--seed needs a whole number from 0 to 4294967295, got '" + strValue + "'");
            // Seed 0 is a real seed: the optional holds a value, which tells it apart from no
            // --seed at all.
            opt.nSeed = static_cast<uint32_t>(n);
        }
        else if (strName == "--today")
        {
            // Plain integers, because ParseDate writes through int references and the option
            // fields are optionals.
            int y = 0;
            int m = 0;
            int d = 0;
            if (!value(strValue) || !ParseDate(strValue, y, m, d))
                return fail("--today needs a date YYYY-MM-DD, got '" + strValue + "'");
            // The three fields are set together or not at all. The host tests only the year before
            // it reads all three.
            opt.nTodayYear = y;
            opt.nTodayMonth = m;
            opt.nTodayDay = d;
        }
        else if (strName == "--window")
        {
            // The sides go straight into the options, so after a failure the window size there
            // must not be relied on.
            if (!value(strValue) || !ParseSize(strValue, opt.nWindowWidth, opt.nWindowHeight))
                return fail("--window needs WIDTHxHEIGHT (1 to 16384 each), got '" + strValue + "'");
        }
        else if (strName == "--services")
        {
            if (!value(strValue) || (strValue != "desktop" && strValue != "none"))
                return fail("--services is 'desktop' or 'none', got '" + strValue + "'");
            // The check above leaves only two words, so one comparison decides: "none" gives true,
            // "desktop" gives false.
            opt.bServicesNone = strValue == "none";
        }
        else if (strName == "--bench-frames")
        {
            long long n = 0;
            // The range starts at 1 because 0 in the field means no benchmark. The upper limit
            // also keeps the cast to int exact.
            if (!value(strValue) || !ParseInt(strValue, 1, 10000000, n))
                return fail("--bench-frames needs a frame count from 1 to 10000000, got '" + strValue + "'");
            opt.nBenchFrames = static_cast<int>(n);
        }
        else if (strName == "--bench-redraw")
        {
            long long n = 0;
            // The seconds count for each side of the comparison, so 3600 makes the host run for
            // 7200.
            if (!value(strValue) || !ParseInt(strValue, 1, 3600, n))
                return fail("--bench-redraw needs seconds from 1 to 3600, got '" + strValue + "'");
            opt.nBenchRedrawSeconds = static_cast<int>(n);
        }
        else
            return fail("unknown argument '" + vecArgs[i] + "'");
    }
    // Reached only when every word was accepted. An empty argument list gets here too, with the
    // defaults untouched.
    result.bOk = true;
    return result;
}

std::string GetUsageText()
{
    // The text begins right after the opening parenthesis, so no blank line is printed first. Its
    // ranges and defaults, such as 540x960 and 0..4294967295, are written out by hand and must be
    // changed along with the parser and the header.
    return R"(Usage: pentavo [options]

  --headless            no window on screen (offscreen video, dummy audio); time moves in fixed 1/60 s frames,
                        only through script commands
  --assets DIR          asset root (default: <build>/res next to the binary, else <prefix>/share/pentavo/res)
  --data-dir DIR        where settings and service logs live (default: $XDG_DATA_HOME/pentavo,
                        i.e. ~/.local/share/pentavo)
  --seed N              seed the random generator (0..4294967295) instead of seeding from the system
  --today YYYY-MM-DD    the local date the game sees
  --window WxH          window size in screen points (default 540x960; the window is resizable)
  --services desktop|none
                        desktop (default): native stand-in for the phone's services; none: every service is absent
  --relive-offer        switch the arcade relive offer on
  --script FILE         run the script FILE (see below)
  --bench-frames N      when the script has ended (at its end or at quit; at once without a script), run N
                        more frames, print the main thread's CPU time per frame for update and for draw
                        submission and the draw calls per frame as min/median/max, then exit
  --show-redraws        tint the top-left corner of every drawn frame, a new colour each time (or set
                        PENTAVO_SHOW_REDRAWS=1): a still screen keeps its colour
  --redraw-always       draw and present every frame, even when nothing changed (or PENTAVO_REDRAW_ALWAYS=1);
                        by default a frame is drawn only when its picture can have changed
  --check-redraws       check every undrawn frame against the last drawn one (or PENTAVO_CHECK_REDRAWS=1); a
                        difference is logged and counted (the dump's /redraw/misses), and the run ends with
                        exit status 3
  --bench-redraw S      when the script has ended, run in real time for 2 x S seconds, switching redraw on change
                        on and off every second, and print the main thread's and the process's CPU time per second
                        and the frames drawn per second of each side
  --dump-times          the script's dumps carry the launch's wall-clock marks (/launch/...Ms); without it a
                        dump holds no wall-clock figure, so the same script and seed dump the same bytes
  --showcase            run the engine showcase instead of the game (the host's own tests use it)
  --help, --version

Controls: mouse or touch drag pieces (mouse = finger 0, a second touch = finger 1); Escape, Backspace or the
Android back key is the back key; minimising the window sends the game to the background.

Script: one command per line, blank lines and lines starting with '#' are ignored. Coordinates are world units
of the visible screen, origin bottom-left.
  wait S                    run frames for S seconds (1/60 s each)
  down X Y | move X Y | up X Y      first finger
  down2 X Y | up2 X Y       second finger
  tap X Y                   down, one frame, up
  tapnode A/B/C             tap the world centre of a node: A found depth-first from the running scene, each
                            later name among the previous node's descendants; exit 2 if absent or not visible
  drag X1 Y1 X2 Y2 S        down, a move every frame for S seconds, up
  key back                  the back key
  background | foreground   application lifecycle notifications
  today YYYY-MM-DD          the local date from now on
  resize WxH                the window's drawable becomes W x H pixels: the running scene is shown whole and
                            centred (the dump's /view), scenes built afterwards fill it
  screenshot FILE           the current frame as a PNG
  dump FILE                 the state dump as JSON
  expect POINTER VALUE      compare the dump's value at a JSON pointer with a JSON literal (numbers match
                            within a relative 1e-6; objects regardless of member order)
  redraws N C               run N frames; exit 3 unless exactly C of them were drawn (0: a still screen)
  quit                      end the run
The game adds its own commands (drop, place, solve) when it is linked in, and the monkey's (tests/monkey):
  tapvisible N U V          tap the N-th visible, touch-enabled widget (modulo their number) at U, V of it
  swipe X1 Y1 X2 Y2 S       drag between two points given as fractions of the screen
  playmove K M              the K-th move that fits (M 0), or piece K onto the (M-1)-th playable cell
  recover menu|arcade|puzzle   play as a player to the menu, an arcade result or a solved level; exit 3 if stuck
  watch | check             check every frame from now on (or now): no dialog twice, no counter out of range

Exit status: 0 done, 2 bad command line or script (unknown command, bad arguments, missing node; the message
names the line), 3 an expect failed (the message names the pointer, the expected and the actual value), or
a check, a watch or a recovery did.
)";
}

std::string GetVersionText()
{
    return std::string("pentavo ") + PENTAVO_VERSION + "\n";
}

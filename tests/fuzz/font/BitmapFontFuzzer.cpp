// libFuzzer target for the bitmap-font reader: arbitrary bytes as a .fnt file. An accepted font lays out a text of
// every byte value and a few multi-byte characters, aligned three ways.

#include "QuietEngine.h"
#include "engine/ui/BitmapFont.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    QuietEngineForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string strText(reinterpret_cast<const char*>(pData), nSize);
    std::unique_ptr<BitmapFont> pFont = BitmapFont::Parse(strText, "fonts/fuzz.fnt");
    if (!pFont) return 0;
    std::string strAll;
    for (int c = 1; c < 256; ++c)
        strAll += static_cast<char>(c);
    strAll += "\n0123456789/*\xc3\xa9\xe2\x82\xac\n\n";
    for (eTextAlign eAlign : {eTextAlignLeft, eTextAlignCenter, eTextAlignRight})
        (void)pFont->LayOutText(strAll, eAlign);
    return 0;
}

#pragma once
// The loading paths that read the game's scrambled pictures: read the whole file, invert the bytes at even
// offsets below the scramble extent, decode. The engine's ordinary picture loading does not unscramble, so a
// scrambled picture must come through here (or the texture cache's asynchronous loader, which applies the same
// rule) before anything draws it.

#include <memory>
#include <string>

class Image;
class Texture;

// The decoded picture, or null (one log line naming the file) when it is missing or does not decode; the texture
// cache then knows the picture as unreadable, so later loads by the path add no line of their own.
std::unique_ptr<Image> of_get_image_decode(const std::string& strPath);

// The same, then a texture in the texture cache under the file's full path (the key a later load by the same
// path looks up), at the asset tree's content scale. Null when the picture could not be read.
Texture* of_get_texture_decode(const std::string& strPath);

#pragma once
// The engine's text service: styles, texts by id and the rasteriser that draws
// styled text into bitmaps. The context owns one and replaces it on request;
// the game derives its own. Styles, texts and rendering come with the text
// layer; what stands here is the owned, replaceable service object.

namespace zek::text {

class TextManager {
public:
    TextManager() = default;
    virtual ~TextManager();
    TextManager(const TextManager&) = delete;
    TextManager& operator=(const TextManager&) = delete;
};

} // namespace zek::text

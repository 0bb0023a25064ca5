/*
 * Turns canvas-space triangles, text and clips into SDL calls. BeginFrame fits the viewport to the
 * current output size, and the draw methods map their points through it to output pixels. They end
 * in EmitGeometry or EmitCopy, which add to the frame's record while one is open and otherwise
 * draw at once. EndFrame closes the record, lets the kept picture be updated or presents directly,
 * and then frees textures that have gone unused. Text and bitmap textures are cached between
 * frames and stamped with the frame that last used them, so a draw belongs between BeginFrame and
 * EndFrame.
 */
#include "engine/backends/sdl_renderer.h"

#include "engine/backends/font_sdl.h"
#include "engine/backends/redraw.h"
#include "engine/io/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Text and bitmaps not drawn for this many frames give their textures back.
constexpr uint64_t TEXT_KEEP_FRAMES = 300;
constexpr uint64_t BITMAP_KEEP_FRAMES = 600;
// Going over this count makes EndFrame evict at once instead of waiting for the next 60th frame.
constexpr size_t TEXT_CACHE_LIMIT = 2048;
// Larger text is rasterised at no more than this size and stretched as a textured quad, which
// bounds the size of its texture.
constexpr float MAX_TEXT_PX = 1024;

// Adding 0.5 before the cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1 becomes
// 255.5, cut to 255.
Uint8 Channel(float v) {
    return static_cast<Uint8>(Clamp01(v) * 255.0f + 0.5f);
}
SDL_Color ToSdl(Color c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

bool SameColor(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

using QuadCopy = detail::TextureCopy;

// Text textures are told apart from bitmaps (whose ids count from 1) by the top bit.
constexpr uint64_t TEXT_SERIAL_BIT = uint64_t{1} << 63;

// A textured rectangle (any rotation, not mirrored) goes through RenderCopyEx, which samples
// every texel exactly on both renderers; SDL's software triangles stretch uv 0..1 over one
// texel less than the texture has. False when the triangles are no such rectangle.
bool CopyQuad(SDL_Texture* tex, const SDL_Vertex* v, const int* idx, size_t nIdx, QuadCopy& out) {
    // A copy has a single colour for the whole texture, so corners of different colours must stay
    // triangles. The caller makes sure that `v` holds four vertices.
    if (nIdx != 6 || !SameColor(v[0].color, v[1].color) || !SameColor(v[0].color, v[2].color) ||
        !SameColor(v[0].color, v[3].color))
        return false;
    int used[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < nIdx; ++i) {
        if (idx[i] < 0 || idx[i] > 3) return false;
        used[idx[i]] = 1;
    }
    // Six indices that leave a corner out cannot cover the rectangle.
    if (!used[0] || !used[1] || !used[2] || !used[3]) return false;
    float u0 = v[0].tex_coord.x, u1 = u0, v0 = v[0].tex_coord.y, v1 = v0;
    for (int i = 1; i < 4; ++i) {
        u0 = std::min(u0, v[i].tex_coord.x), u1 = std::max(u1, v[i].tex_coord.x);
        v0 = std::min(v0, v[i].tex_coord.y), v1 = std::max(v1, v[i].tex_coord.y);
    }
    // With no extent in u or v, left and right (or top and bottom) could not be told apart below.
    if (u1 - u0 < 1e-6f || v1 - v0 < 1e-6f) return false;
    // The corners by texture position: top-left, top-right, bottom-left, bottom-right.
    const SDL_Vertex* corner[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < 4; ++i) {
        const bool right = std::fabs(v[i].tex_coord.x - u1) < 1e-5f,
                   left = std::fabs(v[i].tex_coord.x - u0) < 1e-5f;
        const bool bottom = std::fabs(v[i].tex_coord.y - v1) < 1e-5f,
                   top = std::fabs(v[i].tex_coord.y - v0) < 1e-5f;
        if (!(left || right) || !(top || bottom)) return false;
        // Bit 0 is right and bit 1 is bottom, so the corner at the largest u and smallest v gets
        // 1, top-right. A second vertex in the same place means that another corner is missing.
        const int k = (right ? 1 : 0) + (bottom ? 2 : 0);
        if (corner[k]) return false;
        corner[k] = &v[i];
    }
    // From the top-left corner, `ex` runs along the texture's top edge and `ey` down its left
    // edge. The fourth corner must then lie at a + ex + ey, or the shape is no parallelogram.
    const SDL_FPoint a = corner[0]->position;
    const SDL_FPoint ex{corner[1]->position.x - a.x, corner[1]->position.y - a.y};
    const SDL_FPoint ey{corner[2]->position.x - a.x, corner[2]->position.y - a.y};
    const float w = std::hypot(ex.x, ex.y), h = std::hypot(ey.x, ey.y);
    if (w < 1e-3f || h < 1e-3f) return false;
    const SDL_FPoint c{a.x + ex.x + ey.x, a.y + ex.y + ey.y};
    // One percent of the longer side, and at least 0.01 pixel: a 200 by 50 quad may be 2 pixels
    // off.
    const float tol = 0.01f * std::max(1.0f, std::max(w, h));
    if (std::fabs(c.x - corner[3]->position.x) > tol || std::fabs(c.y - corner[3]->position.y) > tol)
        return false;
    // The dot product is w * h * cos of the angle between the edges, so this allows a cosine of up
    // to 0.001 whatever the size.
    if (std::fabs(ex.x * ey.x + ex.y * ey.y) > 1e-3f * w * h) return false; // not a rectangle
    // Output y runs downwards, so an unmirrored quad has a positive cross product: edges (10, 0)
    // and (0, 5) give 50, while a flipped top edge (-10, 0) gives -50.
    if (ex.x * ey.y - ex.y * ey.x <= 0) return false;                       // mirrored
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    // Texture coordinates become whole texels: u from 0.25 to 0.75 on a texture 64 wide gives x 16
    // and width 32. The minimum of 1 keeps a very thin part from rounding to nothing.
    const SDL_Rect src{static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(v0 * th)),
                       std::max(1, static_cast<int>(std::lround((u1 - u0) * tw))),
                       std::max(1, static_cast<int>(std::lround((v1 - v0) * th)))};
    // The copy is turned about the middle of `dst`, so `dst` is the unturned rectangle around the
    // quad's centre. With a at (10, 0), ex (0, 20) and ey (-10, 0), the centre is (5, 10), `dst`
    // is (-5, 5, 20, 10) and the angle is 90.
    const SDL_FPoint centre{a.x + (ex.x + ey.x) / 2, a.y + (ex.y + ey.y) / 2};
    const SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
    out = {src, dst, std::atan2(ex.y, ex.x) * 180.0 / 3.14159265358979, v[0].color};
    return true;
}

} // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::ForWindow(SDL_Window* window) {
    // SDL reads this hint when a texture is created, so it is set before any exists; "1" asks for
    // linear filtering. Text textures choose nearest for themselves.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // No vsync: the window front end paces frames itself.
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!r) {
        Log::Warning(std::string("[Render] no accelerated renderer (") + SDL_GetError() +
                     "); drawing in software");
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        Log::Error(std::string("[Render] cannot create a renderer: ") + SDL_GetError());
        return nullptr;
    }
    auto out = std::unique_ptr<SdlRenderer>(new SdlRenderer());
    out->renderer_ = r;
    out->presents_ = true;
    // SDL's software renderer draws on the window's own surface, which keeps its pixels.
    SDL_RendererInfo info{};
    // The flags of the renderer actually obtained decide how the picture is kept.
    const bool software = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    out->redraw_ = std::make_unique<detail::Redraw>(r, software ? detail::Redraw::Keep::Output
                                                                : detail::Redraw::Keep::Texture);
    // This replaces the mode chosen above with Keep::Output, because the back buffer then holds
    // the picture itself.
    if (auto sub = detail::SubPresenter::ForWindow(window, r)) out->redraw_->UseSubPresenter(std::move(sub));
    // Setup fits a first viewport, so viewport() can already map input before the first
    // BeginFrame.
    out->Setup();
    return out;
}

std::unique_ptr<SdlRenderer> SdlRenderer::Software(int width, int height, bool redrawChanges) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        Log::Error("[Render] bad software renderer size " + std::to_string(width) + "x" +
                   std::to_string(height));
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (!r) {
        Log::Error(std::string("[Render] cannot create the software renderer: ") + SDL_GetError());
        // The surface may exist although the renderer failed, and nothing owns it yet.
        if (s) SDL_FreeSurface(s);
        return nullptr;
    }
    auto out = std::unique_ptr<SdlRenderer>(new SdlRenderer());
    out->renderer_ = r;
    // SDL's software renderer does not own its target surface, so both are stored here and the
    // destructor frees both.
    out->surface_ = s;
    if (redrawChanges) out->redraw_ = std::make_unique<detail::Redraw>(r, detail::Redraw::Keep::Texture);
    out->Setup();
    return out;
}

void SdlRenderer::Setup() {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    viewport_ = Viewport::Fit(w, h);
}

SdlRenderer::~SdlRenderer() {
    // Redraw holds a pointer to the renderer, and as a member it would otherwise outlive this
    // body. The textures also go before the renderer, since SDL_DestroyRenderer frees its
    // remaining textures itself, and the surface goes last because the renderer draws into it.
    redraw_.reset();
    for (auto& [key, t] : text_)
        SDL_DestroyTexture(t.texture);
    for (auto& [id, b] : bitmaps_)
        SDL_DestroyTexture(b.texture);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

std::unique_ptr<Renderer> CreateSoftwareRenderer(int width, int height, bool redrawChanges) {
    return SdlRenderer::Software(width, height, redrawChanges);
}

void SdlRenderer::BeginFrame(Color clear) {
    // The new number is the stamp that cached textures get when they are used in this frame.
    ++frame_;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    viewport_ = Viewport::Fit(w, h);
    // A PushClip left open in the last frame must not limit this one.
    clips_.clear();
    const SDL_Color c = ToSdl(clear);
    const SDL_FRect canvas{viewport_.offset.x, viewport_.offset.y, viewport_.canvasSize.x * viewport_.scale,
                           viewport_.canvasSize.y * viewport_.scale};
    if (redraw_) {
        // From here until EndFrame the Emit methods add to this record and nothing reaches SDL
        // directly.
        record_ = &redraw_->Begin({0, 0, w, h}, canvas, c);
        return;
    }
    // The fill below obeys the clip, so one left over from the last frame would cut it short.
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Without blending, the clear colour replaces the black beneath it, even when its alpha is
    // below 1. The area outside the canvas stays black.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &canvas);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::EndFrame() {
    ++stats_.frames;
    if (redraw_) {
        record_ = nullptr;
        // A frame in which nothing changed or was shown raises `frames` but not `drawn`.
        if (redraw_->Finish(presents_)) ++stats_.drawn;
        stats_.pixelsDrawn = redraw_->PixelsDrawn();
    } else {
        if (presents_) SDL_RenderPresent(renderer_);
        ++stats_.drawn;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        // Without a record the whole output counts as drawn: 800 by 600 adds 480000. The casts
        // come first so that the product is formed in 64 bits.
        stats_.pixelsDrawn += uint64_t(w) * uint64_t(h);
    }
    // Eviction comes after Finish, because the recorded calls hold texture pointers that Finish
    // still draws with.
    if (frame_ % 60 == 0 || text_.size() > TEXT_CACHE_LIMIT) Evict();
}

// Without a Redraw each window frame is drawn whole and presented anyway, so there is nothing to
// ask for here or in Invalidate.
void SdlRenderer::RequestPresent() {
    if (redraw_) redraw_->RequestPresent();
}

void SdlRenderer::Invalidate() {
    if (redraw_) redraw_->Invalidate();
}

void SdlRenderer::EmitGeometry(SDL_Texture* tex, uint64_t textureId, const SDL_Vertex* v, int n,
                               const int* idx, int nIdx) {
    if (record_) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        record_->AddGeometry(tex, textureId, v, n, idx, nIdx, clips_.empty() ? nullptr : &clips_.back(),
                             {0, 0, w, h});
        return;
    }
    if (tex) {
        // The vertices carry the colour here, so any tint that an earlier EmitCopy left on the
        // texture is set back to neutral.
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    }
    SDL_RenderGeometry(renderer_, tex, v, n, idx, nIdx);
}

void SdlRenderer::EmitCopy(SDL_Texture* tex, uint64_t textureId, const detail::TextureCopy& copy) {
    if (record_) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        record_->AddCopy(tex, textureId, copy.src, copy.dst, copy.angle, copy.mod,
                         clips_.empty() ? nullptr : &clips_.back(), {0, 0, w, h});
        return;
    }
    // One texture may be drawn in several colours, so the tint is set for each copy.
    SDL_SetTextureColorMod(tex, copy.mod.r, copy.mod.g, copy.mod.b);
    SDL_SetTextureAlphaMod(tex, copy.mod.a);
    // Below a thousandth of a degree the plain copy is used. In the turned copy the null centre
    // means the middle of `dst`, which is what CopyQuad computes for.
    if (std::fabs(copy.angle) < 1e-3)
        SDL_RenderCopyF(renderer_, tex, &copy.src, &copy.dst);
    else
        SDL_RenderCopyExF(renderer_, tex, &copy.src, &copy.dst, copy.angle, nullptr, SDL_FLIP_NONE);
}

void SdlRenderer::Evict() {
    for (auto it = text_.begin(); it != text_.end();) {
        // A text last drawn in frame 10 is too old from frame 311, and goes at the next sweep,
        // normally frame 360.
        if (it->second.lastFrame + TEXT_KEEP_FRAMES < frame_) {
            SDL_DestroyTexture(it->second.texture);
            it = text_.erase(it);
        } else {
            ++it;
        }
    }
    if (text_.size() > TEXT_CACHE_LIMIT) {
        // Many texts in a short time: keep the most recently drawn half.
        std::vector<uint64_t> frames;
        for (auto& [k, t] : text_)
            frames.push_back(t.lastFrame);
        // Only the middle element needs its sorted place. With last frames 5, 5, 9, 9, 9 the cut
        // is 9 and the two fives go. Entries equal to the cut stay, so texts drawn in this frame
        // survive even if they alone exceed the limit.
        std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
        const uint64_t cut = frames[frames.size() / 2];
        for (auto it = text_.begin(); it != text_.end();) {
            if (it->second.lastFrame < cut) {
                SDL_DestroyTexture(it->second.texture);
                it = text_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto it = bitmaps_.begin(); it != bitmaps_.end();) {
        if (it->second.lastFrame + BITMAP_KEEP_FRAMES < frame_) {
            SDL_DestroyTexture(it->second.texture);
            it = bitmaps_.erase(it);
        } else {
            ++it;
        }
    }
}

SDL_Texture* SdlRenderer::BitmapTexture(const Bitmap& b) {
    auto it = bitmaps_.find(b.id());
    // A hit returns the texture without looking at the pixels, so changed pixels under the same id
    // would not be uploaded.
    if (it != bitmaps_.end()) {
        it->second.lastFrame = frame_;
        return it->second.texture;
    }
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, b.width(), b.height());
    // The failure is not cached, so the next draw of this bitmap tries again.
    if (!t) {
        Log::Error(std::string("[Render] cannot make a texture for a bitmap: ") + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, b.rgba().data(), b.width() * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    bitmaps_[b.id()] = {t, frame_};
    return t;
}

void SdlRenderer::DrawTriangles(std::span<const Vertex> vertices, std::span<const int> indices,
                                const Bitmap* texture) {
    if (vertices.empty() || indices.size() < 3) return;
    SDL_Texture* tex = texture ? BitmapTexture(*texture) : nullptr;
    // When its texture cannot be made, a bitmap is left out rather than drawn as plain coloured
    // triangles.
    if (texture && !tex) return;
    scratch_.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vec2 p = viewport_.CanvasToOutput(vertices[i].position);
        scratch_[i] = {{p.x, p.y}, ToSdl(vertices[i].color), {vertices[i].uv.x, vertices[i].uv.y}};
    }
    QuadCopy copy;
    // Plain textured rectangles become copies; the rest, and everything untextured, stays
    // triangles.
    if (tex && scratch_.size() == 4 && CopyQuad(tex, scratch_.data(), indices.data(), indices.size(), copy)) {
        EmitCopy(tex, texture->id(), copy);
        return;
    }
    // Id 0 stands for no texture and cannot clash, since bitmap ids count from 1 and text serials
    // have the top bit set.
    EmitGeometry(tex, texture ? texture->id() : 0, scratch_.data(), static_cast<int>(scratch_.size()),
                 indices.data(), static_cast<int>(indices.size()));
}

const SdlRenderer::TextTexture* SdlRenderer::TextTextureFor(std::string_view utf8, float px, bool bold) {
    // The size is keyed in eighths of a pixel, so "Hi" at 13.5 in regular is "108r:Hi". The colour
    // is left out because it is applied when drawing, and one texture serves all colours.
    std::string key = std::to_string(static_cast<int>(px * 8));
    key += bold ? 'b' : 'r';
    key += ':';
    key += utf8;
    auto it = text_.find(key);
    if (it != text_.end()) {
        it->second.lastFrame = frame_;
        return &it->second;
    }
    if (!detail::TtfFont(px, bold)) return nullptr;
    SDL_Surface* s = detail::RenderTextSurface(utf8, px, bold);
    if (!s) {
        Log::Warning(std::string("[Render] cannot draw a text: ") + TTF_GetError());
        return nullptr;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    // The size is read before the surface is freed. Each new texture takes a fresh serial, so a
    // text made again after eviction counts as different content.
    TextTexture entry{t, s->w, s->h, frame_, TEXT_SERIAL_BIT | ++textSerial_};
    SDL_FreeSurface(s);
    if (!t) {
        Log::Warning(std::string("[Render] cannot make a texture for a text: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Drawn one texel per pixel; nearest keeps the glyph edges as FreeType made them.
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    // Pointers to unordered_map elements survive rehashing, so the result stays valid until Evict
    // erases the entry.
    return &text_.emplace(std::move(key), entry).first->second;
}

void SdlRenderer::DrawText(std::string_view utf8, float fontSize, bool bold, Color color,
                           const Affine& place) {
    if (utf8.empty() || fontSize <= 0 || color.a <= 0) return;
    const Vec2 s = place.Scale();
    const float perUnit = viewport_.scale * s.y; // output pixels per unit of the run's space
    const float px = fontSize * perUnit;
    if (px < 1) return;
    // The texture is made at this size, which can differ from `px`; the quad path below makes up
    // the difference.
    const float used = detail::QuantizeFontPx(std::min(px, MAX_TEXT_PX));
    const TextTexture* t = TextTextureFor(utf8, used, bold);
    if (!t) return;
    const SDL_Color c = ToSdl(color);
    // Pixel-exact drawing needs no turn or skew, equal positive scales, and a size that was not
    // capped.
    const bool upright = std::fabs(place.b) < 1e-4f && std::fabs(place.c) < 1e-4f && place.a > 0 &&
                         place.d > 0 && std::fabs(s.x - s.y) < 1e-3f * s.y && px <= MAX_TEXT_PX;
    if (upright) {
        // One texel per pixel on whole pixels: crisp text.
        const Vec2 tl = viewport_.CanvasToOutput(place.Apply({0, 0}));
        // The size is the texture's own, so nothing is scaled; a corner at (10.4, 20.6) moves to
        // (10, 21).
        const SDL_FRect dst{std::round(tl.x), std::round(tl.y), float(t->w), float(t->h)};
        EmitCopy(t->texture, t->serial, {{0, 0, t->w, t->h}, dst, 0, c});
        return;
    }
    // Rotated or squashed: a textured quad through the whole transform.
    const float unitsPerTexel = fontSize / used;
    // At fontSize 48 and a texture made at 24, each texel covers 2 units, so 100 texels span 200.
    const float lw = t->w * unitsPerTexel, lh = t->h * unitsPerTexel;
    // The canvas y axis points up, so the text's bottom edge is at -lh while its texture v is 1.
    const Vec2 corners[4] = {{0, 0}, {lw, 0}, {lw, -lh}, {0, -lh}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = viewport_.CanvasToOutput(place.Apply(corners[i]));
        v[i] = {{p.x, p.y}, c, {uvs[i][0], uvs[i][1]}};
    }
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    QuadCopy copy;
    // Turned or squashed text is still a rectangle and becomes a copy; skewed or mirrored text
    // goes on as triangles.
    if (CopyQuad(t->texture, v, idx, 6, copy)) {
        EmitCopy(t->texture, t->serial, copy);
        return;
    }
    EmitGeometry(t->texture, t->serial, v, 4, idx, 6);
}

void SdlRenderer::ApplyClip() {
    if (record_) return; // each recorded call keeps the clip it was made under
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_RenderSetClipRect(renderer_, &clips_.back());
}

void SdlRenderer::PushClip(Rect r) {
    const Vec2 a = viewport_.CanvasToOutput({r.x, r.y + r.h}); // top-left on the output
    const Vec2 b = viewport_.CanvasToOutput({r.x + r.w, r.y});
    // Rounding outwards keeps partly covered pixels: edges at 10.3 and 20.2 give x 10 and width 21
    // - 10 = 11.
    SDL_Rect rect{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)), 0, 0};
    rect.w = std::max(0, static_cast<int>(std::ceil(b.x)) - rect.x);
    rect.h = std::max(0, static_cast<int>(std::ceil(b.y)) - rect.y);
    // The top of the stack is already the overlap of all the clips below it, so one intersection
    // is enough. Without overlap an empty rectangle is pushed, which keeps each PushClip matched
    // by one PopClip.
    if (!clips_.empty()) {
        SDL_Rect both;
        if (!SDL_IntersectRect(&clips_.back(), &rect, &both)) both = {rect.x, rect.y, 0, 0};
        rect = both;
    }
    clips_.push_back(rect);
    ApplyClip();
}

void SdlRenderer::PopClip() {
    if (clips_.empty()) {
        Log::Warning("[Render] PopClip without PushClip");
        return;
    }
    clips_.pop_back();
    ApplyClip();
}

bool SdlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w <= 0 || h <= 0) return false;
    rgba.resize(size_t(w) * size_t(h) * 4);
    if (surface_) {
        SDL_LockSurface(surface_);
        for (int y = 0; y < h; ++y)
            std::memcpy(&rgba[size_t(y) * w * 4],
                        static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch, size_t(w) * 4);
        SDL_UnlockSurface(surface_);
    } else {
        // A kept picture is read from its texture: the output's buffer is gone once presented.
        SDL_Texture* picture = redraw_ ? redraw_->Picture() : nullptr;
        if (picture) SDL_SetRenderTarget(renderer_, picture);
        const int status =
            SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4);
        // The target is put back before the status is checked, so a failed read does not leave
        // later drawing aimed at the picture.
        if (picture) SDL_SetRenderTarget(renderer_, nullptr);
        if (status != 0) {
            Log::Error(std::string("[Render] cannot read the pixels back: ") + SDL_GetError());
            return false;
        }
    }
    // The sizes are written on success alone, whereas `rgba` has been resized even when the read
    // fails.
    width = w;
    height = h;
    return true;
}

} // namespace engine

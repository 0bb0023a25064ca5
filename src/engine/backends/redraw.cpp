/*
 * Redraws only the parts of the window that differ from the last frame. Begin swaps two frame
 * records and hands out the cleared one, the caller adds its draw calls to it, and Finish compares
 * both records and replays the calls that touch a changed area. The calls are recorded with their
 * data, so they can be replayed once per area. This relies on the earlier picture being kept
 * somewhere; where it cannot be, a changed frame is drawn whole and an unchanged one is still
 * skipped.
 */
#include "engine/backends/redraw.h"

#include "engine/io/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace engine::detail {

namespace {

// More separate areas than this cost more in passes over the calls than they save in pixels.
constexpr size_t MAX_AREAS = 6;
// Areas this close are drawn as one.
constexpr int MERGE_GAP = 16;
// Past this share of the output one pass over all of it is cheaper than several.
constexpr double WHOLE_OUTPUT_SHARE = 0.5;

// The shifts of h make the result depend on the order in which values are mixed in.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
// Takes eight bytes at a time and the rest singly: 20 bytes are two words and four bytes. The
// memcpy allows data of any alignment. The right shift brings high bits down, as a multiplication
// only carries changes upwards.
uint64_t HashBytes(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

bool Empty(const SDL_Rect& r) {
    return r.w <= 0 || r.h <= 0;
}
bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
// Exact comparison is meant: the smallest move counts as a change, and a NaN equals nothing, so it
// leads to a redraw.
bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
bool SameColor(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
SDL_Rect Intersection(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{0, 0, 0, 0};
    if (!SDL_IntersectRect(&a, &b, &out)) return {0, 0, 0, 0};
    return out;
}
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out;
    SDL_UnionRect(&a, &b, &out);
    return out;
}
// Widened before multiplying so that large sides cannot overflow an int; empty rectangles count as
// 0 even when both sides are negative.
int64_t Area(const SDL_Rect& r) {
    return Empty(r) ? 0 : int64_t(r.w) * r.h;
}
// Edges are half-open: with a gap of 15 pixels the grown rectangle still overlaps the other, with
// 16 it just touches and they stay apart.
bool Near(const SDL_Rect& a, const SDL_Rect& b) {
    const SDL_Rect grown{a.x - MERGE_GAP, a.y - MERGE_GAP, a.w + 2 * MERGE_GAP, a.h + 2 * MERGE_GAP};
    return SDL_HasIntersection(&grown, &b);
}

// Keeps the list short and its areas apart. Each merge makes r larger, so the search starts again
// from the first area: one that was too far away before may now be near.
void AddArea(std::vector<SDL_Rect>& areas, SDL_Rect r) {
    if (Empty(r)) return;
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < areas.size(); ++i) {
            if (!Near(areas[i], r)) continue;
            r = Union(areas[i], r);
            areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
            merged = true;
            break;
        }
    }
    areas.push_back(r);
    while (areas.size() > MAX_AREAS) {
        // Join the two whose union adds the fewest pixels.
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < areas.size(); ++i)
            for (size_t j = i + 1; j < areas.size(); ++j) {
                // Two 10 by 10 squares with 20 pixels between them have a union of 40 by 10, so
                // joining them wastes 400 - 200 = 200 pixels. The value is negative when areas
                // overlap enough.
                const int64_t waste = Area(Union(areas[i], areas[j])) - Area(areas[i]) - Area(areas[j]);
                if (waste < best) best = waste, bi = i, bj = j;
            }
        // bj is greater than bi, so erasing it does not shift the joined area.
        areas[bi] = Union(areas[bi], areas[bj]);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bj));
    }
}

} // namespace

// ---------------------------------------------------------------- one frame's calls

void FrameRecord::Clear() {
    // Clearing keeps the vectors' memory, so similar frames one after another need no new
    // allocations.
    calls_.clear();
    vertices_.clear();
    indices_.clear();
}

// Completes a call whose vertices and indices, if it has them, are already at the end of the
// shared arrays. It works out the visible bounds and the hash, then stores the call or drops it. A
// null clip means unclipped.
void FrameRecord::Finish(DrawCall& call, const SDL_Rect* clip, SDL_Rect output, float x0, float y0, float x1,
                         float y1) {
    // A pixel further than one from the shape's extent is never touched, filtering included.
    SDL_Rect b{static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1, 0, 0};
    // An extent from 10.2 to 20.5 gives x = 9 and w = 22 - 9 = 13.
    b.w = static_cast<int>(std::ceil(x1)) + 1 - b.x;
    b.h = static_cast<int>(std::ceil(y1)) + 1 - b.y;
    b = Intersection(b, output);
    if (clip) {
        call.clipped = true;
        call.clip = *clip;
        b = Intersection(b, *clip);
    }
    call.bounds = b;
    // Fields are hashed one by one, so padding bytes in DrawCall cannot make equal calls differ.
    // The offsets into the shared arrays stay out, because they shift when an earlier call grows
    // or shrinks.
    uint64_t h = Mix(reinterpret_cast<uintptr_t>(call.texture), call.textureId);
    h = Mix(h, call.copy);
    h = HashBytes(h, &call.bounds, sizeof call.bounds);
    if (call.copy) {
        h = HashBytes(h, &call.src, sizeof call.src);
        h = HashBytes(h, &call.dst, sizeof call.dst);
        h = HashBytes(h, &call.angle, sizeof call.angle);
        h = HashBytes(h, &call.mod, sizeof call.mod);
    } else {
        h = HashBytes(h, vertices_.data() + call.firstVertex, sizeof(SDL_Vertex) * call.vertexCount);
        h = HashBytes(h, indices_.data() + call.firstIndex, sizeof(int) * call.indexCount);
    }
    if (call.clipped) h = HashBytes(h, &call.clip, sizeof call.clip);
    call.hash = h;
    // This call's data is the last in the arrays, so cutting them back to its first entries
    // removes nothing else.
    if (Empty(b)) {
        // Draws nothing: forget it.
        vertices_.resize(call.firstVertex);
        indices_.resize(call.firstIndex);
        return;
    }
    calls_.push_back(call);
}

// Copies the caller's arrays, which may be reused afterwards. Indices count from this call's own
// first vertex, as Replay passes the vertices from there on. Anything short of one triangle is
// ignored.
void FrameRecord::AddGeometry(SDL_Texture* texture, uint64_t textureId, const SDL_Vertex* vertices,
                              int vertexCount, const int* indices, int indexCount, const SDL_Rect* clip,
                              SDL_Rect output) {
    if (vertexCount <= 0 || indexCount < 3) return;
    DrawCall call;
    call.texture = texture;
    call.textureId = textureId;
    call.firstVertex = static_cast<uint32_t>(vertices_.size());
    call.vertexCount = static_cast<uint32_t>(vertexCount);
    call.firstIndex = static_cast<uint32_t>(indices_.size());
    call.indexCount = static_cast<uint32_t>(indexCount);
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    indices_.insert(indices_.end(), indices, indices + indexCount);
    float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
    for (int i = 1; i < vertexCount; ++i) {
        x0 = std::min(x0, vertices[i].position.x), x1 = std::max(x1, vertices[i].position.x);
        y0 = std::min(y0, vertices[i].position.y), y1 = std::max(y1, vertices[i].position.y);
    }
    // A value that is not finite cannot be cast to int in Finish, so the extent becomes the
    // output's size instead.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) {
        x0 = y0 = 0;
        x1 = float(output.w), y1 = float(output.h);
    }
    Finish(call, clip, output, x0, y0, x1, y1);
}

void FrameRecord::AddCopy(SDL_Texture* texture, uint64_t textureId, SDL_Rect src, SDL_FRect dst, double angle,
                          SDL_Color mod, const SDL_Rect* clip, SDL_Rect output) {
    DrawCall call;
    call.texture = texture;
    call.textureId = textureId;
    call.copy = true;
    call.src = src;
    call.dst = dst;
    call.angle = angle;
    call.mod = mod;
    // A copy adds no vertices or indices; pointing at the ends of the arrays makes the cutting
    // back in Finish leave them as they are.
    call.firstVertex = static_cast<uint32_t>(vertices_.size());
    call.firstIndex = static_cast<uint32_t>(indices_.size());
    // The turned rectangle's corners about its centre.
    const float cx = dst.x + dst.w / 2, cy = dst.y + dst.h / 2;
    const double rad = angle * 3.14159265358979 / 180.0;
    // Absolute values give the half extents for a turn into any quadrant. A 40 by 20 rectangle
    // turned by 90 degrees has c = 0 and s = 1, so hw = 10 and hh = 20.
    const float c = static_cast<float>(std::fabs(std::cos(rad))),
                s = static_cast<float>(std::fabs(std::sin(rad)));
    const float hw = (dst.w * c + dst.h * s) / 2, hh = (dst.w * s + dst.h * c) / 2;
    Finish(call, clip, output, cx - hw, cy - hh, cx + hw, cy + hh);
}

// The hash rejects most differing calls early; equal hashes are still followed by a full
// comparison, so a collision cannot hide a change. Of a texture only the pointer and id are
// compared: new pixels under the same id count as unchanged.
bool FrameRecord::Same(size_t i, const FrameRecord& other, size_t j) const {
    const DrawCall& a = calls_[i];
    const DrawCall& b = other.calls_[j];
    if (a.hash != b.hash || a.texture != b.texture || a.textureId != b.textureId || a.copy != b.copy ||
        a.clipped != b.clipped || !SameRect(a.bounds, b.bounds))
        return false;
    if (a.clipped && !SameRect(a.clip, b.clip)) return false;
    if (a.copy)
        return SameRect(a.src, b.src) && SameFRect(a.dst, b.dst) && a.angle == b.angle &&
               SameColor(a.mod, b.mod);
    return a.vertexCount == b.vertexCount && a.indexCount == b.indexCount &&
           std::memcmp(vertices_.data() + a.firstVertex, other.vertices_.data() + b.firstVertex,
                       sizeof(SDL_Vertex) * a.vertexCount) == 0 &&
           std::memcmp(indices_.data() + a.firstIndex, other.indices_.data() + b.firstIndex,
                       sizeof(int) * a.indexCount) == 0;
}

// Draws in recorded order, since later calls cover earlier ones. Each call is clipped to the area,
// so pixels outside it keep what they had.
void FrameRecord::Replay(SDL_Renderer* r, SDL_Rect area) const {
    // A negative size matches no clip that gets this far, so the first call drawn sets its own.
    SDL_Rect lastClip{0, 0, -1, -1};
    for (const DrawCall& call : calls_) {
        if (!SDL_HasIntersection(&call.bounds, &area)) continue;
        const SDL_Rect clip = call.clipped ? Intersection(call.clip, area) : area;
        if (Empty(clip)) continue;
        if (!SameRect(clip, lastClip)) {
            SDL_RenderSetClipRect(r, &clip);
            lastClip = clip;
        }
        if (call.copy) {
            SDL_SetTextureColorMod(call.texture, call.mod.r, call.mod.g, call.mod.b);
            SDL_SetTextureAlphaMod(call.texture, call.mod.a);
            // The null centre in the turned copy means the middle of dst, the same point AddCopy
            // turned its bounds about.
            if (std::fabs(call.angle) < 1e-3)
                SDL_RenderCopyF(r, call.texture, &call.src, &call.dst);
            else
                SDL_RenderCopyExF(r, call.texture, &call.src, &call.dst, call.angle, nullptr, SDL_FLIP_NONE);
            continue;
        }
        if (call.texture) {
            // Modulation stays on a texture between calls, so a tint left by an earlier copy is
            // set back to neutral; geometry gets its colours from the vertices.
            SDL_SetTextureColorMod(call.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(call.texture, 255);
        }
        SDL_RenderGeometry(r, call.texture, vertices_.data() + call.firstVertex,
                           static_cast<int>(call.vertexCount), indices_.data() + call.firstIndex,
                           static_cast<int>(call.indexCount));
    }
}

// With calls A B C D before and A B X C D now, head and tail are both 2, nothing is left of the
// old middle and X alone gives an area. An empty result means that the frames are equal.
std::vector<SDL_Rect> ChangedAreas(const FrameRecord& before, const FrameRecord& now, SDL_Rect output) {
    std::vector<SDL_Rect> areas;
    const auto& a = before.Calls();
    const auto& b = now.Calls();
    // The same calls at the start and at the end; what lies between them changed.
    size_t head = 0;
    while (head < a.size() && head < b.size() && before.Same(head, now, head))
        ++head;
    size_t tail = 0;
    // The tail may use only what the head left over, or a call would be counted twice. From A to A
    // A the head takes one, the tail none, and the second A counts as new.
    while (tail < a.size() - head && tail < b.size() - head &&
           before.Same(a.size() - 1 - tail, now, b.size() - 1 - tail))
        ++tail;
    const size_t aEnd = a.size() - tail, bEnd = b.size() - tail;
    if (aEnd - head == bEnd - head) {
        // As many calls as before: those that differ pair by pair (a moving pawn, a pulsing ring).
        for (size_t i = head; i < aEnd; ++i)
            if (!before.Same(i, now, i)) {
                // Both places are needed: the old one to show again what was underneath, the new
                // one for the call itself.
                AddArea(areas, a[i].bounds);
                AddArea(areas, b[i].bounds);
            }
    } else {
        // Calls came or went: everything between the common ends.
        for (size_t i = head; i < aEnd; ++i)
            AddArea(areas, a[i].bounds);
        for (size_t i = head; i < bEnd; ++i)
            AddArea(areas, b[i].bounds);
    }
    int64_t total = 0;
    for (const SDL_Rect& r : areas)
        total += Area(r);
    // On a 1000 by 800 output, areas of more than 400000 pixels together turn into a single pass
    // over everything.
    if (total > static_cast<int64_t>(WHOLE_OUTPUT_SHARE * double(Area(output)))) return {output};
    return areas;
}

// ---------------------------------------------------------------- the window's frames

Redraw::~Redraw() {
    // Must run before the renderer is destroyed, because that frees the renderer's textures as
    // well.
    if (picture_) SDL_DestroyTexture(picture_);
}

// The record filled last time becomes the one to compare with, so each Begin needs its Finish:
// otherwise the next frame would be compared with one that was never drawn. The returned record is
// cleared again two calls later.
FrameRecord& Redraw::Begin(SDL_Rect output, SDL_FRect canvas, SDL_Color clear) {
    current_ = 1 - current_;
    frames_[current_].Clear();
    output_ = output;
    canvas_ = canvas;
    clear_ = clear;
    return frames_[current_];
}

// Repaints one area from the ground up: black, then the canvas in the clear colour, then the
// calls. The fills run with blending off so that they replace the old pixels even when the clear
// colour is translucent. Without them, blended calls would pile up on the last frame.
void Redraw::DrawArea(SDL_Rect area) const {
    SDL_RenderSetClipRect(renderer_, &area);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderFillRect(renderer_, &area);
    SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, clear_.a);
    SDL_RenderFillRectF(renderer_, &canvas_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    frames_[current_].Replay(renderer_, area);
}

// Returns false when nothing changed and no present was requested; nothing is drawn then.
bool Redraw::Finish(bool present) {
    const FrameRecord& now = frames_[current_];
    // Output, canvas and clear colour are not part of the recorded calls, so a change in them has
    // to force a full redraw here. Keep::Nowhere never has a valid picture and is left out, or
    // unchanged frames would never be skipped.
    const bool whole = (keep_ != Keep::Nowhere && !pictureValid_) || !SameRect(output_, lastOutput_) ||
                       !SameFRect(canvas_, lastCanvas_) || !SameColor(clear_, lastClear_);
    std::vector<SDL_Rect> areas =
        whole ? std::vector<SDL_Rect>{output_} : ChangedAreas(frames_[1 - current_], now, output_);
    // With a present requested but no areas, the code goes on: a kept picture is shown again
    // without redrawing it.
    if (areas.empty() && !presentRequested_) return false;

    if (keep_ == Keep::Texture) {
        int tw = 0, th = 0;
        if (picture_) SDL_QueryTexture(picture_, nullptr, nullptr, &tw, &th);
        if (!picture_ || tw != output_.w || th != output_.h) {
            if (picture_) SDL_DestroyTexture(picture_);
            picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                                         output_.w, output_.h);
            if (picture_) {
                // Copied one texel per pixel: no blending and no filtering to pay for.
                SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
                SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
            }
            // A new texture has no defined contents, so the changed areas alone would not fill it.
            areas = {output_};
        }
        if (!picture_ || SDL_SetRenderTarget(renderer_, picture_) != 0) {
            Log::Warning(std::string("[Render] cannot keep the picture (") + SDL_GetError() +
                         "); drawing whole frames");
            if (picture_) SDL_DestroyTexture(picture_);
            picture_ = nullptr;
            // Falls through to the whole-frame branch below, so this frame is still drawn, and
            // later ones do not try the texture again.
            keep_ = Keep::Nowhere;
        }
    }
    if (keep_ == Keep::Nowhere) {
        // Nowhere to keep the picture: a changed frame is drawn whole on the output.
        DrawArea(output_);
        SDL_RenderSetClipRect(renderer_, nullptr);
        if (present) SDL_RenderPresent(renderer_);
        pixelsDrawn_ += static_cast<uint64_t>(Area(output_));
        presentRequested_ = false;
        lastOutput_ = output_, lastCanvas_ = canvas_, lastClear_ = clear_;
        return true;
    }
    for (const SDL_Rect& area : areas) {
        DrawArea(area);
        pixelsDrawn_ += static_cast<uint64_t>(Area(area));
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (keep_ == Keep::Texture) {
        SDL_SetRenderTarget(renderer_, nullptr);
        // The clip was lifted above for the picture; it is lifted again for the window so that the
        // copy reaches all of it.
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    }
    // A requested present passes on the whole output, even if only a few areas were redrawn.
    if (present && sub_)
        sub_->Present(presentRequested_ ? std::vector<SDL_Rect>{output_} : areas, output_.h);
    else if (present)
        SDL_RenderPresent(renderer_);
    // Set only after the areas are drawn: from here on the kept picture matches the current
    // record, which the next frame is compared with.
    pictureValid_ = true;
    presentRequested_ = false;
    lastOutput_ = output_, lastCanvas_ = canvas_, lastClear_ = clear_;
    return true;
}

} // namespace engine::detail

// Vertical lists: a VerticalLayoutGroup stacks its active children from the top, sized by
// their LayoutElements (or their labels, or their own size), and a ContentSizeFitter lets a
// list or a label take the height it needs. Lists rebuild once per frame when something
// they depend on changed, or at once through Rebuild().
#pragma once

#include "engine/ui/text.h"

#include <vector>

namespace engine {

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const RectOffset&) const = default;
};

// Sizes a child asks of the layout around it; a negative value means "not set".
class LayoutElement : public Cloneable<LayoutElement> {
public:
    const char* TypeName() const override { return "LayoutElement"; }
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
};

class VerticalLayoutGroup : public Cloneable<VerticalLayoutGroup> {
public:
    const char* TypeName() const override { return "VerticalLayoutGroup"; }

    RectOffset padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = true;       // set the children's widths
    bool childControlHeight = false;     // set the children's heights to what they prefer
    bool childForceExpandWidth = true;   // controlled widths fill the row
    bool childForceExpandHeight = false; // controlled heights share the spare height

    // Places the children now (and fits the group's own height first if it has a
    // ContentSizeFitter).
    void Rebuild();
    // The height the children need with padding and spacing; the widest child's need.
    float PreferredHeight() const;
    float PreferredWidth() const;

    void OnEnable() override { lastState_.clear(); }
    void Update() override;

private:
    std::vector<SceneObject*> LaidOutChildren() const;
    std::vector<double> State() const;
    std::vector<double> lastState_;
};

class ContentSizeFitter : public Cloneable<ContentSizeFitter> {
public:
    const char* TypeName() const override { return "ContentSizeFitter"; }
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    // Sizes the rectangle to its layout group's or its label's need.
    void Fit();
    void Update() override;
};

// What a child of a layout asks for: its LayoutElement, else a layout group or a label on
// it, else its current size.
float LayoutMinHeight(const SceneObject& o);
float LayoutPreferredHeight(const SceneObject& o);
float LayoutMinWidth(const SceneObject& o);
float LayoutPreferredWidth(const SceneObject& o);

} // namespace engine

// Which object a pointer lands on follows the draw order, and the draw order belongs to the
// layer that draws. The input phase asks that layer through this hook, which it fills as soon
// as anything drawable is made: before that there is nothing to hit.
#pragma once

#include "engine/core/math.h"

namespace engine {

class Engine;
class SceneObject;

// The topmost object under a canvas point that takes pointers, or null.
using Raycaster = SceneObject* (*)(const Engine& engine, Vec2 canvasPoint);
void InstallRaycaster(Raycaster raycaster);

} // namespace engine

// The board's shape lives with the rules, so the scene and the rules share one ring arithmetic.
#pragma once

#include "match/rules/board.h"

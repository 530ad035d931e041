#pragma once
// Reaches above the platform: the check must report it.
#include "lumo/camera/wire.h"

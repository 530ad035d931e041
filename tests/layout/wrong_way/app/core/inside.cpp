// Reaches into a control's insides: the check must report it.
#include "lumo/picture/lumo_camera.h"
#include "lumo/control/lumo_ctrl.h"

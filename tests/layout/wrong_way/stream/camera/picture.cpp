// The streaming control never uses the camera control's picture.
#include "lumo/picture/jfif.h"
#include "lumo/camera/wire.h"

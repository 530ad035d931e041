// Reaches up into a form from the core: the check must report it.
#include "app/workforms/frmWait.h"

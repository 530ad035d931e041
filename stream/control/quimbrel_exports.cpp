// The self-registration entry points of libLumoStream.so. Only the shared
// library carries them: a program that links both controls in keeps the
// camera control's entry points of the same names.

#include "stream/control/quimbrel_module.h"

extern "C" __attribute__((visibility("default"))) long DllRegisterServer()
{
    return stream::control::registerModule();
}

extern "C" __attribute__((visibility("default"))) long DllUnregisterServer()
{
    return stream::control::unregisterModule();
}

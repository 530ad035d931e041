/*
 * Sends synthetic pointer and key input to the X server through XTest functions looked up at run
 * time, so no X header is needed. One connection, opened on first use, is shared by all the
 * senders. Each returns false without it; otherwise it queues its events and ends with a sync, so
 * the server has processed them on return. The receiving program must still run its event loop to
 * see them.
 */
#include "x_input.h"

#include <dlfcn.h>

namespace apptest {

namespace {

struct Display;
using OpenDisplay = Display* (*)(const char*);
using Flush = int (*)(Display*);
using Sync = int (*)(Display*, int);
using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);
using KeysymToKeycode = unsigned char (*)(Display*, unsigned long);

struct XTest {
    Display* display = nullptr;
    Flush flush = nullptr;
    Sync sync = nullptr;
    FakeMotion motion = nullptr;
    FakeButton button = nullptr;
    FakeKey key = nullptr;
    KeysymToKeycode keycode = nullptr;

    XTest()
    {
        void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (!x11 || !xtst)
            return;
        const auto open = reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay"));
        flush = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
        sync = reinterpret_cast<Sync>(::dlsym(x11, "XSync"));
        motion = reinterpret_cast<FakeMotion>(::dlsym(xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<FakeButton>(::dlsym(xtst, "XTestFakeButtonEvent"));
        key = reinterpret_cast<FakeKey>(::dlsym(xtst, "XTestFakeKeyEvent"));
        keycode = reinterpret_cast<KeysymToKeycode>(::dlsym(x11, "XKeysymToKeycode"));
        // Opened only once every symbol is found, so a non-null display also vouches for the
        // function pointers. The null name selects the server in DISPLAY, which must be set before
        // the first use.
        if (open && flush && sync && motion && button && key && keycode)
            display = open(nullptr);
    }
};

XTest& xtest()
{
    // Kept for the life of the program: the connection goes with it.
    static XTest* instance = new XTest;
    return *instance;
}

}  // namespace

bool xInputAvailable()
{
    return xtest().display != nullptr;
}

bool xClick(QPoint global)
{
    return xClickButton(global, 1);
}

bool xDoubleClick(QPoint global, bool withShift)
{
    XTest& x = xtest();
    if (!x.display)
        return false;
    constexpr unsigned long kShiftLeft = 0xffe1;
    const unsigned shift = x.keycode(x.display, kShiftLeft);
    // Keycode 0 means no key carries the keysym; leaving here sends no event at all.
    if (withShift && shift == 0)
        return false;
    // Screen -1 is the pointer's current screen. The zero delays keep both clicks within the
    // double-click interval.
    x.motion(x.display, -1, global.x(), global.y(), 0);
    if (withShift)
        x.key(x.display, shift, 1, 0);
    for (int click = 0; click < 2; ++click) {
        x.button(x.display, 1, 1, 0);
        x.button(x.display, 1, 0, 0);
    }
    // Without this release Shift would stay down on the server and alter later input.
    if (withShift)
        x.key(x.display, shift, 0, 0);
    // The 0 keeps events already queued on this connection instead of discarding them.
    x.sync(x.display, 0);
    return true;
}

bool xClickButton(QPoint global, unsigned button)
{
    XTest& x = xtest();
    if (!x.display)
        return false;
    x.motion(x.display, -1, global.x(), global.y(), 0);
    x.button(x.display, button, 1, 0);
    x.button(x.display, button, 0, 0);
    x.sync(x.display, 0);
    return true;
}

bool xKey(unsigned long keysym)
{
    XTest& x = xtest();
    if (!x.display)
        return false;
    const unsigned code = x.keycode(x.display, keysym);
    if (code == 0)
        return false;
    x.key(x.display, code, 1, 0);
    x.key(x.display, code, 0, 0);
    x.sync(x.display, 0);
    return true;
}

}  // namespace apptest

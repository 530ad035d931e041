"""What the test folders' gst-rtsp-server scripts share: checking that the
GObject modules, GStreamer elements and programs a stream needs are
installed, and serving one media factory on a free port of 127.0.0.1.

A script built on it answers
    <script> --check
        exits 0 when everything it needs is installed, else 3, naming the
        missing Debian packages on standard error;
    <script> [--lifetime SECONDS] [its own options]
        listens on a free port and prints "ready <port>". Ends on SIGTERM,
        when its standard input closes, or after --lifetime seconds,
        whichever comes first.
"""

import argparse
import shutil
import signal
import sys
from types import SimpleNamespace


def load(elements, programs):
    """The GObject modules (GLib, Gst, GstRtspServer), or None, and the
    Debian packages that are missing. elements and programs are lists of
    (name, Debian package)."""
    try:
        import gi
    except ImportError:
        return None, ["python3-gi"]
    try:
        gi.require_version("Gst", "1.0")
        gi.require_version("GstRtspServer", "1.0")
        from gi.repository import GLib, Gst, GstRtspServer
    except (ImportError, ValueError):
        return None, ["gir1.2-gst-rtsp-server-1.0"]
    Gst.init(None)
    missing = []
    for element, package in elements:
        if Gst.ElementFactory.find(element) is None and package not in missing:
            missing.append(package)
    for program, package in programs:
        if shutil.which(program) is None and package not in missing:
            missing.append(package)
    return SimpleNamespace(GLib=GLib, Gst=Gst, GstRtspServer=GstRtspServer), missing


def media_factory(gst, launch):
    """A shared media factory for the given pipeline description."""
    factory = gst.GstRtspServer.RTSPMediaFactory()
    factory.set_launch(launch)
    factory.set_shared(True)
    return factory


def serve(gst, factory, mount, lifetime):
    """Serves factory under mount on a free port of 127.0.0.1, prints
    "ready <port>" and runs until SIGTERM, standard input closing or the
    lifetime's end."""
    GLib = gst.GLib
    server = gst.GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service("0")
    server.get_mount_points().add_factory(mount, factory)
    if server.attach(None) == 0:
        print("cannot listen", file=sys.stderr)
        return 1

    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.timeout_add_seconds(lifetime, loop.quit)

    def stdin_event(_fd, _condition):
        loop.quit()
        return False

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, stdin_event)
    print("ready %d" % server.get_bound_port(), flush=True)
    loop.run()
    return 0


def run(start, elements, programs=(), default_lifetime=60, add_arguments=None):
    """A script's main: reads the arguments (--check, --lifetime and those
    add_arguments adds), checks what is installed, then returns
    start(gst, args), the exit code."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--lifetime", type=int, default=default_lifetime)
    if add_arguments:
        add_arguments(parser)
    args = parser.parse_args()
    # A stop before the server runs still ends the script (and its cleanups).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    gst, missing = load(elements, programs)
    if missing:
        print("missing Debian packages: " + " ".join(missing), file=sys.stderr)
        return 3
    if args.check:
        return 0
    return start(gst, args)

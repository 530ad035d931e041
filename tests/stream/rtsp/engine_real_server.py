#!/usr/bin/python3
"""A real RTSP server on loopback for the engine's tests: gst-rtsp-server
serving a live test picture as MPEG-4 (RTP payload type 96) under the name
the engine asks for by default, /rtsp.asf, on 127.0.0.1.

    engine_real_server.py --check
        exits 0 when everything it needs is installed, else 3, naming what
        is missing on standard error;
    engine_real_server.py [--lifetime SECONDS]
        listens on a free port and prints "ready <port>". Ends on SIGTERM,
        when its standard input closes, or after --lifetime seconds (default
        60), whichever comes first.
"""

import argparse
import signal
import sys

# GStreamer elements the stream needs, and their Debian packages.
ELEMENTS = [
    ("videotestsrc", "gstreamer1.0-plugins-base"),
    ("avenc_mpeg4", "gstreamer1.0-libav"),
    ("rtpmp4vpay", "gstreamer1.0-plugins-good"),
]


def load():
    """The GObject modules, or the Debian packages that are missing."""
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
    missing = [package for element, package in ELEMENTS if Gst.ElementFactory.find(element) is None]
    return (GLib, GstRtspServer), missing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--lifetime", type=int, default=60)
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    modules, missing = load()
    if missing:
        print("missing Debian packages: " + " ".join(missing), file=sys.stderr)
        return 3
    if args.check:
        return 0
    GLib, GstRtspServer = modules

    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service("0")
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(
        "( videotestsrc is-live=true ! video/x-raw,width=160,height=120,framerate=5/1 "
        "! avenc_mpeg4 ! rtpmp4vpay name=pay0 pt=96 )")
    factory.set_shared(True)
    server.get_mount_points().add_factory("/rtsp.asf", factory)
    if server.attach(None) == 0:
        print("cannot listen", file=sys.stderr)
        return 1

    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.timeout_add_seconds(args.lifetime, loop.quit)

    def stdin_event(_fd, _condition):
        loop.quit()
        return False

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, stdin_event)
    print("ready %d" % server.get_bound_port(), flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())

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

import os
import sys

# The shared server code lives in tests/support; no bytecode is left there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "support"))
import real_rtsp_server  # noqa: E402

# GStreamer elements the stream needs, and their Debian packages.
ELEMENTS = [
    ("videotestsrc", "gstreamer1.0-plugins-base"),
    ("avenc_mpeg4", "gstreamer1.0-libav"),
    ("rtpmp4vpay", "gstreamer1.0-plugins-good"),
]


def start(gst, args):
    factory = real_rtsp_server.media_factory(
        gst,
        "( videotestsrc is-live=true ! video/x-raw,width=160,height=120,framerate=5/1 "
        "! avenc_mpeg4 ! rtpmp4vpay name=pay0 pt=96 )")
    return real_rtsp_server.serve(gst, factory, "/rtsp.asf", args.lifetime)


if __name__ == "__main__":
    sys.exit(real_rtsp_server.run(start, ELEMENTS, default_lifetime=60))

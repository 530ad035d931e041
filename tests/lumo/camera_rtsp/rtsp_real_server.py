#!/usr/bin/python3
"""A real RTSP server on loopback for the RTSP client's tests: gst-rtsp-server
serving a moving test picture as MPEG-4 (a 20-second clip that ffmpeg
encodes into a temporary folder at the start) as the stream /rtsp.mpg on
127.0.0.1, RTP payload type 98.

    rtsp_real_server.py --check
        exits 0 when everything it needs is installed, else 3, naming what
        is missing on standard error;
    rtsp_real_server.py [--control default|streamid=1] [--lifetime SECONDS]
        listens on a free port and prints "ready <port>". The stream's control
        path is the server's own ("stream=0") with "default", else the given
        one. Ends on SIGTERM, when its standard input closes, or after
        --lifetime seconds (default 120), whichever comes first.
"""

import os
import shutil
import subprocess
import sys
import tempfile

# The shared server code lives in tests/support; no bytecode is left there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "support"))
import real_rtsp_server  # noqa: E402

# GStreamer elements the stream needs, and their Debian packages.
ELEMENTS = [
    ("filesrc", "libgstreamer1.0-0"),
    ("qtdemux", "gstreamer1.0-plugins-good"),
    ("rtpmp4vpay", "gstreamer1.0-plugins-good"),
]
PROGRAMS = [("ffmpeg", "ffmpeg")]


def make_clip(folder):
    """Twenty seconds of ffmpeg's moving test picture, 320 x 240 at 15 pictures
    per second, MPEG-4 Visual without B-frames, in an MP4 file."""
    clip = os.path.join(folder, "clip.mp4")
    subprocess.run(
        ["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15",
         "-t", "20", "-c:v", "mpeg4", "-bf", "0", "-g", "15", "-q:v", "5", clip],
        check=True, timeout=60)
    return clip


def start(gst, args):
    # A stop while the clip is made still removes the temporary folder.
    folder = tempfile.mkdtemp(prefix="rtsp-real-server-")
    try:
        factory = real_rtsp_server.media_factory(
            gst, "( filesrc location=\"%s\" ! qtdemux ! rtpmp4vpay name=pay0 pt=98 )" % make_clip(folder))
        if args.control != "default":
            def configure(_factory, media):
                for i in range(media.n_streams()):
                    media.get_stream(i).set_control(args.control)
            factory.connect("media-configure", configure)
        return real_rtsp_server.serve(gst, factory, "/rtsp.mpg", args.lifetime)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def add_arguments(parser):
    parser.add_argument("--control", default="streamid=1")


if __name__ == "__main__":
    sys.exit(real_rtsp_server.run(start, ELEMENTS, PROGRAMS, default_lifetime=120, add_arguments=add_arguments))

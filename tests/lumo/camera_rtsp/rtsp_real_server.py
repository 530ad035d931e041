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

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile

# GStreamer elements the stream needs, and their Debian packages.
ELEMENTS = [
    ("filesrc", "libgstreamer1.0-0"),
    ("qtdemux", "gstreamer1.0-plugins-good"),
    ("rtpmp4vpay", "gstreamer1.0-plugins-good"),
]


def load():
    """The GObject modules, or the Debian packages that are missing."""
    try:
        import gi
    except ImportError:
        return None, ["python3-gi"]
    missing = []
    try:
        gi.require_version("Gst", "1.0")
        gi.require_version("GstRtspServer", "1.0")
        from gi.repository import GLib, Gst, GstRtspServer
    except (ImportError, ValueError):
        return None, ["gir1.2-gst-rtsp-server-1.0"]
    Gst.init(None)
    for element, package in ELEMENTS:
        if Gst.ElementFactory.find(element) is None and package not in missing:
            missing.append(package)
    if shutil.which("ffmpeg") is None:
        missing.append("ffmpeg")
    return (GLib, Gst, GstRtspServer), missing


def make_clip(folder):
    """Twenty seconds of ffmpeg's moving test picture, 320 x 240 at 15 pictures
    per second, MPEG-4 Visual without B-frames, in an MP4 file."""
    clip = os.path.join(folder, "clip.mp4")
    subprocess.run(
        ["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15",
         "-t", "20", "-c:v", "mpeg4", "-bf", "0", "-g", "15", "-q:v", "5", clip],
        check=True, timeout=60)
    return clip


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--control", default="streamid=1")
    parser.add_argument("--lifetime", type=int, default=120)
    args = parser.parse_args()
    # A stop while the clip is made still removes the temporary folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    modules, missing = load()
    if missing:
        print("missing Debian packages: " + " ".join(missing), file=sys.stderr)
        return 3
    if args.check:
        return 0
    GLib, Gst, GstRtspServer = modules
    folder = tempfile.mkdtemp(prefix="rtsp-real-server-")
    try:
        return serve(GLib, GstRtspServer, make_clip(folder), args)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def serve(GLib, GstRtspServer, clip, args):
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service("0")
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(
        "( filesrc location=\"%s\" ! qtdemux ! rtpmp4vpay name=pay0 pt=98 )" % clip)
    factory.set_shared(True)
    if args.control != "default":
        def configure(_factory, media):
            for i in range(media.n_streams()):
                media.get_stream(i).set_control(args.control)
        factory.connect("media-configure", configure)
    server.get_mount_points().add_factory("/rtsp.mpg", factory)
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

#!/usr/bin/env python3
"""Checks the direction of dependency between the folders of the tree by
reading every quoted #include of the sources:

- platform/ includes nothing above it;
- the camera simulator (tools/camsim) shares no code with lumo/, stream/, app/;
- what both controls share (lumo/camera, lumo/recordplay) includes neither
  the camera control's own picture and control code nor the streaming control;
- stream/ never includes lumo/picture or lumo/control;
- app/ sees only the controls' public headers (lumo/control, stream/control),
  lumoc/ and the platform;
- lumoc/ reads recorded files through the recording engine's own format
  (lumo/recordplay) and uses nothing else of the controls;
- the program's core (app/core) includes no form: the work forms, the camera
  file dialogs and the windows are built above it and reached by form name
  and through the interfaces of app/core/window_calls.h;
- the camera file dialogs (app/camerafiles) include no window above them.

Prints every include that breaks a rule and exits 1 when there is one."""

import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".cpp", ".cc")

# (folder, include prefixes it must not use, include prefixes it may use from
# the folders that hold such prefixes, or None for "no exceptions")
APP_FORMS = ["app/workforms/", "app/camerafiles/", "app/liveview/", "app/recording/", "app/settings/"]
RULES = [
    ("app/core/", APP_FORMS),
    ("app/camerafiles/", ["app/workforms/", "app/liveview/", "app/recording/", "app/settings/"]),
    ("platform/", ["lumo/", "stream/", "app/", "tools/", "lumoc/", "ovrel/"]),
    ("tools/camsim/", ["lumo/", "stream/", "app/", "lumoc/"]),
    ("lumo/camera/", ["lumo/picture/", "lumo/control/", "stream/", "app/", "tools/"]),
    ("lumo/recordplay/", ["lumo/picture/", "lumo/control/", "stream/", "app/", "tools/"]),
    ("lumo/", ["stream/", "app/", "tools/"]),
    ("stream/", ["lumo/picture/", "lumo/control/", "app/", "tools/"]),
    ("lumoc/", ["lumo/camera/", "lumo/picture/", "lumo/control/", "stream/", "app/", "tools/"]),
]
APP_ALLOWED = ("app/", "platform/", "lumoc/", "lumo/control/", "stream/control/")


def violations():
    for path in sorted(ROOT.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = path.relative_to(ROOT).as_posix()
        if rel.startswith(("build/", ".git/")):
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for included in INCLUDE.findall(text):
            if "/" not in included:
                continue  # a file beside the source
            for folder, banned in RULES:
                if rel.startswith(folder) and included.startswith(tuple(banned)):
                    yield f"{rel}: includes {included} ({folder} must not)"
                    break
            if rel.startswith("app/") and not included.startswith(APP_ALLOWED):
                yield f"{rel}: includes {included} (app/ sees only the controls' public headers and the platform)"


def main():
    found = list(violations())
    for line in found:
        print(line)
    print(f"{len(found)} include(s) against the direction of dependency")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

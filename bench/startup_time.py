#!/usr/bin/env python3
"""Start-up time as a user sees it: from launching the program to its splash window being mapped,
and to the console's window ("main") being mapped after boot. Polls the X server every 20 ms.

Run under a display, e.g.:  xvfb-run -a -s "-screen 0 1920x1080x24" python3 bench/startup_time.py
Options: --binary PATH (default build/src/orlenta), --runs N (default 10), --warm (keep one
library for every run instead of a new one each time).
"""
import argparse
import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

POLL_S = 0.020
SPLASH_SIZE = (520, 320)


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class Display:
    IS_VIEWABLE = 2

    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                      ctypes.POINTER(ctypes.c_uint)]
        self.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        self.x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        # Kept on the object: a window that goes away between listing and reading it is an X error.
        self.on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        self.x.XSetErrorHandler(self.on_error)
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("no X display: run under xvfb-run")
        self.root = self.x.XDefaultRootWindow(self.display)

    def mapped_windows(self, title):
        """(width, height) of every viewable top-level window with this title."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        found = []
        if not self.x.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return found
        for i in range(count.value):
            window = children[i]
            attributes = XWindowAttributes()
            if not self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
                continue
            if attributes.map_state != self.IS_VIEWABLE:
                continue
            name = ctypes.c_char_p()
            if self.x.XFetchName(self.display, window, ctypes.byref(name)) and name.value:
                if name.value.decode("utf-8", "replace") == title:
                    found.append((attributes.width, attributes.height))
                self.x.XFree(name)
        if children:
            self.x.XFree(children)
        return found


def one_run(display, binary, home, timeout_s=20.0):
    env = dict(os.environ)
    for name in ("DATA", "STATE", "CACHE", "CONFIG"):
        env[f"XDG_{name}_HOME"] = os.path.join(home, name.lower())
    # The update check at start goes to a loopback port that answers nothing.
    env.setdefault("ORLENTA_TEST_UPDATE_ENDPOINT", "https://127.0.0.1:9/latest.json")
    start = time.monotonic()
    program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    splash = console = None
    try:
        while time.monotonic() - start < timeout_s and console is None:
            now = time.monotonic() - start
            for size in display.mapped_windows("Orlenta"):
                if size == SPLASH_SIZE:
                    splash = splash or now
                else:
                    console = now
            time.sleep(POLL_S)
    finally:
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(5)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
    return splash, console


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--binary", default=os.path.join(here, "..", "build", "src", "orlenta"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--warm", action="store_true")
    args = parser.parse_args()
    display = Display()
    work = tempfile.mkdtemp(prefix="orlenta-startup-")
    splashes, consoles = [], []
    try:
        if args.warm:
            one_run(display, args.binary, os.path.join(work, "warm"))  # makes the library once
        for run in range(args.runs):
            home = os.path.join(work, "warm" if args.warm else f"run{run}")
            splash, console = one_run(display, args.binary, home)
            ms = lambda t: "—" if t is None else f"{t * 1000:.0f} ms"
            print(f"run {run + 1}: splash {ms(splash)}, console {ms(console)}", flush=True)
            if splash is not None:
                splashes.append(splash * 1000)
            if console is not None:
                consoles.append(console * 1000)
            time.sleep(0.3)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for name, values in (("splash", splashes), ("console", consoles)):
        if values:
            print(f"{name}: median {statistics.median(values):.0f} ms, min {min(values):.0f}, max {max(values):.0f} "
                  f"({len(values)} runs)")


if __name__ == "__main__":
    main()

# SPDX-License-Identifier: Apache-2.0
"""Drives the installed Corvala as a person does, and reads back only what a
person or an assistive technology can see.

Each journey gets a desktop of its own: an Xvfb display, openbox, a private
D-Bus session bus with the accessibility bus on it, and scratch home, data,
configuration and runtime folders. Input goes through XTEST (xdotool);
results come from screenshots, window properties, the map files and the
AT-SPI tree.
"""

import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import time
import traceback
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    """What the user would have seen go wrong."""


# ---------------------------------------------------------------- waiting

def wait_until(condition, timeout, what, interval=0.1):
    """Polls `condition` until it returns something true, which is returned.
    An exception inside it counts as not yet."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last = value
        except Failure as e:
            last = e
        except Exception as e:  # the program may be between states
            last = e
        if time.monotonic() >= deadline:
            raise Failure(f"waited {timeout:g} s for {what}; last seen: {last!r}")
        time.sleep(interval)


# ---------------------------------------------------------------- geometry

class Rect:
    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = int(x), int(y), int(w), int(h)

    @property
    def centre(self):
        return (self.x + self.w // 2, self.y + self.h // 2)

    @property
    def right(self):
        return self.x + self.w

    @property
    def bottom(self):
        return self.y + self.h

    def inset(self, d):
        return Rect(self.x + d, self.y + d, max(0, self.w - 2 * d), max(0, self.h - 2 * d))

    def contains(self, other):
        return (other.x >= self.x and other.y >= self.y and other.right <= self.right
                and other.bottom <= self.bottom)

    def intersects(self, other):
        return (self.x < other.right and other.x < self.right and self.y < other.bottom
                and other.y < self.bottom)

    def __eq__(self, other):
        return isinstance(other, Rect) and (self.x, self.y, self.w, self.h) == (other.x, other.y, other.w, other.h)

    def __repr__(self):
        return f"Rect({self.x}, {self.y}, {self.w}, {self.h})"


# ---------------------------------------------------------------- pictures

class Image:
    """A screenshot: 8-bit RGB rows."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def from_ppm(blob):
        # P6 <w> <h> <max> then the bytes; the header has no comments here.
        fields = []
        i = 0
        while len(fields) < 4:
            while blob[i:i + 1].isspace():
                i += 1
            j = i
            while not blob[j:j + 1].isspace():
                j += 1
            fields.append(blob[i:j])
            i = j
        i += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure(f"unexpected screenshot format {fields!r}")
        return Image(int(fields[1]), int(fields[2]), blob[i:])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def _clip(self, rect):
        x0, y0 = max(0, rect.x), max(0, rect.y)
        x1, y1 = min(self.width, rect.right), min(self.height, rect.bottom)
        return x0, y0, x1, y1

    def mean(self, rect):
        x0, y0, x1, y1 = self._clip(rect)
        sums = [0, 0, 0]
        n = 0
        for y in range(y0, y1):
            row = self.data[(y * self.width + x0) * 3:(y * self.width + x1) * 3]
            for c in range(3):
                sums[c] += sum(row[c::3])
            n += x1 - x0
        return tuple(s / max(1, n) for s in sums)

    def sharp_pixels(self, rect, step=2, threshold=28):
        """How many pixels of `rect` (every `step`th row) differ sharply from
        their left neighbour: text, borders and drawn lines do, a smooth
        background does not."""
        x0, y0, x1, y1 = self._clip(rect)
        count = 0
        for y in range(y0, y1, step):
            row = self.data[(y * self.width + x0) * 3:(y * self.width + x1) * 3]
            lum = [r + g + g + b for r, g, b in zip(row[0::3], row[1::3], row[2::3])]
            t = threshold * 4
            count += sum(1 for a, b in zip(lum, lum[1:]) if abs(a - b) > t)
        return count

    def count_near(self, rect, colour, tolerance=40, step=2):
        """Pixels of `rect` within `tolerance` (per channel) of `colour`."""
        x0, y0, x1, y1 = self._clip(rect)
        r0, g0, b0 = colour
        count = 0
        for y in range(y0, y1, step):
            row = self.data[(y * self.width + x0) * 3:(y * self.width + x1) * 3]
            for r, g, b in zip(row[0::3], row[1::3], row[2::3]):
                if abs(r - r0) <= tolerance and abs(g - g0) <= tolerance and abs(b - b0) <= tolerance:
                    count += 1
        return count

    def save_png(self, path):
        raw = bytearray()
        stride = self.width * 3
        for y in range(self.height):
            raw.append(0)
            raw += self.data[y * stride:(y + 1) * stride]

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(bytes(raw), 6))
               + chunk(b"IEND", b""))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


def png_size(path):
    """Width and height of a PNG file, or a Failure when it is not one (its
    chunks are checked end to end)."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is not a PNG file")
    pos, size, seen_end, idat = 8, None, False, bytearray()
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", blob[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise Failure(f"{path}: chunk {kind!r} is damaged")
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            seen_end = True
        pos += 12 + length
    if size is None or not seen_end or not idat:
        raise Failure(f"{path}: PNG is incomplete")
    zlib.decompress(bytes(idat))
    return size


# ---------------------------------------------------------------- the map files

class DataFolder:
    """$XDG_DATA_HOME/corvala: what the program keeps on disk."""

    def __init__(self, root):
        self.root = root
        self.maps_dir = os.path.join(root, "corvala", "maps")

    def write_map(self, m):
        os.makedirs(self.maps_dir, mode=0o700, exist_ok=True)
        path = os.path.join(self.maps_dir, m["id"] + ".json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(m, f, ensure_ascii=False, separators=(",", ":"))
        return path

    def maps(self):
        """Every readable map file, by id. A file caught half-written (the
        program renames a finished part into place, but be safe) is left out."""
        out = {}
        if not os.path.isdir(self.maps_dir):
            return out
        for name in os.listdir(self.maps_dir):
            if not name.endswith(".json"):
                continue
            try:
                with open(os.path.join(self.maps_dir, name), encoding="utf-8") as f:
                    m = json.load(f)
            except (OSError, ValueError):
                continue
            out[m.get("id", name[:-5])] = m
        return out

    def map(self, map_id):
        return self.maps().get(map_id)

    def wait_map(self, map_id, condition, what, timeout=5):
        """Polls the map's file until `condition(map)` holds; the editor saves
        400 ms after an edit."""
        return wait_until(lambda: (lambda m: m if m is not None and condition(m) else None)(self.map(map_id)),
                          timeout, what)

    def gallery_order(self):
        """The titles of the maps not in the trash, newest change first: the
        order the gallery shows them in."""
        maps = [m for m in self.maps().values() if not m.get("trashed")]
        maps.sort(key=lambda m: m["updatedAt"], reverse=True)
        return maps


_id_counter = [0]


def new_id():
    _id_counter[0] += 1
    return "e2e%06d%04d" % (os.getpid() % 1000000, _id_counter[0])


def make_map(title, texts, edges=(), tags=(), day=1, trashed=False, positions=None):
    """A map file's content: nodes with `texts` placed in a row unless
    `positions` says where, `edges` as index pairs, changed on 2025-01-<day>."""
    nodes = []
    for i, text in enumerate(texts):
        x, y = positions[i] if positions else (-200 + 220 * i, 0)
        nodes.append({"id": new_id(), "text": text, "x": float(x), "y": float(y), "w": 140.0, "h": 64.0})
    stamp = "2025-01-%02dT10:00:00.000" % day
    return {"id": new_id(), "title": title, "createdAt": stamp, "updatedAt": stamp, "nodes": nodes,
            "edges": [{"from": nodes[a]["id"], "to": nodes[b]["id"]} for a, b in edges],
            "tags": list(tags), "trashed": trashed}


# ---------------------------------------------------------------- the desktop

def _display_range():
    spec = os.environ.get("CORVALA_E2E_DISPLAYS", "130-159")
    first, _, last = spec.partition("-")
    return range(int(first), int(last or first) + 1)


class Desktop:
    """One display with its window manager and buses; everything started
    here is stopped by its own process id."""

    def __init__(self, work, size, language):
        self.work = work
        self.size = size
        self.language = language
        self.procs = []  # (name, Popen or pid, kill the group)
        self.display = None
        self.env = None
        for sub in ("home", "data", "config", "cache", "runtime"):
            os.makedirs(os.path.join(work, sub), exist_ok=True)
        os.chmod(os.path.join(work, "runtime"), 0o700)
        self.home = os.path.join(work, "home")
        self.data = DataFolder(os.path.join(work, "data"))
        self.config_dir = os.path.join(work, "config")

    # Xvfb says on -displayfd when it is ready; a display in use makes it exit.
    def _start_x(self):
        w, h = self.size
        for n in _display_range():
            if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
                continue
            r, wfd = os.pipe()
            proc = subprocess.Popen(
                ["Xvfb", f":{n}", "-screen", "0", f"{w}x{h}x24", "-nolisten", "tcp", "-noreset",
                 "-displayfd", str(wfd)],
                pass_fds=(wfd,), stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.work, "xvfb.log"), "w"), start_new_session=True)
            os.close(wfd)
            got = b""
            deadline = time.monotonic() + 10
            while not got.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([r], [], [], left)[0]:
                    break
                chunk = os.read(r, 16)
                if not chunk:
                    break
                got += chunk
            os.close(r)
            if got.strip() == str(n).encode():
                self.display = f":{n}"
                self.procs.append(("Xvfb", proc, True))
                return
            # Taken meanwhile by another: the server gives up by itself.
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        raise Failure(f"no free X display in {_display_range()}")

    def start(self):
        self._start_x()
        base = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "DISPLAY": self.display,
            "XDG_DATA_HOME": self.data.root,
            "XDG_CONFIG_HOME": self.config_dir,
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.work, "runtime"),
            "LANG": "C.UTF-8",
        }
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--nopidfile", "--print-address=1",
                              "--print-pid=1"], env=base, capture_output=True, text=True, check=True).stdout
        address, pid = out.split("\n")[:2]
        self.procs.append(("dbus-daemon", int(pid), False))
        base["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env = base
        atspi = subprocess.Popen([_bus_launcher(), "--launch-immediately"], env=base,
                                 stdout=subprocess.DEVNULL,
                                 stderr=open(os.path.join(self.work, "atspi.log"), "w"),
                                 start_new_session=True)
        self.procs.append(("at-spi-bus-launcher", atspi, True))
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=base, stdout=subprocess.DEVNULL,
                              stderr=open(os.path.join(self.work, "openbox.log"), "w"),
                              start_new_session=True)
        self.procs.append(("openbox", wm, True))
        wait_until(lambda: "window id" in self.xprop_root("_NET_SUPPORTING_WM_CHECK"), 10,
                   "openbox to manage the display")
        wait_until(lambda: "AT_SPI_BUS" in self.xprop_root("AT_SPI_BUS") and "not found" not in
                   self.xprop_root("AT_SPI_BUS"), 10, "the accessibility bus")
        # This process reads the tree on the same buses.
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        return self

    def stop(self):
        for name, proc, group in reversed(self.procs):
            pid = proc if isinstance(proc, int) else proc.pid
            try:
                if group:
                    os.killpg(pid, signal.SIGTERM)
                else:
                    os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            if not isinstance(proc, int):
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(pid, signal.SIGKILL)
                    proc.wait()
        self.procs = []

    # -- X tools

    def run(self, *cmd, check=True):
        return subprocess.run(cmd, env=self.env, capture_output=True, text=True, check=check).stdout

    def xprop_root(self, prop):
        return self.run("xprop", "-root", prop, check=False)

    def xdotool(self, *args):
        return self.run("xdotool", *map(str, args))

    def screenshot(self):
        blob = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, check=True).stdout
        return Image.from_ppm(blob)

    def settle(self, timeout=2.0):
        """Waits until the screen stops changing (a transition has ended):
        two pictures a moment apart alike. A blinking cursor never lets it
        settle; then it gives up after `timeout`."""
        deadline = time.monotonic() + timeout
        last = self.screenshot().data
        while time.monotonic() < deadline:
            time.sleep(0.08)
            now = self.screenshot().data
            if now == last:
                return True
            last = now
        return False

    def work_area(self):
        m = re.search(r"=\s*(\d+), (\d+), (\d+), (\d+)", self.xprop_root("_NET_WORKAREA"))
        return Rect(*map(int, m.groups())) if m else Rect(0, 0, *self.size)

    def active_window(self):
        m = re.search(r"# (0x[0-9a-f]+)", self.xprop_root("_NET_ACTIVE_WINDOW"))
        return int(m.group(1), 16) if m else None

    # -- windows

    def window_title(self, w):
        return _parse_string_property(self.run("xprop", "-notype", "-id", str(w), "_NET_WM_NAME", check=False))

    def client_geometry(self, w):
        """Where the window's own area is on the screen, or None while it is
        not shown."""
        out = self.run("xwininfo", "-id", str(w), check=False)
        vals = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height", "Map State"):
            m = re.search(re.escape(key) + r":\s+(\S+)", out)
            if m:
                vals[key] = m.group(1)
        if len(vals) < 5 or vals["Map State"] != "IsViewable":
            return None
        return Rect(int(vals["Absolute upper-left X"]), int(vals["Absolute upper-left Y"]), int(vals["Width"]),
                    int(vals["Height"]))

    def frame_extents(self, w):
        out = self.run("xprop", "-id", str(w), "_NET_FRAME_EXTENTS", check=False)
        m = re.search(r"=\s*(\d+), (\d+), (\d+), (\d+)", out)
        return tuple(map(int, m.groups())) if m else (0, 0, 0, 0)

    def frame_geometry(self, w):
        """The window with the frame the window manager gave it."""
        g = self.client_geometry(w)
        left, right, top, bottom = self.frame_extents(w)
        return Rect(g.x - left, g.y - top, g.w + left + right, g.h + top + bottom) if g else None

    # -- pointer and keys (XTEST)

    def move(self, x, y):
        # Not --sync: it waits for a motion that never comes when the pointer
        # is there already.
        x, y = int(x), int(y)
        self.xdotool("mousemove", x, y)
        wait_until(lambda: self.xdotool("getmouselocation").startswith(f"x:{x} y:{y} "), 2,
                   f"the pointer at {x},{y}", interval=0.01)

    def click(self, x, y, button=1):
        self.move(x, y)
        time.sleep(0.05)
        self.xdotool("click", button)

    def drag(self, start, end, steps=12, hold=0.1, button=1, modifier=None):
        """Press at `start`, move in steps and release at `end`, with pauses
        so that the program sees a gesture rather than a jump; with
        `modifier` (such as "alt") held throughout."""
        self.move(*start)
        time.sleep(0.05)
        if modifier:
            self.xdotool("keydown", modifier)
        self.xdotool("mousedown", button)
        time.sleep(hold)
        (x0, y0), (x1, y1) = start, end
        for i in range(1, steps + 1):
            self.move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
            time.sleep(0.02)
        time.sleep(hold)
        self.xdotool("mouseup", button)
        if modifier:
            self.xdotool("keyup", modifier)

    def key(self, *keys):
        for k in keys:
            self.xdotool("key", k)
            time.sleep(0.06)

    def type(self, text):
        self.xdotool("type", "--delay", 25, text)


def _bus_launcher():
    for path in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"):
        if os.path.exists(path):
            return path
    return "at-spi-bus-launcher"


# ---------------------------------------------------------------- the program

class App:
    """One run of bin/corvala on the desktop."""

    def __init__(self, desktop, binary, args=(), language="sv"):
        self.desktop = desktop
        env = dict(desktop.env)
        env["LANGUAGE"] = language
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        n = len([f for f in os.listdir(desktop.work) if f.startswith("stderr")])
        self.stderr_path = os.path.join(desktop.work, f"stderr-{n}.txt")
        self.proc = subprocess.Popen([binary, *args], env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(self.stderr_path, "w"), start_new_session=True)
        desktop.procs.append(("corvala", self.proc, True))
        self.started = time.monotonic()
        self._window = None

    @property
    def pid(self):
        return self.proc.pid

    def alive(self):
        return self.proc.poll() is None

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program (pid {self.pid}) still runs after {timeout} s")

    def window(self, timeout=15):
        """The program's main window: its own, mapped, with a title."""
        if self._window is not None:
            return self._window

        def find():
            if not self.alive():
                raise Failure(f"the program exited ({self.proc.returncode}) before showing a window:\n"
                              + self.stderr()[-2000:])
            ids = self.desktop.run("xdotool", "search", "--onlyvisible", "--pid", str(self.pid),
                                   check=False).split()
            best = None
            for w in map(int, ids):
                g = self.desktop.client_geometry(w)
                if g and g.w > 100 and g.h > 100 and (best is None or g.w * g.h > best[1].w * best[1].h):
                    best = (w, g)
            return best[0] if best else None

        self._window = wait_until(find, timeout, "the program's window")
        return self._window

    def title(self):
        return self.desktop.window_title(self.window())

    def wait_title(self, wanted, timeout=10):
        seen = [None]

        def shows():
            seen[0] = self.title()
            return seen[0] == wanted
        try:
            wait_until(shows, timeout, "")
        except Failure:
            raise Failure(f"waited {timeout:g} s for the window title {wanted!r}; it is {seen[0]!r}")
        return wanted

    def geometry(self):
        return self.desktop.client_geometry(self.window())

    def frame(self):
        return self.desktop.frame_geometry(self.window())


def _parse_string_property(out):
    m = re.search(r'=\s*"(.*)"\s*$', out.strip(), re.S)
    if not m:
        return None
    return re.sub(r'\\(.)', r'\1', m.group(1))




# ---------------------------------------------------------------- the accessibility tree

class Tree:
    """The program's AT-SPI tree, read as a screen reader reads it."""

    CONTROL_ROLES = ("push button", "toggle button", "check box", "radio button", "menu item",
                     "check menu item", "radio menu item", "text", "password text", "entry", "combo box",
                     "list item", "page tab", "slider", "spin button", "link")

    def __init__(self, app):
        import pyatspi  # after the desktop has set the buses
        self.pyatspi = pyatspi
        self.app = app

    def root(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for a in desktop:
            try:
                if a is not None and a.get_process_id() == self.app.pid:
                    try:
                        a.set_cache_mask(self.pyatspi.Atspi.Cache.NONE)
                    except Exception:
                        pass
                    return a
            except Exception:
                continue
        raise Failure(f"the program (pid {self.app.pid}) is not on the accessibility bus")

    def nodes(self, showing_only=True):
        """(accessible, role, name, states, extents) of every object, depth
        first; below an object not showing only when asked."""
        out = []
        S = self.pyatspi

        def walk(acc, depth):
            if acc is None or depth > 60:
                return
            try:
                role = acc.getRoleName()
                name = acc.name or ""
                states = acc.getState()
                showing = states.contains(S.STATE_SHOWING) and states.contains(S.STATE_VISIBLE)
            except Exception:
                return
            if showing_only and depth > 1 and not showing:
                return
            ext = None
            if showing:
                try:
                    e = acc.queryComponent().getExtents(S.DESKTOP_COORDS)
                    ext = Rect(e.x, e.y, e.width, e.height)
                except Exception:
                    ext = None
            out.append(Node(acc, role, name, states, ext, depth, showing))
            try:
                count = acc.childCount
            except Exception:
                return
            for i in range(count):
                try:
                    child = acc.getChildAtIndex(i)
                except Exception:
                    continue
                walk(child, depth + 1)

        walk(self.root(), 0)
        return out

    def find_all(self, role=None, name=None, pattern=None):
        rx = re.compile(pattern) if pattern else None
        found = []
        for n in self.nodes():
            if not n.showing or n.extents is None:
                continue
            if role is not None and n.role not in ((role,) if isinstance(role, str) else role):
                continue
            if name is not None and n.name != name:
                continue
            if rx is not None and not rx.search(n.name):
                continue
            found.append(n)
        return found

    def find(self, role=None, name=None, pattern=None, timeout=8):
        what = f"a {role or 'control'} named {name if name is not None else pattern!r} in the accessibility tree"
        try:
            return wait_until(lambda: (self.find_all(role, name, pattern) or [None])[0], timeout, what)
        except Failure as e:
            shown = [n for n in self.nodes() if n.showing]
            if len(shown) <= 1:
                raise Failure(f"{e}; the program shows nothing on the accessibility bus but itself")
            raise

    def absent(self, role=None, name=None, pattern=None, timeout=8):
        what = f"no {role or 'control'} named {name if name is not None else pattern!r} showing"
        return wait_until(lambda: not self.find_all(role, name, pattern), timeout, what)

    def focused(self):
        """The innermost focused object: its window and the scopes around it
        say they are focused too."""
        best = None
        for n in self.nodes():
            if n.showing and n.states.contains(self.pyatspi.STATE_FOCUSED) and (best is None or n.depth >= best.depth):
                best = n
        return best

    def focused_name(self):
        n = self.focused()
        return n.name if n else None

    def dump(self):
        try:
            lines = []
            for n in self.nodes(showing_only=False):
                mark = "" if n.showing else " (hidden)"
                focus = " FOCUSED" if n.states.contains(self.pyatspi.STATE_FOCUSED) else ""
                lines.append("  " * n.depth + f"[{n.role}] {n.name!r} {n.extents}{mark}{focus}")
            return "\n".join(lines)
        except Exception as e:
            return f"(the tree could not be read: {e!r})"


class Node:
    def __init__(self, acc, role, name, states, extents, depth, showing):
        self.acc, self.role, self.name, self.states = acc, role, name, states
        self.extents, self.depth, self.showing = extents, depth, showing

    def __repr__(self):
        return f"<{self.role} {self.name!r} {self.extents}>"


# ---------------------------------------------------------------- a journey

class Journey:
    """The frame around one journey: its desktop, its checks, its pictures."""

    def __init__(self, name, binary, out_dir, size=(1366, 768), language="sv"):
        self.name = name
        self.binary = binary
        self.out_dir = out_dir
        self.size = size
        self.language = language
        self.work = os.path.join(out_dir, "work", name)
        self.shots = os.path.join(out_dir, "shots")
        self.failures = []
        self.apps = []
        self.desktop = None
        self.started = time.monotonic()

    def log(self, text):
        print(f"[{time.monotonic() - self.started:6.2f} s] {text}", flush=True)

    def check(self, ok, message):
        """A check that lets the journey go on when it fails, so that one
        run tells everything that is wrong."""
        if ok:
            self.log(f"ok: {message}")
        else:
            self.log(f"FAILED: {message}")
            self.failures.append(message)
            self.shot(f"{self.name}-check{len(self.failures)}")
        return ok

    def check_equal(self, seen, wanted, message):
        return self.check(seen == wanted, f"{message}: wanted {wanted!r}, saw {seen!r}")

    def saved(self, map_id, condition, what, timeout=5):
        """Waits for the map's file to hold what was done."""
        m = self.desktop.data.wait_map(map_id, condition, what, timeout)
        self.log(f"ok: {what}")
        return m

    def soft(self, step, message):
        """Runs `step`; a Failure in it is recorded and the journey goes on."""
        try:
            step()
            self.log(f"ok: {message}")
            return True
        except Failure as e:
            self.check(False, f"{message}: {e}")
            return False

    def launch(self, args=(), language=None):
        app = App(self.desktop, self.binary, args, language or self.language)
        self.apps.append(app)
        return app

    def shot(self, name):
        try:
            path = os.path.join(self.shots, name + ".png")
            self.desktop.screenshot().save_png(path)
            return path
        except Exception as e:
            self.log(f"(no screenshot: {e!r})")
            return None

    def run(self, body):
        if os.path.isdir(self.work):
            shutil.rmtree(self.work)
        os.makedirs(self.work)
        # Pictures of an earlier run would mislead.
        for f in os.listdir(self.shots) if os.path.isdir(self.shots) else []:
            if f == self.name + ".png" or f.startswith(self.name + "-"):
                os.remove(os.path.join(self.shots, f))
        self.desktop = Desktop(self.work, self.size, self.language)
        error = None
        try:
            self.desktop.start()
            self.log(f"desktop {self.desktop.display} {self.size[0]}x{self.size[1]}, language {self.language}")
            body(self)
        except Failure as e:
            error = str(e)
        except Exception:
            error = traceback.format_exc()
        finally:
            if self.desktop.display:
                time.sleep(0.4)  # the last transition ends
                self.shot(self.name if error is None and not self.failures else self.name + "-failed")
            if error is not None:
                self.log(f"FAILED: {error}")
                self._tell_more()
            self.desktop.stop()
        if error is None and not self.failures:
            self.log(f"passed in {time.monotonic() - self.started:.1f} s; picture: "
                     f"{os.path.join(self.shots, self.name + '.png')}")
            return 0
        self.log(f"{len(self.failures) + (error is not None)} failure(s); pictures and the program's "
                 f"error output under {self.shots} and {self.work}")
        for f in self.failures:
            self.log(f"  - {f}")
        if error is not None:
            self.log(f"  - {error.strip().splitlines()[-1] if error.strip() else error}")
        return 1

    def _tell_more(self):
        os.makedirs(self.shots, exist_ok=True)
        for app in self.apps:
            err = app.stderr()
            with open(os.path.join(self.shots, f"{self.name}-stderr-{app.pid}.txt"), "w") as f:
                f.write(err)
            if err.strip():
                self.log(f"the program's error output ({app.pid}):\n{err[-3000:]}")
        for app in self.apps:
            if not app.alive():
                continue
            dump = Tree(app).dump()
            with open(os.path.join(self.shots, f"{self.name}-tree-{app.pid}.txt"), "w") as f:
                f.write(dump)
            # What shows is what tells; the whole tree is in the file.
            shown = "\n".join(line for line in dump.splitlines() if "(hidden)" not in line)
            self.log(f"accessibility tree of {app.pid}, what shows:\n{shown[:6000]}")


def missing_tools():
    tools = ["Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import", "dbus-daemon"]
    missing = [t for t in tools if shutil.which(t) is None]
    if not os.path.exists(_bus_launcher()) and shutil.which("at-spi-bus-launcher") is None:
        missing.append("at-spi-bus-launcher")
    # Only looked for: imported, it would take the buses of this process.
    import importlib.util
    if importlib.util.find_spec("pyatspi") is None:
        missing.append("pyatspi (python3-pyatspi)")
    return missing

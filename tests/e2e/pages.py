# SPDX-License-Identifier: Apache-2.0
"""What the journeys know of Corvala's screens: the names its controls give
the accessibility tree, in Swedish and English, and how a person finds and
uses them. Where another part of the program decides a key or a name, it is
in KEYS or TEXTS, so that a change there is made once."""

import os
import re
import time

from harness import Failure, Rect, Tree, wait_until

TEXTS = {
    "sv": {
        "new_map": "Skapa ny map",
        "first_map": "Skapa din första map",
        "menu": "Meny",
        "search": "Sök bland kartor",
        "back": "Tillbaka",
        "more": "Mer",
        "add_node": "Lägg till nod",
        "link": "Länka nod",
        "delete_node": "Ta bort nod",
        "trash": "Flytta till papperskorg",
        "move": "Flytta",
        "cancel": "Avbryt",
        "restore": "Återställ",
        "trash_view": r"^Papperskorg\b",
        "all_maps": r"^Alla maps\b",
        "import": "Importera JSON Canvas…",
        "all_chip": "Alla",
        "nodes_list": "Kartans noder",
        "empty_node": "Tom nod",
        "export_png": "Exportera som PNG…",
        "export_svg": "Exportera som SVG…",
        "export_canvas": "Exportera som JSON Canvas…",
        "export_pdf": "Exportera som PDF…",
        "pdf_a4": "A4-sidor",
        "pdf_more": "Fler sidor",
        "choose_file": "Välj fil…",
        "rename": "Döp om",
        "save": "Spara",
        "open": "Öppna",
    },
    "en": {
        "new_map": "Create new map",
        "first_map": "Create your first map",
        "menu": "Menu",
        "search": "Search maps",
        "back": "Back",
        "more": "More",
        "add_node": "Add node",
        "link": "Link node",
        "delete_node": "Delete node",
        "trash": "Move to trash",
        "move": "Move",
        "cancel": "Cancel",
        "restore": "Restore",
        "trash_view": r"^Trash\b",
        "all_maps": r"^All maps\b",
        "import": "Import JSON Canvas…",
        "all_chip": "All",
        "nodes_list": "The map's nodes",
        "empty_node": "Empty node",
        "export_png": "Export as PNG…",
        "export_svg": "Export as SVG…",
        "export_canvas": "Export as JSON Canvas…",
        "export_pdf": "Export as PDF…",
        "pdf_a4": "A4 pages",
        "pdf_more": "More pages",
        "choose_file": "Choose file…",
        "rename": "Rename",
        "save": "Save",
        "open": "Open",
    },
}

# Keys of the keyboard's ways through the program.
KEYS = {
    # From the canvas to the top bar and back.
    "to_top_bar": ("F6", "ctrl+Tab"),
    # With one node selected: links it to the node chosen next. The target
    # is chosen with `link_next` and the link made with `link_make`.
    "link_start": "ctrl+l",
    "link_next": "Tab",
    "link_make": "Return",
    # In an open menu: the next item, and picking it.
    "menu_next": "Down",
    "menu_pick": "Return",
}

# A gallery card: "<title>, <n> noder, <m> länkar".
CARD = re.compile(r"^(?P<title>.*), (?P<nodes>\d+) \S+, (?P<links>\d+) \S+$")


def window_title(text):
    return f"{text} — Corvala" if text else "Corvala"


class Corvala:
    """One running program, seen through its window and its tree."""

    def __init__(self, journey, app):
        self.j = journey
        self.d = journey.desktop
        self.app = app
        self.tree = Tree(app)
        self.t = TEXTS[journey.language]

    # -- finding and pressing

    def button(self, name=None, pattern=None, timeout=8):
        return self.tree.find("push button", name=name, pattern=pattern, timeout=timeout)

    def press(self, name=None, pattern=None, role="push button", timeout=8):
        node = self.tree.find(role, name=name, pattern=pattern, timeout=timeout)
        self.d.click(*node.extents.centre)
        return node

    def focused_name(self):
        return self.tree.focused_name()

    def key_until_focused(self, key, wanted, limit=40, what=None):
        """Presses `key` until the focused object's name is `wanted` (a text
        or a compiled pattern); the names passed are returned."""
        passed = []
        before = self.tree.focused()
        for _ in range(limit):
            self.d.key(key)
            # The focus moves when the program has taken the key.
            try:
                now = wait_until(lambda: (lambda f: f if f is not None and (
                    before is None or f.name != before.name or f.extents != before.extents) else None)(
                        self.tree.focused()), 1.5, "the focus to move", interval=0.05)
            except Failure:
                now = self.tree.focused()
            name = now.name if now else None
            passed.append(name)
            before = now
            if name is not None and (wanted.search(name) if hasattr(wanted, "search") else name == wanted):
                return passed
        raise Failure(f"{key} {limit} times never focused {what or wanted!r}; focus went {passed}")

    # -- the intro and the gallery

    def through_intro(self):
        """A click on the intro: the gallery is there once its add button is."""
        g = self.app.geometry()
        self.d.click(g.x + g.w // 2, g.y + g.h // 3)
        return self.wait_gallery()

    def wait_gallery(self, timeout=10):
        self.button(self.t["new_map"], timeout=timeout)
        # A screen's transition takes no clicks.
        self.d.settle()
        return Gallery(self)

    def wait_title(self, text, timeout=10):
        return self.app.wait_title(window_title(text), timeout)


class Gallery:
    def __init__(self, c):
        self.c = c
        self.grid = None  # (dx, dy, columns, card size) once seen

    def cards(self):
        found = [n for n in self.c.tree.find_all("push button") if CARD.match(n.name) and n.extents.w > 80]
        found.sort(key=lambda n: (n.extents.y, n.extents.x))
        return found

    def titles(self):
        return [CARD.match(n.name)["title"] for n in self.cards()]

    def card(self, title, timeout=8):
        def find():
            for n in self.cards():
                if CARD.match(n.name)["title"] == title:
                    return n
            return None
        return wait_until(find, timeout, f"the card of {title!r}")

    def learn_grid(self):
        """The cells' pitch and the number of columns, from a gallery with
        more than one row."""
        cards = self.cards()
        if len(cards) < 2:
            raise Failure("the grid is learnt from at least two rows of cards")
        first = cards[0].extents
        row = [n for n in cards if abs(n.extents.y - first.y) < 4]
        below = [n for n in cards if n.extents.y > first.bottom]
        if len(row) < 2 or not below:
            raise Failure(f"the grid is learnt from two rows of cards; saw {cards}")
        self.grid = (row[1].extents.x - first.x, below[0].extents.y - first.y, len(row), (first.w, first.h))
        return self.grid

    def cells(self, first):
        """Every cell of the grid that lies within the window, the first at
        `first` (the first card's place)."""
        dx, dy, columns, (w, h) = self.grid
        g = self.c.app.geometry()
        out = []
        for k in range(columns * 8):
            r = Rect(first.x + (k % columns) * dx, first.y + (k // columns) * dy, w, h)
            if r.y >= g.bottom - 40:
                break
            out.append(Rect(r.x, r.y, r.w, min(r.h, g.bottom - r.y)))
        return out

    def picture_check(self, count, cells=None):
        """The first `count` cells show a card and every other cell in the
        window shows none: a card left lying where no map is any more
        would show there."""
        cards = self.cards()
        if not cards or self.grid is None:
            return [] if count == 0 else [f"no cards to place the grid by (wanted {count})"]
        problems = []
        img = self.c.d.screenshot()
        fab = self.c.tree.find_all("push button", self.c.t["new_map"])
        for k, cell in enumerate(self.cells(cards[0].extents)[:cells]):
            area = cell.inset(14)
            if any(f.extents.intersects(cell) for f in fab) or area.h < 40:
                continue
            sharp = img.sharp_pixels(area)
            if k < count and sharp < 40:
                problems.append(f"cell {k} should show a card but is empty ({sharp})")
            elif k >= count and sharp >= 40:
                problems.append(f"cell {k} should be empty but shows something ({sharp} sharp pixels) at {cell}")
        return problems

    def open(self, title):
        """Clicks the card's picture and waits for the editor."""
        n = self.card(title)
        e = n.extents
        self.c.d.click(e.x + e.w // 2, e.y + min(65, e.h // 4))
        self.c.wait_title(title, timeout=5)
        self.c.d.settle()
        return Editor(self.c)

    def expected(self, select=None, trash=False):
        """The maps the gallery should show, from their files: those in or
        out of the trash that `select` takes, newest change first."""
        maps = [m for m in self.c.d.data.maps().values() if bool(m.get("trashed")) == trash]
        maps.sort(key=lambda m: m["updatedAt"], reverse=True)
        return [m for m in maps if select is None or select(m)]

    def check(self, label, select=None, trash=False, open_each=True, first=None):
        """The gallery card by card: the maps' titles in the order of their
        files' changes, newest first; the pictures of the cells; and each
        card opening its own map with its nodes. Leaving a map saves it, so
        that each map opened comes first. With `first`, only the first cards
        and cells are looked at (more maps than the window shows)."""
        j = self.c.j
        want = [m["title"] for m in self.expected(select, trash)][:first]
        try:
            wait_until(lambda: self.titles()[:first] == want, 5, f"the cards {want}")
        except Failure:
            pass
        seen = self.titles()[:first]
        j.check_equal(seen, want, f"{label}: the gallery's cards, newest change first")
        # Each card tells its map's counts.
        counts = [(m["title"], len(m["nodes"]), len(m["edges"])) for m in self.expected(select, trash)][:first]
        told = [(c["title"], int(c["nodes"]), int(c["links"])) for c in map(CARD.match, (n.name for n in self.cards()))]
        j.check_equal(told[:first], counts, f"{label}: each card's node and link counts")
        time.sleep(0.3)  # a card going away fades out
        problems = self.picture_check(len(want), first)
        j.check(not problems, f"{label}: the cells show exactly {len(want)} cards" +
                (": " + "; ".join(problems) if problems else ""))
        if not open_each or trash:
            return
        for m in self.expected(select, trash):
            def one():
                editor = self.open(m["title"])
                editor.check_nodes(m)
                editor.leave()
                wait_until(lambda: self.titles(), 5, "the cards back")
            j.soft(one, f"{label}: the card of {m['title']!r} opens its map")
        # Each one opened came first: the last opened leads now.
        want = [m["title"] for m in self.expected(select, trash)]
        try:
            wait_until(lambda: self.titles() == want, 5, f"the cards {want}")
        except Failure:
            pass
        j.check_equal(self.titles(), want, f"{label}: the cards after each was opened, the last opened first")


class Editor:
    def __init__(self, c):
        self.c = c

    def node_names(self):
        return sorted(n.name for n in self.c.tree.find_all("list item") if self._on_canvas(n))

    def _on_canvas(self, n):
        return n.extents is not None and n.extents.w > 20

    def node(self, name, timeout=8):
        return self.c.tree.find("list item", name=name, timeout=timeout)

    def expected_names(self, m):
        return sorted(n["text"] if n["text"].strip() else self.c.t["empty_node"] for n in m["nodes"])

    def check_nodes(self, m):
        want = self.expected_names(m)
        try:
            wait_until(lambda: self.node_names() == want, 5, f"the nodes {want}")
        except Failure:
            pass
        self.c.j.check_equal(self.node_names(), want, f"the editor of {m['title']!r} shows its nodes")

    def select(self, name):
        """Selects a node without typing into it: a click starts its text,
        Escape ends it and leaves the node selected."""
        n = self.node(name)
        self.c.d.click(*n.extents.centre)
        time.sleep(0.25)
        self.c.d.key("Escape")
        time.sleep(0.15)
        return self.node(name)

    def leave(self):
        self.c.press(self.c.t["back"])
        self.c.wait_title("")
        self.c.d.settle()


def exported(folder, name, timeout=10):
    path = os.path.join(folder, name)
    wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout, f"the file {path}")
    # Written whole, then compared again: the exporter renames a finished file into place.
    size = -1
    while size != os.path.getsize(path):
        size = os.path.getsize(path)
        time.sleep(0.2)
    return path

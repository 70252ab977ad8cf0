#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""The journeys: what a person does with Corvala from start to end, each on
a desktop of its own.

    journeys.py --bin PREFIX/bin/corvala --out DIR NAME
    journeys.py --list
"""

import argparse
import json
import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

# Nothing written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Journey, Rect, make_map, missing_tools, png_size, wait_until  # noqa: E402
from pages import KEYS, TEXTS, Corvala, Editor, exported  # noqa: E402

JOURNEYS = {}


def journey(name, size=(1366, 768), language="sv"):
    def register(fn):
        JOURNEYS[name] = (fn, size, language)
        return fn
    return register


def seed(j, specs):
    """Writes the maps before the program starts; returns them, newest first."""
    maps = [make_map(*s[:2], **s[2]) if len(s) > 2 else make_map(*s) for s in specs]
    for m in maps:
        j.desktop.data.write_map(m)
    return j.desktop.data.gallery_order()


SIX = [
    ("Alfa", ["Alfa ett", "Alfa två"], {"edges": [(0, 1)], "tags": ["arbete"], "day": 1}),
    ("Beta", ["Beta ett", ""], {"day": 2}),
    ("Gamma", ["Gamma ett", "Gamma två", "Gamma tre"], {"edges": [(0, 1), (1, 2)], "tags": ["arbete", "hem"],
                                                      "day": 3}),
    ("Delta", ["Delta ett"], {"tags": ["hem"], "day": 4}),
    ("Epsilon", ["Epsilon ett", "Epsilon två"], {"edges": [(1, 0)], "day": 5}),
    ("Zeta", ["Zeta ett", "Zeta två"], {"tags": ["arbete"], "day": 6}),
]


def start(j, args=()):
    app = j.launch(args)
    app.window()
    c = Corvala(j, app)
    gallery = c.through_intro()
    return c, gallery


def frame_on_screen(j, c, label):
    """The window with its frame lies inside the work area, its title bar
    on the screen."""
    frame = c.app.frame()
    area = j.desktop.work_area()
    j.check(frame is not None and area.contains(frame),
            f"{label}: the window's frame {frame} lies inside the work area {area}")


# ---------------------------------------------------------------- first start

def first_start(j, click):
    d = j.desktop
    t = TEXTS[j.language]
    app = j.launch()
    w = app.window()
    shown = time.monotonic()
    c = Corvala(j, app)
    j.check_equal(app.title(), "Corvala", "the first window's title")
    g = app.geometry()

    # The intro: black, with the progress bar filling at the bottom.
    bar = Rect(g.x + 48, g.bottom - 48 - 8, g.w - 96, 12)

    def filling():
        return d.screenshot().count_near(bar, (0x22, 0xD3, 0xC5), tolerance=70, step=1) > 30
    j.soft(lambda: wait_until(filling, 4, "the intro's progress bar to fill"), "the intro shows")
    j.check(not c.tree.find_all("push button", t["new_map"]), "the gallery is not there during the intro")
    j.shot(j.name + "-intro")

    if click:
        d.click(g.x + g.w // 2, g.y + g.h // 3)
        clicked = time.monotonic()
        c.button(t["new_map"], timeout=10)
        j.check(time.monotonic() - shown < 4.5,
                f"a click leads to the gallery at once ({time.monotonic() - clicked:.1f} s after it, "
                f"{time.monotonic() - shown:.1f} s after the window showed)")
    else:
        time.sleep(max(0, 3 - (time.monotonic() - shown)))
        j.check(not c.tree.find_all("push button", t["new_map"]) and filling(),
                "three seconds in, the intro still shows")
        c.button(t["new_map"], timeout=10)
        took = time.monotonic() - shown
        j.check(took >= 4, f"without a click the gallery comes after the intro's five seconds ({took:.1f} s)")

    # The empty gallery, in the language asked for.
    j.soft(lambda: c.tree.find("label", t["first_map"]), f"the empty gallery says {t['first_map']!r}")
    maps = os.path.join(d.data.root, "corvala", "maps")
    j.check(os.path.isdir(maps), f"the data folder {maps} is made")
    if os.path.isdir(maps):
        j.check_equal(oct(os.stat(maps).st_mode & 0o777), "0o700", "the maps folder is the user's alone")
    frame_on_screen(j, c, "the first window")
    j.check(d.active_window() == w, "the first window has the keyboard")


for lang in ("sv", "en"):
    for size in ((1366, 768), (1920, 1080)):
        # Each language and size once with a click, once waiting out the intro.
        click = (lang == "sv") == (size[0] == 1920)
        name = f"first_start_{lang}_{size[0]}x{size[1]}"
        journey(name, size=size, language=lang)(lambda j, click=click: first_start(j, click))


# ---------------------------------------------------------------- the gallery

@journey("open_card")
def open_card(j):
    seed(j, SIX)
    c, gallery = start(j)
    gallery.learn_grid()
    gallery.check("at start")


@journey("new_from_templates")
def new_from_templates(j):
    d = j.desktop
    # (card name in the picker, map title, node texts, edge count)
    templates = [
        ("Tom", "Ny map", [""], 0),
        ("Radial brainstorm", "Brainstorm", [""] * 7, 6),
        ("Träd", "Träd", [""] * 10, 9),
        ("Projekt", "Projekt", ["Projekt", "Mål", "Resurser", "Steg", "Risker"], 4),
        ("Jämför", "Jämför", ["", "Alternativ A", "Alternativ B", "+", "\u2212", "+", "\u2212"], 6),
        ("Fishbone", "Fishbone", ["Problem", "Människor", "Process", "Verktyg", "Material", "Miljö"], 5),
    ]
    seed(j, SIX[:5])
    c, gallery = start(j)
    gallery.learn_grid()
    for name, title, texts, edges in templates:
        def make():
            before = set(d.data.maps())
            c.press(c.t["new_map"])
            pattern = "^" + re.escape(name) + r", \d+ "
            sheet = wait_until(lambda: next((n for n in c.tree.find_all("dialog") if n.extents.h > 200), None), 5,
                               "the template picker")
            # Cards below the sheet's fold come up with the wheel.
            for _ in range(15):
                cards = c.tree.find_all("push button", pattern=pattern)
                if cards and sheet.extents.contains(cards[0].extents):
                    break
                d.move(*sheet.extents.centre)
                d.xdotool("click", 5)
                time.sleep(0.2)
            card = c.tree.find("push button", pattern=pattern)
            d.click(*card.extents.centre)
            c.wait_title(title)
            new = wait_until(lambda: [m for i, m in d.data.maps().items() if i not in before], 5,
                             f"a new map file from {name!r}")
            j.check_equal(len(new), 1, f"{name}: one new map file")
            m = new[0]
            j.check_equal(m["title"], title, f"{name}: the new map's title")
            j.check_equal([n["text"] for n in m["nodes"]], texts, f"{name}: the new map's nodes")
            j.check_equal(len(m["edges"]), edges, f"{name}: the new map's links")
            j.check(all((n["w"], n["h"]) == (140.0, 64.0) for n in m["nodes"]), f"{name}: nodes of 140 by 64")
            Editor(c).check_nodes(m)
            Editor(c).leave()
        j.soft(make, f"a new map from {name!r}")
    # The six new ones come first, the last made first.
    gallery.check("after six new maps", open_each=False, first=8)


@journey("gallery_trash_restore")
def gallery_trash_restore(j):
    d = j.desktop
    seed(j, SIX)
    c, gallery = start(j)
    gallery.learn_grid()
    victim = "Gamma"

    # A card's own button, with the pointer over the card first, as a person's is.
    def press_on_card(title, name, what):
        card = gallery.card(title)
        d.move(*card.extents.centre)
        found = [n for n in c.tree.find_all("push button", c.t[name]) if card.extents.contains(n.extents)]
        if not j.check(len(found) == 1, f"the card of {title!r} has its {what} button"):
            return False
        d.click(*found[0].extents.centre)
        return True

    # Trash a card from the middle of the first row.
    if not press_on_card(victim, "trash", "trash"):
        return
    c.press(c.t["move"])
    vid = [m["id"] for m in d.data.maps().values() if m["title"] == victim][0]
    j.saved(vid, lambda m: m["trashed"], f"{victim!r} in the trash on disk")
    gallery.check(f"after {victim!r} went to the trash")

    # The trash shows it alone, and its restore button brings it back.
    c.press(c.t["menu"])
    c.press(pattern=c.t["trash_view"])
    wait_until(lambda: gallery.titles() == [victim], 5, "the trash's one card")
    gallery.check("the trash", trash=True)
    if not press_on_card(victim, "restore", "restore"):
        return
    j.saved(vid, lambda m: not m["trashed"], f"{victim!r} back from the trash on disk")
    j.soft(lambda: wait_until(lambda: gallery.titles() == [], 5, "the trash to be empty"), "the trash empties")
    c.press(c.t["menu"])
    c.press(pattern=c.t["all_maps"])
    gallery.check(f"after {victim!r} came back")


@journey("gallery_filter_search")
def gallery_filter_search(j):
    d = j.desktop
    seed(j, SIX)
    c, gallery = start(j)
    gallery.learn_grid()

    c.press("arbete")
    gallery.check("filtered by the tag 'arbete'", lambda m: "arbete" in m["tags"])
    c.press("hem")
    gallery.check("filtered by the tag 'hem'", lambda m: "hem" in m["tags"])
    c.press(c.t["all_chip"])
    gallery.check("with the tag filter off")

    def found(needle):
        return lambda m: needle in "\x1f".join([m["title"], *m["tags"], *(n["text"] for n in m["nodes"])]).lower()

    d.key("ctrl+f")
    field = c.tree.find("text", c.t["search"])
    j.check(field.states.contains(c.tree.pyatspi.STATE_FOCUSED), "Ctrl+F puts the keys in the search field")
    d.type("ta")
    gallery.check("searching 'ta'", found("ta"))
    # Ctrl+F again selects what the field holds; the node texts are searched too.
    d.key("ctrl+f")
    d.type("två")
    gallery.check("searching 'två'", found("två"))
    d.key("ctrl+f")
    d.key("Escape")
    gallery.check("after the search is closed")


@journey("gallery_edit_return")
def gallery_edit_return(j):
    d = j.desktop
    seed(j, SIX)
    c, gallery = start(j)
    gallery.learn_grid()
    target = "Beta"
    editor = gallery.open(target)
    n = editor.node("Beta ett")
    d.click(*n.extents.centre)
    d.key("ctrl+End")
    d.type(" ändrad")
    mid = [m["id"] for m in d.data.maps().values() if m["title"] == target][0]
    j.saved(mid, lambda m: m["nodes"][0]["text"] == "Beta ett ändrad", "the edit saved")
    editor.leave()
    j.check_equal(gallery.titles()[:1], [target], "the edited map comes first")
    gallery.check("after an edit")


# ---------------------------------------------------------------- the editor

def open_single(j, m):
    """A desktop with one map, open in the editor."""
    j.desktop.data.write_map(m)
    c, gallery = start(j)
    return c, gallery.open(m["title"])


@journey("editor_mouse")
def editor_mouse(j):
    d = j.desktop
    m = make_map("Skiss", ["Ett", "Två", "Tre", ""], positions=[(-260, -80), (0, -80), (260, -80), (0, 120)])
    ids = [n["id"] for n in m["nodes"]]
    c, editor = open_single(j, m)

    def node_of(mm, i):
        return [n for n in mm["nodes"] if n["id"] == ids[i]]

    # Type into the empty node.
    empty = editor.node(c.t["empty_node"])
    d.click(*empty.extents.centre)
    d.type("Fyra åäö")
    j.saved(m["id"], lambda mm: node_of(mm, 3)[0]["text"] == "Fyra åäö", "the typed text saved")
    d.key("Escape")

    # Move "Två" by its body.
    two = editor.node("Två")
    start_at = two.extents.centre
    d.drag(start_at, (start_at[0] + 120, start_at[1] + 60))
    moved = j.saved(m["id"], lambda mm: node_of(mm, 1)[0]["x"] != 0.0, "the moved node saved")
    n = node_of(moved, 1)[0]
    j.check_equal((n["x"], n["y"]), (120.0, -20.0), "the node moved by the drag")
    j.soft(lambda: wait_until(lambda: editor.node("Två").extents.centre == (start_at[0] + 120, start_at[1] + 60),
                              3, "the node drawn where it was dropped"), "the node shows where it was dropped")

    # Resize it by its corner.
    e = editor.select("Två").extents
    d.drag((e.right, e.bottom), (e.right + 60, e.bottom + 40))
    sized = j.saved(m["id"], lambda mm: node_of(mm, 1)[0]["w"] != 140.0, "the resized node saved")
    n = node_of(sized, 1)[0]
    j.check_equal((n["w"], n["h"]), (200.0, 104.0), "the corner drag resized the node")

    # Link "Ett" to "Tre" with the link button.
    editor.select("Ett")
    c.press(c.t["link"])
    d.click(*editor.node("Tre").extents.centre)
    linked = j.saved(m["id"], lambda mm: mm["edges"], "the link saved")
    j.check_equal([(x["from"], x["to"]) for x in linked["edges"]], [(ids[0], ids[2])], "the link joins Ett to Tre")
    d.key("Escape")

    # Delete "Tre" (its link goes with it), then undo.
    editor.select("Tre")
    c.press(c.t["delete_node"])
    gone = j.saved(m["id"], lambda mm: not node_of(mm, 2), "the deletion saved")
    j.check_equal(gone["edges"], [], "the deleted node's link went with it")
    d.key("ctrl+z")
    back = j.saved(m["id"], lambda mm: node_of(mm, 2), "the undone deletion saved")
    j.check_equal([(x["from"], x["to"]) for x in back["edges"]], [(ids[0], ids[2])], "undo brings the link back")
    j.soft(lambda: editor.node("Tre"), "the node is back on the canvas")
    editor.check_nodes(back)


@journey("editor_keyboard_link")
def editor_keyboard_link(j):
    d = j.desktop
    m = make_map("Länkar", ["Först", "Sedan"], positions=[(-150, 0), (150, 0)])
    ids = [n["id"] for n in m["nodes"]]
    c, editor = open_single(j, m)
    # Tab in the canvas selects the nodes in turn.
    c.key_until_focused("Tab", "Först", limit=4)
    d.key(KEYS["link_start"])
    c.key_until_focused(KEYS["link_next"], "Sedan", limit=4)
    d.key(KEYS["link_make"])
    linked = j.saved(m["id"], lambda mm: mm["edges"], "a link made by the keyboard saved")
    j.check_equal([(x["from"], x["to"]) for x in linked["edges"]], [(ids[0], ids[1])],
                  f"{KEYS['link_start']} links the selected node to the one chosen")


@journey("editor_focus_keys")
def editor_focus_keys(j):
    """Tab in the canvas walks the nodes; these keys go from the canvas to
    the top bar and back."""
    d = j.desktop
    m = make_map("Fokus", ["Nod"], positions=[(0, 0)])
    c, editor = open_single(j, m)
    t = c.t
    top_bar = (t["back"], m["title"], t["more"], t["add_node"])
    canvas = (t["nodes_list"], "Nod")
    c.key_until_focused("Tab", "Nod", limit=3)
    for key in KEYS["to_top_bar"]:
        def there_and_back():
            d.key(key)
            wait_until(lambda: c.focused_name() in top_bar, 3, f"{key}: the focus in the top bar")
            d.key(key)
            wait_until(lambda: c.focused_name() in canvas, 3, f"{key} again: the focus back on the canvas")
        j.soft(there_and_back, f"{key} goes from the canvas to the top bar and back")


# ---------------------------------------------------------------- export and import

@journey("export")
def export(j):
    d = j.desktop
    m = make_map("Utskrift", ["Rubrik", "Punkt å", "Punkt ö"], edges=[(0, 1), (0, 2)],
                 positions=[(0, -100), (-160, 60), (160, 60)])
    c, editor = open_single(j, m)
    texts = [n["text"] for n in m["nodes"]]
    for kind, suffix in (("export_png", "png"), ("export_svg", "svg"), ("export_canvas", "canvas")):
        def one():
            c.press(c.t["more"])
            c.press(c.t[kind], role=None)
            c.press(c.t["save"], timeout=8)
            # The save dialog opens in the pictures folder, else in the home folder.
            path = exported(d.home, f"Utskrift.{suffix}")
            if suffix == "png":
                w, h = png_size(path)
                j.check(w > 200 and h > 100, f"the PNG is a picture of the map ({w}×{h})")
            elif suffix == "svg":
                root = ET.parse(path).getroot()
                j.check(root.tag.endswith("svg"), f"the SVG's root is <svg> ({root.tag})")
                shown = " ".join(t for t in root.itertext())
                j.check(all(t in shown for t in texts), "the SVG holds every node's text")
            else:
                with open(path, encoding="utf-8") as f:
                    canvas = json.load(f)
                j.check_equal(sorted(n.get("text") for n in canvas["nodes"]), sorted(texts),
                              "the JSON Canvas file's nodes")
                by_id = {n["id"]: n.get("text") for n in canvas["nodes"]}
                j.check_equal(sorted((by_id.get(e["fromNode"]), by_id.get(e["toNode"])) for e in canvas["edges"]),
                              [("Rubrik", "Punkt å"), ("Rubrik", "Punkt ö")], "the JSON Canvas file's edges")
        j.soft(one, f"the export as {suffix}")

    def pdf():
        c.press(c.t["more"])
        c.press(c.t["export_pdf"], role=None)
        c.press(c.t["pdf_a4"], role=None)
        c.press(c.t["pdf_more"])
        c.press(c.t["choose_file"])
        c.press(c.t["save"], timeout=8)
        path = exported(d.home, "Utskrift.pdf")
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
        j.check(re.search(r"^Pages:\s+2$", info, re.M) is not None, f"the PDF has the two pages chosen ({info})")
        text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True, check=True).stdout
        # The two pages meet in the map's middle, through "Rubrik": the others are whole.
        j.check(all(t in text for t in texts[1:]), f"the PDF's text holds the nodes' text ({text!r})")
    j.soft(pdf, "the export as pdf on two A4 pages")


@journey("import")
def import_canvas(j):
    d = j.desktop
    seed(j, SIX[:5])
    path = os.path.join(d.home, "Resa.canvas")
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"nodes": [{"id": "a", "type": "text", "text": "Packa", "x": 0, "y": 0, "width": 160, "height": 60},
                             {"id": "b", "type": "text", "text": "Åka", "x": 300, "y": 0, "width": 160,
                              "height": 60}],
                   "edges": [{"id": "e", "fromNode": "a", "toNode": "b"}]}, f)
    c, gallery = start(j)
    gallery.learn_grid()
    before = set(d.data.maps())
    c.press(c.t["menu"])
    c.press(c.t["import"])
    entry = c.tree.find("label", "Resa.canvas")
    d.click(*entry.extents.centre)
    c.press(c.t["open"])
    new = wait_until(lambda: [m for i, m in d.data.maps().items() if i not in before], 8, "the imported map's file")
    m = new[0]
    j.check_equal(sorted(n["text"] for n in m["nodes"]), ["Packa", "Åka"], "the imported map's nodes")
    by_id = {n["id"]: n["text"] for n in m["nodes"]}
    j.check_equal([(by_id.get(e["from"]), by_id.get(e["to"])) for e in m["edges"]], [("Packa", "Åka")],
                  "the imported map's link")
    c.wait_title(m["title"])
    Editor(c).check_nodes(m)
    Editor(c).leave()
    gallery.check("after the import")


# ---------------------------------------------------------------- the keyboard alone

@journey("keyboard_only")
def keyboard_only(j):
    """Not once the pointer: open, edit, the menu, leave, the trash."""
    d = j.desktop
    expected = seed(j, SIX[:5])
    app = j.launch()
    app.window()
    c = Corvala(j, app)
    t = c.t
    # The intro hands over by itself.
    c.wait_gallery(timeout=12)
    beta = [m for m in expected if m["title"] == "Beta"][0]

    c.key_until_focused("Tab", re.compile(r"^Beta, "), what="the card of 'Beta'")
    d.key("Return")
    c.wait_title("Beta")

    # The canvas has the keys: Tab selects a node, Enter types into it.
    c.key_until_focused("Tab", "Beta ett", limit=4)
    d.key("Return")
    d.type(" med tangenter")
    d.key("Escape")
    j.saved(beta["id"], lambda m: m["nodes"][0]["text"] == "Beta ett med tangenter", "the typed text saved")
    d.key("ctrl+n")
    d.type("Ny nod")
    d.key("Escape")
    j.saved(beta["id"], lambda m: len(m["nodes"]) == 3 and m["nodes"][2]["text"] == "Ny nod", "the new node saved")
    d.key("Delete")
    j.saved(beta["id"], lambda m: len(m["nodes"]) == 2, "the deletion saved")
    d.key("ctrl+z")
    j.saved(beta["id"], lambda m: len(m["nodes"]) == 3, "the undone deletion saved")

    # To the top bar, the menu, and rename.
    def to_top_bar():
        d.key(KEYS["to_top_bar"][0])
        wait_until(lambda: c.focused_name() in (t["back"], "Beta", t["more"], t["add_node"]),
                   3, "the focus in the top bar")
    if j.soft(to_top_bar, f"{KEYS['to_top_bar'][0]} moves the keys to the top bar"):
        def menu():
            c.key_until_focused("Tab", t["more"], limit=10)
            d.key("Return")
            c.key_until_focused(KEYS["menu_next"], t["rename"], limit=10)
            d.key(KEYS["menu_pick"])
            # The rename dialog's field takes the keys, its text selected.
            wait_until(lambda: (lambda f: f is not None and f.role in ("text", "entry"))(c.tree.focused()), 3,
                       "the title field focused")
            d.type("Beta omdöpt")
            d.key("Return")
            j.saved(beta["id"], lambda m: m["title"] == "Beta omdöpt", "the new title saved")
            c.wait_title("Beta omdöpt")
        j.soft(menu, "the menu's rename, by the keyboard")
        # Back to the top bar if the keys went back to the canvas.
        f = c.tree.focused()
        if f is None or f.role in ("list", "list item"):
            d.key(KEYS["to_top_bar"][0])
        c.key_until_focused("Tab", t["back"], limit=12)
        d.key("Return")
    else:
        # Without the way to the top bar the rest cannot be reached.
        return
    c.wait_title("")
    j.soft(lambda: trash_by_keys(j, c, beta["id"]), "the map goes to the trash by the keyboard")


def trash_by_keys(j, c, map_id):
    """Delete on a focused card asks, and Enter answers with the default:
    move it. In the trash, Enter in the question whether to delete for
    good is Cancel."""
    d, t = j.desktop, c.t
    title = d.data.map(map_id)["title"]
    card = re.compile("^" + re.escape(title) + ", ")
    c.key_until_focused("Tab", card, what=f"the card of {title!r}")
    d.key("Delete")
    c.tree.find("push button", t["move"])
    d.key("Return")
    j.saved(map_id, lambda m: m["trashed"], "Enter in 'Flytta till papperskorg?' moves the map there")

    c.key_until_focused("Tab", t["menu"], limit=40)
    d.key("Return")
    c.key_until_focused("Tab", re.compile(t["trash_view"]), limit=12)
    d.key("Return")
    c.key_until_focused("Tab", card, what="the card in the trash")
    d.key("Delete")
    c.tree.find("push button", t["cancel"])
    d.key("Return")
    c.tree.absent("push button", t["cancel"])
    time.sleep(0.5)
    j.check(d.data.map(map_id) is not None, "Enter in 'Ta bort permanent?' deletes nothing")


@journey("dialog_keys")
def dialog_keys(j):
    """The gallery's questions answered by Enter, without the pointer."""
    expected = seed(j, SIX[:5])
    app = j.launch()
    app.window()
    c = Corvala(j, app)
    c.wait_gallery(timeout=12)
    trash_by_keys(j, c, [m for m in expected if m["title"] == "Gamma"][0]["id"])


# ---------------------------------------------------------------- what a screen reader finds

@journey("accessibility")
def accessibility(j):
    d = j.desktop
    seed(j, SIX[:5])
    c, gallery = start(j)
    t = c.t

    def unnamed():
        return [n for n in c.tree.nodes() if n.showing and n.role in c.tree.CONTROL_ROLES and not n.name.strip()]

    j.check_equal(unnamed(), [], "the gallery's controls all have names")
    j.check(len(gallery.cards()) == 5, "the gallery's five cards are in the tree")
    for opener, what in ((t["menu"], "the side drawer"), (t["new_map"], "the template picker")):
        c.press(opener)
        wait_until(lambda: c.tree.find_all("dialog"), 3, f"{what} open")
        d.settle()
        j.check_equal(unnamed(), [], f"with {what} open, every control has a name")
        d.key("Escape")
        wait_until(lambda: not c.tree.find_all("dialog"), 3, f"{what} closed")
    j.soft(lambda: c.key_until_focused("Tab", t["menu"], limit=1), "after Tab, the focused object is the menu button")
    first_card = re.compile("^" + re.escape(gallery.titles()[0]) + ", ")

    def walk():
        passed = c.key_until_focused("Tab", first_card, limit=20, what="the first card")
        j.check(all(passed), f"every stop of the Tab walk is reported by name: {passed}")
    if not j.soft(walk, "Tab reaches the cards"):
        return

    # The editor: its controls, its nodes, its menu.
    d.key("Return")
    first = d.data.gallery_order()[0]
    c.wait_title(first["title"])
    editor = Editor(c)
    editor.check_nodes(first)
    j.check_equal(unnamed(), [], "the editor's controls all have names")

    def node_field():
        c.key_until_focused("Tab", first["nodes"][0]["text"], limit=4)
        d.key("Return")
        field = wait_until(lambda: (lambda f: f if f and f.role in ("text", "entry") else None)(c.tree.focused()), 3,
                           "the node's text field focused")
        text = field.acc.queryText().getText(0, -1)
        j.check_equal(text, first["nodes"][0]["text"], "typing into a node, the focused field holds its text")
    j.soft(node_field, "typing into a node is reported")
    d.key("Escape")
    c.press(t["more"])
    items = wait_until(lambda: [n for n in c.tree.nodes() if n.showing and n.role in ("menu item", "list item")
                                and n.extents and n.extents.w > 200], 3, "the menu's items")
    j.check(all(n.name.strip() for n in items), f"the menu's items have names: {[n.name for n in items]}")
    j.check_equal(unnamed(), [], "with the menu open, every control has a name")
    d.key("Escape")


# ---------------------------------------------------------------- one program per data folder

@journey("second_start")
def second_start(j):
    d = j.desktop
    seed(j, SIX[:3])
    path = os.path.join(d.home, "Andra.canvas")
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"nodes": [{"id": "a", "type": "text", "text": "Från andra", "x": 0, "y": 0, "width": 160,
                              "height": 60}], "edges": []}, f)
    c, gallery = start(j)
    first_window = c.app.window()
    # Out of sight: openbox's "show the desktop".
    d.key("super+d")
    wait_until(lambda: d.client_geometry(first_window) is None, 5, "the window hidden")
    before = set(d.data.maps())

    second = j.launch([path])
    code = second.wait_exit(15)
    j.check_equal(code, 0, "the second start exits cleanly")
    new = wait_until(lambda: [m for i, m in d.data.maps().items() if i not in before], 8,
                     "the second start's file imported")
    j.check_equal([n["text"] for n in new[0]["nodes"]], ["Från andra"], "the file handed over is imported")
    j.soft(lambda: c.wait_title(new[0]["title"]), "the first window opens the imported map")
    j.soft(lambda: wait_until(lambda: d.client_geometry(first_window) is not None, 5, "the window shown again"),
           "the first window is shown again")
    j.soft(lambda: wait_until(lambda: d.active_window() == first_window, 5, "the first window active"),
           "the first window is raised and has the keyboard")
    j.check(c.app.alive(), "the first program still runs")


# ---------------------------------------------------------------- quit and start again

@journey("quit_restart")
def quit_restart(j):
    d = j.desktop
    m = make_map("Kvar", ["Spara mig"], positions=[(0, 0)])
    c, editor = open_single(j, m)
    # Somewhere of its own, so that coming back there means something: moved
    # and made smaller as openbox lets a person, with Alt and a drag.
    g = c.app.geometry()
    d.drag((g.right - 40, g.bottom - 40), (g.right - 300, g.bottom - 200), button=3, modifier="alt")
    g = wait_until(lambda: (lambda now: now if now.w < g.w else None)(c.app.geometry()), 5, "the window made smaller")
    d.drag((g.x + 300, g.y + 300), (g.x + 350, g.y + 360), modifier="alt")
    wait_until(lambda: c.app.geometry().y > g.y, 5, "the window moved")
    d.settle()
    kept = c.app.geometry()
    j.log(f"the window is at {kept}")
    n = editor.node("Spara mig")
    d.click(*n.extents.centre)
    d.key("ctrl+End")
    d.type(" nu")
    d.key("ctrl+q")  # at once: quitting saves as leaving does
    code = c.app.wait_exit(10)
    j.check_equal(code, 0, "Ctrl+Q quits cleanly")
    saved = d.data.map(m["id"])
    j.check_equal(saved["nodes"][0]["text"], "Spara mig nu", "the edit made just before quitting is saved")

    app = j.launch()
    app.window()
    again = Corvala(j, app)
    g = app.geometry()
    j.check(abs(g.x - kept.x) <= 1 and abs(g.y - kept.y) <= 1 and (g.w, g.h) == (kept.w, kept.h),
            f"the window comes back where it was: {kept}, now {g}")
    frame_on_screen(j, again, "the window started again")
    gallery = again.through_intro()
    editor = gallery.open("Kvar")
    j.soft(lambda: editor.node("Spara mig nu"), "the edit is there after starting again")


# ---------------------------------------------------------------- running them

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", help="the installed bin/corvala")
    parser.add_argument("--out", help="where the pictures and scratch folders go")
    parser.add_argument("--list", action="store_true", help="print the journeys' names")
    parser.add_argument("name", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(JOURNEYS))
        return 0
    if args.name not in JOURNEYS:
        parser.error(f"no journey {args.name!r}; --list names them")
    missing = missing_tools()
    if missing:
        print("missing: " + ", ".join(missing) + " (scripts/setup.sh installs them)")
        return 77
    fn, size, language = JOURNEYS[args.name]
    return Journey(args.name, os.path.abspath(args.bin), os.path.abspath(args.out), size, language).run(fn)


if __name__ == "__main__":
    sys.exit(main())

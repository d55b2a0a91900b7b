#!/usr/bin/env python3
"""Writes the program's icon drawings (one SVG per drawing) and the file and art columns of
icons.csv, whose first column lists every icon name the program asks for (add a name there,
and its drawing here).

One style for all: a 24-unit grid, 2-unit round strokes in currentColor (the theme picks
the colour when the icons are embedded), accents in four fixed colours. Run it from any
folder after changing a drawing; the SVG files and the table are committed.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

RED = "#d9453a"
AMBER = "#e3a21a"
GREEN = "#2e9e4f"
BLUE = "#2f7fd8"
INK = "currentColor"


def path(d, stroke=INK, fill="none", width=None):
    w = f' stroke-width="{width}"' if width else ""
    return f'<path d="{d}" stroke="{stroke}" fill="{fill}"{w}/>'


def fillpath(d, colour=INK):
    return f'<path d="{d}" stroke="none" fill="{colour}"/>'


def circle(cx, cy, r, stroke=INK, fill="none"):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" stroke="{stroke}" fill="{fill}"/>'


def dot(cx, cy, r=1.2, colour=INK):
    return circle(cx, cy, r, "none", colour)


def rect(x, y, w, h, rx=0, stroke=INK, fill="none"):
    r = f' rx="{rx}" ry="{rx}"' if rx else ""
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}"{r} stroke="{stroke}" fill="{fill}"/>'


def fillrect(x, y, w, h, colour=INK, rx=0):
    return rect(x, y, w, h, rx, "none", colour)


def line(x1, y1, x2, y2, stroke=INK):
    return path(f"M{x1} {y1}L{x2} {y2}", stroke)


def poly(points, stroke=INK, fill="none", close=False):
    tag = "polygon" if close else "polyline"
    pts = " ".join(f"{x},{y}" for x, y in points)
    return f'<{tag} points="{pts}" stroke="{stroke}" fill="{fill}"/>'


# Motifs, each a list of elements.

def arrow(direction, colour=INK, cx=12, cy=12, size=8):
    """A straight arrow pointing up, down, left or right."""
    s = size
    shapes = {
        "up": f"M{cx} {cy + s}V{cy - s}M{cx - s * 0.75} {cy - s * 0.25}L{cx} {cy - s}L{cx + s * 0.75} {cy - s * 0.25}",
        "down": f"M{cx} {cy - s}V{cy + s}M{cx - s * 0.75} {cy + s * 0.25}L{cx} {cy + s}L{cx + s * 0.75} {cy + s * 0.25}",
        "left": f"M{cx + s} {cy}H{cx - s}M{cx - s * 0.25} {cy - s * 0.75}L{cx - s} {cy}L{cx - s * 0.25} {cy + s * 0.75}",
        "right": f"M{cx - s} {cy}H{cx + s}M{cx + s * 0.25} {cy - s * 0.75}L{cx + s} {cy}L{cx + s * 0.25} {cy + s * 0.75}",
    }
    return [path(shapes[direction], colour)]


def chevron(direction, cx=12, cy=12, s=4, colour=INK):
    pts = {
        "up": [(cx - 2 * s, cy + s), (cx, cy - s), (cx + 2 * s, cy + s)],
        "down": [(cx - 2 * s, cy - s), (cx, cy + s), (cx + 2 * s, cy - s)],
        "left": [(cx + s, cy - 2 * s), (cx - s, cy), (cx + s, cy + 2 * s)],
        "right": [(cx - s, cy - 2 * s), (cx + s, cy), (cx - s, cy + 2 * s)],
    }
    return [poly(pts[direction], colour)]


def page(fold=True):
    if fold:
        return [path("M6 3h8l4 4v14H6zM14 3v4h4")]
    return [path("M6 3h12v18H6z")]


def folder():
    return [path("M3 5h6l2 2h10v12H3z")]


def folder_open():
    return [path("M3 19V5h6l2 2h8v3"), path("M3 19l3-9h16l-3 9z")]


def monitor():
    return [rect(3, 4, 18, 12, 1), path("M9 20h6M12 16v4")]


def gear(cx=12, cy=12, r_out=9, r_in=6.6, teeth=8, hole=2.8, colour=INK):
    pts = []
    for i in range(teeth * 2):
        a0 = math.pi * 2 * i / (teeth * 2)
        a1 = math.pi * 2 * (i + 1) / (teeth * 2)
        r = r_out if i % 2 == 0 else r_in
        for a in (a0 + 0.08, a1 - 0.08):
            pts.append((round(cx + r * math.cos(a), 2), round(cy + r * math.sin(a), 2)))
    return [poly(pts, colour, close=True), circle(cx, cy, hole, colour)]


def tick(colour=INK, scale=1.0, dx=0, dy=0):
    return [path(f"M{4 * scale + dx} {12 * scale + dy}l{5 * scale} {5 * scale}L{20 * scale + dx} {6 * scale + dy}", colour)]


def cross(colour=INK, a=6, b=18):
    return [path(f"M{a} {a}L{b} {b}M{b} {a}L{a} {b}", colour)]


def plus(colour=INK, cx=12, cy=12, s=7):
    return [path(f"M{cx} {cy - s}V{cy + s}M{cx - s} {cy}H{cx + s}", colour)]


def badge_circle(colour):
    return [circle(12, 12, 9.5, "none", colour)]


def triangle(colour=AMBER):
    return [path("M12 2.5L22.5 20.5H1.5z", "none", colour)]


def info_badge():
    return badge_circle(BLUE) + [path("M12 11v6", "#ffffff"), dot(12, 7.5, 1.3, "#ffffff")]


def error_badge():
    return badge_circle(RED) + [path("M8.5 8.5l7 7M15.5 8.5l-7 7", "#ffffff")]


def warning_badge():
    return triangle() + [path("M12 9v5", "#1e1e1e"), dot(12, 17.3, 1.2, "#1e1e1e")]


def question_badge():
    return badge_circle(BLUE) + [path("M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.8.4-1 .9-1 1.7", "#ffffff"),
                                 dot(12, 16.8, 1.2, "#ffffff")]


def success_badge():
    return badge_circle(GREEN) + [path("M7.5 12.5l3 3 6-6.5", "#ffffff")]


def dock_frame(region, hover):
    """A dock marker: a frame with the target region filled."""
    fill = BLUE if hover else INK
    regions = {
        "left": (4, 4, 6, 16), "right": (14, 4, 6, 16), "top": (4, 4, 16, 6),
        "bottom": (4, 14, 16, 6), "inside": (7, 7, 10, 10), "insert": (10, 4, 4, 16),
    }
    x, y, w, h = regions[region]
    out = [rect(3, 3, 18, 18, 1.5)]
    out.append(fillrect(x, y, w, h, fill, 0.5))
    return out


def cylinder(cx=12, top=5, bottom=19, rx=7, ry=2.5, colour=INK):
    return [
        path(f"M{cx - rx} {top}a{rx} {ry} 0 1 0 {2 * rx} 0a{rx} {ry} 0 1 0 {-2 * rx} 0", colour),
        path(f"M{cx - rx} {top}V{bottom}a{rx} {ry} 0 0 0 {2 * rx} 0V{top}", colour),
    ]


def dial(colour=INK, needle=True):
    out = [path("M4.2 17A9 9 0 1 1 19.8 17", colour)]
    if needle:
        out.append(path("M12 14l4-6", RED))
        out.append(dot(12, 14, 1.6, colour))
    return out


def can_bus_lines():
    return [path("M2 9h20M2 15h20"), dot(6, 9, 1.6), dot(18, 15, 1.6)]


def keycap():
    return [rect(3, 6, 18, 12, 2)]


def lines(ys, x1=5, x2=19):
    return [path("".join(f"M{x1} {y}H{x2}" for y in ys))]


def magnifier(cx=10.5, cy=10.5, r=6):
    return [circle(cx, cy, r), path(f"M{cx + r * 0.7} {cy + r * 0.7}L21 21")]


def padlock(open_=False, colour=INK):
    shackle = "M8 11V7a4 4 0 0 1 8 0" + ("" if open_ else "v4")
    return [rect(5, 11, 14, 10, 1.5, colour), path(shackle, colour), dot(12, 16, 1.4, colour)]


def pencil_shape():
    return [path("M4 20l1-5L15.5 4.5l4 4L9 19z"), path("M13.5 6.5l4 4")]


def clock(cx=12, cy=12, r=9):
    return [circle(cx, cy, r), path(f"M{cx} {cy - r * 0.55}V{cy}l{r * 0.4} {r * 0.3}")]


def screen_rect():
    return [rect(3, 5, 18, 14, 1.5)]


def gauge_frame():
    return [rect(2.5, 2.5, 19, 19, 2)]


def star(filled):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = 9.5 if i % 2 == 0 else 4
        pts.append((round(12 + r * math.cos(a), 2), round(12.8 + r * math.sin(a), 2)))
    return [poly(pts, AMBER if filled else INK, AMBER if filled else "none", close=True)]


def upload_tray():
    return [path("M4 15v5h16v-5")]


def play_triangle(fill=GREEN):
    return [path("M8 5v14l11-7z", fill, fill)]




def round_button(inner, colour):
    return [circle(12, 12, 10, colour)] + inner


# The drawings, by file stem.
D = {}

D["alarms"] = [path("M6 17V11a6 6 0 0 1 12 0v6l2 2H4zM10 21h4"), path("M3 6l2-2M21 6l-2-2", RED)]
D["animation"] = [rect(3, 6, 12, 12, 1), path("M18 8v8M21 9.5v5")]
D["app-update"] = [circle(12, 12, 9), path("M12 7v9M8 12l4 4 4-4", GREEN)]
D["arrow-back"] = arrow("left")
D["arrow-forward"] = arrow("right")
D["arrow-up"] = arrow("up")
D["arrow-down"] = arrow("down")
D["beacon"] = round_button([circle(12, 12, 4, AMBER, AMBER)], INK)
D["beacon-hover"] = round_button([circle(12, 12, 5.5, AMBER, AMBER)], BLUE)
D["beacon-press"] = round_button([circle(12, 12, 4, RED, RED)], BLUE)
D["big_checklist"] = [rect(4, 3, 16, 18, 1.5), path("M7 8l1.5 1.5L11 7M7 13l1.5 1.5L11 12", GREEN),
                      path("M13 8.5h4M13 13.5h4M7 17.5h10")]
D["big_connection_mgr"] = [rect(2, 3, 9, 7, 1), rect(13, 14, 9, 7, 1), path("M6.5 10v7.5H13", BLUE),
                            dot(6.5, 17.5, 1.4, BLUE)]
D["big_error"] = error_badge()
D["big_globe"] = [circle(12, 12, 9), path("M3 12h18M12 3c-4 4.5-4 13.5 0 18M12 3c4 4.5 4 13.5 0 18")]
D["big_info"] = info_badge()
D["big_question"] = question_badge()
D["big_recycle"] = [path("M19 12a7 7 0 0 1-12.5 4.3M5 12a7 7 0 0 1 12.5-4.3"),
                    path("M18 3.5v4.5h-4.5M6 20.5V16h4.5", GREEN)]
D["big_success"] = success_badge()
D["big_warning"] = warning_badge()
D["bigfolder"] = folder()
D["binoculars"] = [circle(7, 15, 4), circle(17, 15, 4), path("M5 11l2-6h3v10M19 11l-2-6h-3v10M10 9h4")]
D["box-checked"] = [rect(4, 4, 16, 16, 2, BLUE, BLUE), path("M7.5 12l3 3 6-6", "#ffffff")]
D["box-unchecked"] = [rect(4, 4, 16, 16, 2)]
D["brightness"] = [circle(12, 12, 4), path("M12 2v2M12 20v2M2 12h2M20 12h2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4"
                                           "M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4")]
D["calculate"] = [rect(5, 3, 14, 18, 2), rect(8, 6, 8, 3), dot(9, 13), dot(12, 13), dot(15, 13), dot(9, 17),
                  dot(12, 17), dot(15, 17)]
D["camera"] = [path("M3 8h4l2-3h6l2 3h4v11H3z"), circle(12, 13, 3.5)]
D["can-bus"] = can_bus_lines() + [path("M6 9v6M18 9v6")]
D["can-message"] = [rect(3, 7, 18, 10, 1.5), path("M7 7v10M11 7v10", BLUE)]
D["can-node"] = [rect(7, 3, 10, 8, 1.5), path("M12 11v4M2 19h20"), dot(12, 19, 1.8)]
D["can-signal"] = [path("M2 17h4V7h4v10h4V7h4v10h4")]
D["can-signal-info"] = [path("M2 14h3V6h3v8h3V6h3v8")] + [circle(17.5, 17.5, 5, "none", BLUE),
                                                          path("M17.5 17v3", "#ffffff"),
                                                          dot(17.5, 14.8, 0.9, "#ffffff")]
D["channels"] = [path("M3 7h18M3 12h18M3 17h18"), dot(7, 7, 1.8, BLUE), dot(14, 12, 1.8, BLUE), dot(10, 17, 1.8, BLUE)]
D["chevron-up"] = chevron("up")
D["chevron-down"] = chevron("down")
D["chevron-left"] = chevron("left")
D["chevron-right"] = chevron("right")
D["chevron-right-double"] = chevron("right", cx=9) + chevron("right", cx=16)
D["clipboard"] = [path("M9 4H6v17h12V4h-3"), rect(9, 2.5, 6, 3, 1)]
D["close"] = cross()
D["cog"] = gear()
D["cogs"] = gear(9, 9, 7, 5.2, 8, 2) + gear(17, 17, 5, 3.6, 6, 1.4)
D["collapse-left"] = chevron("left", cx=9, s=3.5) + [path("M19 4v16")]
D["colours"] = [circle(12, 8, 5, "none", RED), circle(8, 15, 5, "none", GREEN), circle(16, 15, 5, "none", BLUE)]
D["connect"] = [path("M8 12h8"), path("M2 12h3M19 12h3"), rect(5, 8, 3, 8, 1), rect(16, 8, 3, 8, 1),
                dot(12, 12, 1.5, GREEN)]
D["convert"] = [path("M4 9h14M14 5l4 4-4 4"), path("M20 15H6M10 11l-4 4 4 4", BLUE)]
D["copy"] = [rect(8, 8, 12, 13, 1.5), path("M16 8V4H4v13h4")]
D["countdown"] = clock() + [path("M9 1.5h6")]
D["cross"] = cross(RED)
D["cut"] = [circle(7, 17, 3), circle(17, 17, 3), path("M9 15L18 3M15 15L6 3")]
D["debug"] = [rect(7, 8, 10, 12, 5), path("M12 8v12M4 13h3M17 13h3M5 8l2 2M19 8l-2 2M9 5l1.5 2M15 5l-1.5 2")]
D["delete"] = [path("M4 6h16M9 6V3h6v3M6 6l1 15h10l1-15"), path("M10 10v7M14 10v7", RED)]
D["disconnect"] = [path("M2 12h3M19 12h3"), rect(5, 8, 3, 8, 1), rect(16, 8, 3, 8, 1), path("M10 9l4 6M14 9l-4 6", RED)]
D["display"] = monitor()
D["display-all"] = [path("M6 14H2V3h13v3"), rect(8, 7, 14, 10, 1), path("M12.5 21h5M15 17v4")]
D["dock_autohide"] = [rect(3, 3, 18, 18, 1.5), path("M8 3v18"), chevron("right", cx=14, s=2.5)[0]]
for side in ("left", "right", "top", "bottom", "inside", "insert"):
    D[f"dock_{side}"] = dock_frame(side, False)
    D[f"dock_{side}_hover"] = dock_frame(side, True)
D["dock_btn_locked"] = padlock(False)
D["dock_btn_unlocked"] = padlock(True)
D["dock_btn_split"] = [rect(3, 4, 18, 16, 1.5), path("M12 4v16")]
D["dock_btn_nosplit"] = [rect(3, 4, 18, 16, 1.5)]
D["dock_close"] = cross(INK, 7, 17)
D["dock_config"] = chevron("down", s=3.5)
D["dock_dotdotdot"] = [dot(5, 12, 1.8), dot(12, 12, 1.8), dot(19, 12, 1.8)]
D["dock_group_off"] = [rect(3, 6, 12, 12, 1.5), path("M18 6v12M21 6v12")]
D["dock_group_on"] = [rect(3, 6, 12, 12, 1.5, BLUE), path("M18 6v12M21 6v12", BLUE)]
D["dock_markers"] = [rect(9, 2, 6, 6, 1), rect(9, 16, 6, 6, 1), rect(2, 9, 6, 6, 1), rect(16, 9, 6, 6, 1),
                     fillrect(10, 10, 4, 4, BLUE, 0.5)]
D["dock_pinned"] = [path("M9 3h6M10 3v7l-3 4h10l-3-4V3M12 14v7")]
D["download"] = arrow("down", cy=10, size=7) + upload_tray()
D["drop-down"] = [path("M7 10l5 5 5-5z", INK, INK)]
D["empty"] = [rect(0, 0, 24, 24, 0, "none", "none")]
D["error"] = error_badge()
D["events"] = [path("M13 2L5 14h6l-1 8 8-12h-6z", AMBER)]
D["expand-right"] = chevron("right", cx=15, s=3.5) + [path("M5 4v16")]
D["firmware-upload"] = [rect(6, 12, 12, 9, 1), path("M9 12v-1M12 12v-1M15 12v-1M9 21v1M12 21v1M15 21v1")] + \
    arrow("up", cy=6, size=4, colour=GREEN)
D["fit-bounds"] = [path("M3 8V3h5M16 3h5v5M21 16v5h-5M8 21H3v-5"), rect(8, 8, 8, 8, 1, BLUE)]
D["folder"] = folder()
D["folder-open"] = folder_open()
D["folder-open-drop"] = folder_open() + arrow("down", colour=BLUE, cx=17, cy=6, size=4)
D["format-bold"] = [path("M7 4h6a4 4 0 0 1 0 8H7zM7 12h7a4 4 0 0 1 0 8H7z", INK, "none", 2.5)]
D["format-italic"] = [path("M10 4h8M6 20h8M14 4l-4 16")]
D["format-underlined"] = [path("M7 4v7a5 5 0 0 0 10 0V4M5 21h14")]
D["fullscreen"] = [path("M3 9V3h6M15 3h6v6M21 15v6h-6M9 21H3v-6")]
D["general"] = [rect(3, 4, 18, 16, 1.5), path("M7 9h10M7 13h10M7 17h6")]
D["go"] = play_triangle()
D["graphic-single"] = [rect(3, 4, 18, 16, 1.5), path("M3 17l5-5 4 4 3-3 6 6"), dot(16, 9, 1.8, AMBER)]
D["graphic-multi"] = [path("M6 3h15v13"), rect(2, 7, 15, 14, 1.5), path("M2 18l4-4 3 3 3-3 5 5"), dot(13, 11, 1.5, AMBER)]
D["group"] = [rect(3, 3, 18, 18, 1.5), rect(7, 7, 5, 5, 0.5), rect(12, 12, 5, 5, 0.5)]
D["ungroup"] = [path("M3 7V3h4M17 3h4v4M21 17v4h-4M7 21H3v-4"), rect(6, 6, 5, 5, 0.5), rect(13, 13, 5, 5, 0.5)]
D["help"] = question_badge()
D["history"] = [path("M4 12a8 8 0 1 0 2.3-5.7"), path("M3 4v4h4"), path("M12 8v4l3 2")]
D["home"] = [path("M3 11l9-8 9 8M5 9.5V21h14V9.5"), path("M10 21v-6h4v6")]
D["image"] = D["graphic-single"]
D["info"] = info_badge()
D["insert-row"] = [rect(3, 2, 18, 5, 1), rect(3, 17, 18, 5, 1)] + plus(GREEN, 12, 12, 2.5)
D["key"] = [circle(7.5, 12, 4), path("M11.5 12H21M18 12v3M15 12v2.5")]
D["keyboard"] = keycap() + [dot(7, 10, 1), dot(10, 10, 1), dot(13, 10, 1), dot(16, 10, 1), path("M8 14.5h8")]
D["label"] = [path("M3 6h12l6 6-6 6H3z"), dot(7, 12, 1.4)]
D["lap-timing"] = [path("M5 21V3M5 4h13l-3 4 3 4H5")] + [fillrect(5.9, 4.9, 3.5, 3.6), fillrect(9.4, 8.4, 3.5, 3.6)]
D["layout-edit"] = [rect(3, 3, 12, 12, 1), path("M3 9h12M9 3v12"), path("M13 21l.7-3.5 5.8-5.8 2.8 2.8-5.8 5.8z", BLUE)]
D["layout-lock"] = [rect(3, 3, 12, 12, 1), path("M3 9h12M9 3v12")] + [rect(14, 15, 8, 6, 1, AMBER, AMBER),
                                                                    path("M15.8 15v-2a2.2 2.2 0 0 1 4.4 0v2", AMBER)]
D["layout-lock-black"] = [rect(3, 3, 12, 12, 1), path("M3 9h12M9 3v12"), rect(14, 15, 8, 6, 1, INK, INK),
                          path("M15.8 15v-2a2.2 2.2 0 0 1 4.4 0v2")]
D["led-group"] = [circle(6, 12, 3, "none", RED), circle(12, 12, 3, "none", AMBER), circle(18, 12, 3, "none", GREEN),
                  rect(1.5, 7, 21, 10, 2)]
D["led-rule"] = [circle(7, 8, 4, "none", GREEN), path("M14 6h7M14 10h5M3 16h18M3 20h12")]
D["link-add"] = [path("M10 14a4 4 0 0 1 0-5.7l3-3a4 4 0 0 1 5.7 5.7l-1.5 1.5"),
                 path("M14 10a4 4 0 0 1 0 5.7l-3 3a4 4 0 0 1-5.7-5.7l1.5-1.5")] + plus(GREEN, 19, 19, 3)
D["link-break"] = [path("M9 7l2-2a4 4 0 0 1 5.7 5.7l-2 2M15 17l-2 2a4 4 0 0 1-5.7-5.7l2-2"),
                   path("M4 4l3 3M20 20l-3-3M4 9h2M9 4v2", RED)]
D["lock"] = padlock(False)
D["log-channel"] = [path("M3 3v18h18"), path("M6 16l4-5 3 3 6-7", BLUE)]
D["logger"] = cylinder() + [path("M5 12a7 2.5 0 0 0 14 0")]
D["logic"] = [path("M4 7h4M4 17h4M16 12h4M8 4h3a8 8 0 0 1 0 16H8z")]
D["lowside-driver"] = [path("M12 2v5M12 17v5M8 7h8v10H8z"), path("M4 22h16"), path("M10 10l2 2 2-2", AMBER)]
D["minus"] = [path("M5 12h14")]
D["more-horiz"] = D["dock_dotdotdot"]
D["navigate"] = [path("M3 11l18-8-8 18-2-8z")]
D["new"] = page() + plus(GREEN, 12, 15, 3)
D["night"] = [path("M20 14.5A8.5 8.5 0 1 1 9.5 4a7 7 0 0 0 10.5 10.5z")]
D["obdii"] = [path("M3 7h18l-2 10H5z"), dot(8, 11, 1), dot(12, 11, 1), dot(16, 11, 1), dot(10, 14, 1), dot(14, 14, 1)]
D["obdii-db"] = cylinder(10, 6, 18, 6, 2) + [path("M14 20h8M18 14v8", GREEN)]
D["obdii-scan"] = [path("M2 7h14l-1.5 8h-11z"), dot(6, 10, 1), dot(9, 10, 1), dot(12, 10, 1)] + \
    [circle(17.5, 16.5, 3.5, BLUE), path("M20 19l2.5 2.5", BLUE)]
D["odometer"] = [rect(2, 7, 20, 10, 1.5), path("M7 7v10M12 7v10M17 7v10")]
D["page"] = page(False) + lines([8, 12, 16], 9, 15)
D["paragraph-left"] = [path("M4 5h16M4 9h10M4 13h16M4 17h10")]
D["paragraph-center"] = [path("M4 5h16M7 9h10M4 13h16M7 17h10")]
D["paragraph-right"] = [path("M4 5h16M10 9h10M4 13h16M10 17h10")]
D["paragraph-justify"] = [path("M4 5h16M4 9h16M4 13h16M4 17h16")]
D["paste"] = [path("M9 4H5v17h5"), rect(8, 2.5, 6, 3, 1), rect(12, 10, 9, 11, 1.5), path("M14 4h3v6")]
D["pdu"] = [rect(3, 5, 18, 14, 1.5), path("M7 9h3M7 12h3M7 15h3"), dot(15, 9, 1.2, GREEN), dot(15, 12, 1.2, GREEN),
            dot(15, 15, 1.2, RED)]
D["pencil"] = pencil_shape()
D["play"] = round_button([path("M10 7.5v9l7-4.5z", GREEN, GREEN)], INK)
D["play-hover"] = round_button([path("M10 7.5v9l7-4.5z", GREEN, GREEN)], BLUE)
D["stop"] = round_button([rect(8, 8, 8, 8, 1, RED, RED)], INK)
D["stop-hover"] = round_button([rect(8, 8, 8, 8, 1, RED, RED)], BLUE)
D["plus"] = plus()
D["program-clock"] = [rect(3, 5, 12, 14, 1.5), path("M6 19v2M12 19v2M6 5V3M12 5V3")] + \
    [circle(17, 16, 5, INK, "none"), path("M17 13.5V16l1.5 1", BLUE)]
D["properties"] = [rect(4, 3, 16, 18, 1.5), dot(8, 8, 1.2), dot(8, 12, 1.2), dot(8, 16, 1.2), path("M11 8h5M11 12h5M11 16h5")]
D["question"] = question_badge()
D["radio-checked"] = [circle(12, 12, 8), circle(12, 12, 4, "none", BLUE)]
D["radio-unchecked"] = [circle(12, 12, 8)]
D["redo"] = [path("M20 9H9a5 5 0 0 0 0 10h4"), path("M16 5l4 4-4 4")]
D["undo"] = [path("M4 9h11a5 5 0 0 1 0 10h-4"), path("M8 5L4 9l4 4")]
D["refresh"] = [path("M20 12a8 8 0 1 1-2.3-5.7"), path("M21 3v5h-5", BLUE)]
D["reset-default"] = [path("M4 12a8 8 0 1 0 2.3-5.7"), path("M3 3v5h5"), dot(12, 12, 2, BLUE)]
D["save"] = [path("M4 4h13l3 3v13H4z"), path("M8 4v5h7V4M7 20v-6h10v6")]
D["saveas"] = [path("M4 4h13l3 3v6M13 20H4V4"), path("M8 4v5h7V4M7 20v-6h6"), path("M15 21l.6-3 4.9-4.9 2.4 2.4-4.9 4.9z", BLUE)]
D["screen-clear"] = screen_rect() + cross(RED, 9, 15)
D["screen-duplicate"] = [rect(7, 8, 15, 12, 1.5), path("M3 16V4h15")]
D["search"] = magnifier()
D["select-all"] = [path("M4 8V4h4M10 4h4M16 4h4v4M20 10v4M20 16v4h-4M14 20h-4M8 20H4v-4M4 14v-4"),
                   rect(8, 8, 8, 8, 0.5, "none", BLUE)]
D["select-none"] = [path("M4 8V4h4M10 4h4M16 4h4v4M20 10v4M20 16v4h-4M14 20h-4M8 20H4v-4M4 14v-4")]
D["serialnum"] = [path("M4 6h16v12H4z"), path("M7 9v6M9.5 9v6M12 9v6M15.5 9v6M17 9v6")]
D["shift-lights"] = [circle(4, 14, 2, "none", GREEN), circle(9, 11, 2, "none", GREEN), circle(15, 11, 2, "none", AMBER),
                     circle(20, 14, 2, "none", RED), path("M2 19q10-10 20 0")]
D["simulator"] = monitor()[:1] + [path("M9 20h6M12 16v4"), path("M10 7.5v5l4.5-2.5z", GREEN, GREEN)]
D["skip"] = [path("M5 5l9 7-9 7z"), path("M18 5v14")]
D["snap"] = [path("M6 4v8a6 6 0 0 0 12 0V4h-4v8a2 2 0 0 1-4 0V4z"), path("M6 8h4M14 8h4", RED)]
D["star-border"] = star(False)
D["star-filled"] = star(True)
D["tacho-round"] = [circle(12, 12, 9.5)] + [path("M7 16l-1 1M5 12H4M7 8l-.8-.8M12 6V5M17 8l.8-.8M19 12h1"),
                                            path("M12 12l4.5-3", RED), dot(12, 12, 1.6)]
D["theme"] = [circle(12, 12, 9), fillpath("M12 3a9 9 0 0 1 0 18z")]
D["tick"] = tick(GREEN)
D["timer"] = clock(12, 13, 8) + [path("M10 2h4M12 2v3M19 5l1.5 1.5")]
D["track"] = [path("M5 20c-2.5 0-3.5-3-1.5-4.5L13 5c1.5-1.5 4-1.5 5 .5l2.5 5c1 2.5-.5 4.5-3 4.5H13l-3 3.5"
                   "c-1 1-2 1.5-3 1.5z"), path("M15 10.5v4", RED)]
D["units"] = [path("M3 16l13-13 5 5-13 13z"), path("M7 12l2 2M10 9l3 3M13 6l2 2")]
D["update"] = [path("M20 12a8 8 0 0 1-14 5.3M4 12a8 8 0 0 1 14-5.3"), path("M18 3v4h-4M6 21v-4h4", GREEN)]
D["upload"] = arrow("up", cy=11, size=7) + upload_tray()
D["upload-go"] = arrow("up", GREEN, cy=11, size=7) + upload_tray()
D["usage-stats"] = [path("M3 21h18"), rect(5, 12, 3, 6), rect(10.5, 6, 3, 12, 0, BLUE), rect(16, 9, 3, 9)]
D["warning"] = warning_badge()
D["warning-overlay"] = [path("M12 8L20 22H4z", "none", AMBER), path("M12 13v4", "#1e1e1e", "none", 1.6),
                        dot(12, 19.4, 0.9, "#1e1e1e")]
D["warningmsg"] = [path("M3 4h18v12H9l-5 4v-4H3z"), path("M12 7v4", AMBER), dot(12, 13.5, 1.1, AMBER)]
D["wn95"] = page() + [path("M8.5 11l1.2 6 1.8-4 1.8 4 1.2-6", BLUE)]
D["wrench"] = [path("M14.5 3.5a5 5 0 0 0-5.2 7L3.5 16.3a2 2 0 0 0 2.8 2.8l5.8-5.8a5 5 0 0 0 7-5.2l-3 3-2.8-.6-.6-2.8z")]
# Stacking: the selected (blue) shape and the others, each drawn only where it shows.
D["z-raise"] = [path("M8 8H3v10h10v-5"), rect(8, 3, 10, 10, 1, BLUE)] + arrow("up", INK, 20, 19, 3)
D["z-lower"] = [path("M8 8V3h10v10h-5", BLUE), rect(3, 8, 10, 10, 1)] + arrow("down", INK, 20, 19, 3)
D["z-to-front"] = [path("M7 11H3V3h8v4M17 13h4v8h-8v-4"), rect(7, 7, 10, 10, 1, BLUE)]
D["z-to-back"] = [path("M11 7h6v6M13 17H7v-6", BLUE), rect(3, 3, 8, 8, 1), rect(13, 13, 8, 8, 1)]
D["zoom-in"] = magnifier() + [path("M10.5 8v5M8 10.5h5")]
D["zoom-out"] = magnifier() + [path("M8 10.5h5")]

# Gauge kinds: a framed miniature of each gauge.
G = {}
G["animation"] = [rect(5, 7, 9, 10, 1), path("M17 9v6M19.5 10.5v3")]
G["arc"] = [path("M5 17a7 7 0 1 1 14 0"), path("M5 17a7 7 0 0 1 3.3-6", BLUE)]
G["bar-hs"] = [rect(5, 9, 14, 6, 0.5), fillrect(6, 10, 7, 4, BLUE)]
G["bar-ht"] = [rect(5, 9, 14, 6, 0.5), fillrect(6, 10, 7, 4, BLUE), path("M5 18h14M8 18v-1.5M12 18v-1.5M16 18v-1.5")]
G["bar-vs"] = [rect(9, 5, 6, 14, 0.5), fillrect(10, 11, 4, 7, BLUE)]
G["bar-vt"] = [rect(9, 5, 6, 14, 0.5), fillrect(10, 11, 4, 7, BLUE), path("M18 5v14M18 8h-1.5M18 12h-1.5M18 16h-1.5")]
G["bar-tacho"] = [path("M5 17q0-10 14-10"), path("M5 17q0-6 6-8.8", BLUE)]
G["bit"] = [circle(12, 12, 4, "none", GREEN)]
G["camera"] = [path("M5 9h3l1.5-2h5L16 9h3v8H5z"), circle(12, 13, 2.2)]
G["cross-hair"] = [circle(12, 12, 4.5), path("M12 5v4M12 15v4M5 12h4M15 12h4")]
G["file-explorer"] = [path("M5 7h4l1.5 1.5H19V17H5z"), path("M8 12h8M8 14.5h5")]
G["graph"] = [path("M5 6v12h14"), path("M7 15l3-4 3 2 5-6", BLUE)]
G["group"] = [rect(5, 5, 6, 6, 0.5), rect(13, 13, 6, 6, 0.5), path("M13 8h4v3M11 16H8v-3")]
G["image"] = [path("M5 16l4-4 3 3 2-2 5 5"), dot(15, 9, 1.5, AMBER)]
G["limiter"] = [path("M5 16h14"), path("M5 12h9", BLUE), path("M15 8v10", RED)]
G["menu"] = [path("M6 8h12M6 12h12M6 16h12"), fillrect(5, 10.5, 14, 3, BLUE, 0.5)]
G["needle"] = [path("M6 16a6 6 0 1 1 12 0"), path("M12 16l3.5-5", RED), dot(12, 16, 1.4)]
G["onscreen-led"] = [circle(12, 12, 4.5, "none", RED), circle(12, 12, 6.5)]
G["round-tacho"] = [circle(12, 12, 6.5), path("M12 12l3.5-2.5", RED), path("M8.5 14.5l-1 .7M8 10.5H7M16 10.5h1")]
G["shape"] = [rect(5, 10, 8, 8, 0.5), circle(15, 9, 4, BLUE)]
G["text"] = [path("M7 7h10M12 7v11")]
G["text-history"] = [path("M6 8h12M6 12h12M6 16h8")]
G["text-input"] = [rect(5, 8, 14, 8, 1), path("M9 10v4", BLUE)]
G["text-msg"] = [path("M6 7h12v8h-7l-3 3v-3H6z")]
G["unknown"] = [path("M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.8.4-1 .9-1 1.7"), dot(12, 16.8, 1.2)]
G["value"] = [path("M6 9v6M8.5 9h3v3h-3v3h3M14 9h3v6h-3z")]
G["warning"] = [path("M12 6L19 18H5z", "none", AMBER), path("M12 10v4", "#1e1e1e", "none", 1.5), dot(12, 15.8, 0.8, "#1e1e1e")]
for kind, drawing in G.items():
    D[f"gauge-{kind}"] = gauge_frame() + drawing

# Names the program asks for, with the drawing that serves each and, for the standard
# actions, the desktop's own art.
ART = {
    "new.png": "wxART_NEW", "folder-open.png": "wxART_FILE_OPEN", "save.png": "wxART_FILE_SAVE",
    "saveas.png": "wxART_FILE_SAVE_AS", "undo.png": "wxART_UNDO", "redo.png": "wxART_REDO",
    "cut.png": "wxART_CUT", "copy.png": "wxART_COPY", "paste.png": "wxART_PASTE",
    "delete.png": "wxART_DELETE", "search.png": "wxART_FIND", "help.png": "wxART_HELP",
    "refresh.png": "wxART_REFRESH", "fullscreen.png": "wxART_FULL_SCREEN",
}


def stem_of(name):
    for suffix in (".48x48.png", ".16x16.png", ".png", ".svg"):
        if name.endswith(suffix):
            return name[: -len(suffix)]
    raise ValueError(name)


def svg_text(elements):
    body = "\n  ".join(elements)
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">\n'
            '<g stroke-width="2" stroke-linecap="round" stroke-linejoin="round">\n  '
            f"{body}\n</g>\n</svg>\n")


def main():
    with open(os.path.join(HERE, "icons.csv")) as f:
        names = [row.split(",")[0].strip() for row in f.read().splitlines()[1:] if row.strip()]
    rows = []
    for name in names:
        stem = stem_of(name)
        if stem not in D:
            raise SystemExit(f"no drawing for {name}")
        rows.append((name, stem + ".svg", ART.get(name, "")))
    used = {r[1] for r in rows}
    for old in os.listdir(HERE):
        if old.endswith(".svg") and old not in used:
            os.remove(os.path.join(HERE, old))
    for stem in sorted({stem_of(n) for n in names}):
        with open(os.path.join(HERE, stem + ".svg"), "w") as f:
            f.write(svg_text(D[stem]))
    with open(os.path.join(HERE, "icons.csv"), "w") as f:
        f.write("name,file,art\n")
        for row in sorted(rows):
            f.write(",".join(row) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The menu page editor as a person uses it.

Makes a project of three titles of one ffmpeg-made clip whose 16:9 menu page shows them at
60, 330 and 600 across, 250 up, 200 x 150 (the last one framed), and a static text; opens
it in the installed-layout program under an Xvfb of its own and, on the "menu" tab, with real pointer and key events: drags the second
title left until it snaps beside the first (a screenshot taken mid-drag shows the yellow
guide), resizes the third by its bottom-right corner, nudges the first three units right
with the arrow key, and selects the first two with a rubber band and nudges both. Closing
the window answers the save question with "Save"; the saved package holds the new frames.
Screenshots go into BUILD_DIR/screenshots.

    menu_editor_journey.py INSTALL_PREFIX BUILD_DIR PROJECT_MAKER
"""
import os
import plistlib
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import main_window_journey as journey  # noqa: E402

DESIGN_W, DESIGN_H = 854.0, 480.0


class Canvas:
    """Design points (y up) to screen points, as the canvas maps them."""

    def __init__(self, extents):
        self.x, self.y, self.w, self.h = extents.x, extents.y, extents.width, extents.height
        k = max(DESIGN_W / (self.w - 16), DESIGN_H / (self.h - 16), 0.01)
        fitted = DESIGN_W / k
        self.pixels = max(fitted, 1.0) / DESIGN_W

    def screen(self, x, y):
        return (round(self.x + self.w / 2 + (x - DESIGN_W / 2) * self.pixels),
                round(self.y + self.h / 2 - (y - DESIGN_H / 2) * self.pixels))


def xdo(*args):
    subprocess.run(['xdotool', *[str(a) for a in args]], check=True, timeout=30)


def drag(canvas, start, end, steps=10, held=None):
    """A press at start, moves to end and a release; held() runs before the release."""
    sx, sy = canvas.screen(*start)
    xdo('mousemove', sx, sy)
    xdo('mousedown', 1)
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i / steps
        y = start[1] + (end[1] - start[1]) * i / steps
        xdo('mousemove', *canvas.screen(x, y))
    if held:
        held()
    xdo('mouseup', 1)


def yellow(shot, points):
    colours = [pixel(shot, x, y) for x, y in points]
    return any(r > 180 and g > 180 and b < 120 for r, g, b in colours)


def click(canvas, point):
    xdo('mousemove', *canvas.screen(*point))
    xdo('click', 1)


def pixel(shot, x, y):
    """The (r, g, b) of one pixel of a picture, read by ImageMagick."""
    out = subprocess.run(['convert', shot, '-crop', '1x1+%d+%d' % (x, y), '-depth', '8',
                          'txt:-'], capture_output=True, text=True, timeout=60).stdout
    found = re.search(r'\((\d+),(\d+),(\d+)', out.splitlines()[-1])
    return tuple(int(v) for v in found.groups()) if found else (0, 0, 0)


def saved_title_frames(package):
    """The frames of the title thumbnails (type 1) in the saved package, in archive order."""
    with open(os.path.join(package, 'project.data'), 'rb') as f:
        archive = plistlib.load(f)
    objects = archive['$objects']

    def value(v):
        return objects[v.data] if isinstance(v, plistlib.UID) else v

    frames = []
    for obj in objects:
        if not isinstance(obj, dict) or '$class' not in obj:
            continue
        if objects[obj['$class'].data].get('$classname') != 'DVDPageItem':
            continue
        if value(obj.get('type')) != 1:
            continue
        text = value(obj['itemFrame'])
        frames.append([float(v) for v in re.findall(r'-?[\d.]+', text)])
    return frames


def spumux_buttons(maker, package):
    """The frame size and the button rectangles (x0, y0, x1, y1, rows from the top) of the
    package's first menu as production describes it to spumux."""
    out = subprocess.run([maker, '--buttons', package], capture_output=True, text=True,
                         timeout=120, check=True).stdout
    width, height = (float(v) for v in re.search(r'^size (\d+) (\d+)', out, re.M).groups())
    buttons = [tuple(float(v) for v in found) for found in re.findall(
        r'<button [^>]*x0="(\d+)" y0="(\d+)" x1="(\d+)" y1="(\d+)"', out)]
    return width, height, buttons


def on_disc(frame, width, height):
    """A design frame (854 x 480, y up) as a rectangle of frame pixels, rows from the top."""
    x, y, w, h = frame
    sx, sy = width / DESIGN_W, height / DESIGN_H
    return (x * sx, height - (y + h) * sy, (x + w) * sx, height - y * sy)


def near(frame, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(frame, expected))


def inside(prefix, build, home, maker):
    import pyatspi
    check = journey.check
    shots = os.path.join(build, 'screenshots')
    os.makedirs(shots, exist_ok=True)
    package, _ = journey.make_package(home, maker)
    check(os.path.isdir(package), 'the project of three titles and a text is made')
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora'), package],
                                   env=os.environ)
        window = journey.eventually(lambda: journey.frame_named(pyatspi, 'Journey'))
        check(window, 'the window "Journey" is shown')
        tab = journey.find(window, 'page tab', 'menu')
        check(tab, 'the "menu" tab')
        box = tab.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        xdo('mousemove', box.x + box.width // 2, box.y + box.height // 2)
        xdo('click', 1)
        items = journey.eventually(lambda: journey.find(window, None, 'Menu items'))
        check(items, 'the canvas of the menu page')
        canvas = journey.eventually(
            lambda: Canvas(items.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
            if items.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width > 100 else None)
        check(canvas, 'the canvas has its size')

        # The second title, dragged 64 units left, snaps with its left edge on the first's
        # right edge (260); the guide shows while the button is held.
        snap = os.path.join(shots, 'menu-journey-snap.png')
        # The guide's column between the two titles, away from the horizontal guide at 250.
        column = [(x + dx, y) for x, y in (canvas.screen(260, v) for v in range(300, 390, 6))
                  for dx in (-1, 0, 1)]

        def guide_shown():
            subprocess.run(['import', '-window', 'root', snap], timeout=60, check=True)
            return yellow(snap, column)

        shown = []
        drag(canvas, (430, 325), (366, 325),
             held=lambda: shown.append(journey.eventually(guide_shown, 20, 0.5)))
        check(shown[0], 'the vertical guide shows at x 260 in the mid-drag screenshot')
        check(journey.eventually(lambda: journey.frame_named(pyatspi, 'Journey*'), 20),
              'the window is marked edited after the drag')

        # The third title by its bottom-right handle: 20 units right grows it by 40 about its
        # centre (it is framed, so it keeps its proportions).
        click(canvas, (700, 325))
        drag(canvas, (802, 248), (822, 248), steps=5)

        # The first title, nudged three units right.
        click(canvas, (160, 325))
        for _ in range(3):
            xdo('key', 'Right')

        # A rubber band over the first two, then one nudge moves both.
        drag(canvas, (20, 470), (520, 300))
        xdo('key', 'Right')
        subprocess.run(['import', '-window', 'root', os.path.join(shots, 'menu-journey.png')],
                       timeout=60)

        journey.close_and_save(pyatspi, program, 'Journey')
        frames = saved_title_frames(package)
        if len(frames) != 3:
            print('package holds:', os.listdir(package), flush=True)
        check(len(frames) == 3, 'the saved page has its three titles (%d)' % len(frames))
        frames.sort(key=lambda f: f[0])
        print('saved frames:', frames, flush=True)
        check(near(frames[0], [64, 250, 200, 150], 0.01),
              'the first title moved 4 units right by the arrow key: %s' % frames[0])
        check(near(frames[1], [261, 250, 200, 150], 0.01),
              'the second title snapped to 260 and moved with the band: %s' % frames[1])
        check(near(frames[2], [580, 235, 240, 180], 4),
              'the third title grew about its centre: %s' % frames[2])
        width, height, buttons = spumux_buttons(maker, package)
        print('spumux buttons:', buttons, flush=True)
        for frame in frames:
            wanted = on_disc(frame, width, height)
            check(any(near(button, wanted, 2) for button in buttons),
                  'spumux has a button where the canvas showed %s: %s' % (frame, wanted))
        return 0
    finally:
        journey.stop(program)
        journey.stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    sys.exit(journey.outside(*sys.argv[1:4], script=os.path.abspath(__file__)))

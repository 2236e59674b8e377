#!/usr/bin/python3
"""The content list as a person uses it.

Starts the installed-layout program under an Xvfb of its own (main_window_journey's
set-up), and through the accessibility bus and real pointer events (xdotool):
imports three videos through the "Open Media" panel, typing their names, and sees three
titles in order; drags the third title above the first and sees the order change (a
screenshot with the insertion line showing is saved); drags one clip onto another and
sees them merged into chapters; lets a row go on the tab's button bar and sees it stay;
drops a row outside the list and sees it deleted.

    content_list_journey.py INSTALL_PREFIX BUILD_DIR
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_window_journey import application, eventually, find, frame_named, outside, stop  # noqa: E402
from main_window_journey import check as plain_check  # noqa: E402

BUILD = None


def check(condition, what):
    """As main_window_journey's, with a screenshot of the screen when it fails."""
    if not condition and BUILD:
        subprocess.run(['import', '-window', 'root',
                        os.path.join(BUILD, 'content-list-failed.png')], timeout=60)
    plain_check(condition, what)


def named(node, name):
    """The first node of that name, whatever its role."""
    return find(node, None, name)


def centre(pyatspi, node, dx=0):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2 + dx, box.y + box.height // 2


def top(pyatspi, node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y


def xdotool(*args):
    subprocess.run(['xdotool'] + [str(a) for a in args], check=True, timeout=30)


def drag(start, end, steps=12, shot=None):
    """Press at start, move in steps to end, release; a screenshot before the release."""
    xdotool('mousemove', *start)
    time.sleep(0.2)
    xdotool('mousedown', 1)
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        xdotool('mousemove', x, y)
        time.sleep(0.05)
    time.sleep(0.3)
    if shot:
        subprocess.run(['import', '-window', 'root', shot], timeout=60)
    xdotool('mouseup', 1)


def make_clips(folder):
    paths = []
    for name, colour in (('first', 'red'), ('second', 'green'), ('third', 'blue')):
        path = os.path.join(folder, name + '.mp4')
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                        'testsrc=size=320x240:rate=25:duration=3', '-f', 'lavfi', '-i',
                        'sine=sample_rate=48000:duration=3', '-c:v', 'mpeg4', '-c:a', 'aac',
                        path], check=True, timeout=120)
        paths.append(path)
    return paths


def open_media_panel(pyatspi, window, button, check=check):
    """Presses the content list's button of that name; the "Open Media" panel it opens and
    the panel's file name field."""
    add = eventually(lambda: find(window, 'push button', button))
    check(add, 'the "%s" button' % button)
    add.queryAction().doAction(0)
    panel = eventually(lambda: find(application(pyatspi), 'dialog', 'Open Media'))
    check(panel, 'the "Open Media" panel opens')
    field = eventually(lambda: find(panel, 'text'))
    check(field, 'the panel has a file name field')
    return panel, field


def import_media(pyatspi, window, paths, check=check):
    """Imports the files through "Add Video" and the "Open Media" panel, typing their paths."""
    panel, field = open_media_panel(pyatspi, window, 'Add Video', check)
    # The paths, quoted, typed into the panel's field as a person types several files.
    xdotool('mousemove', *centre(pyatspi, field))
    xdotool('click', 1)
    typed = ' '.join('"%s"' % path for path in paths)
    xdotool('type', '--delay', 5, typed)
    check(eventually(lambda: field.queryText().getText(0, -1) == typed, 20),
          'the %d paths are typed into the field' % len(paths))
    button = eventually(lambda: find(panel, 'push button', 'Add'))
    check(button, 'the panel\'s button reads "Add"')
    button.queryAction().doAction(0)


def inside(prefix, build, home):
    global BUILD
    BUILD = build
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        media = os.path.join(home, 'media')
        os.makedirs(media)
        make_clips(media)
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora')], env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'))
        check(window, 'the main window is shown')
        import_media(pyatspi, window, [os.path.join(media, n)
                                       for n in ('first.mp4', 'second.mp4', 'third.mp4')])
        rows = [eventually(lambda n=n: named(window, n), 60) for n in ('first', 'second', 'third')]
        check(all(rows), 'three clips named first, second and third')
        titles = [eventually(lambda n=n: named(window, n)) for n in ('Title_1', 'Title_2', 'Title_3')]
        check(all(titles), 'three titles Title_1 to Title_3')
        ys = [top(pyatspi, r) for r in rows]
        check(ys == sorted(ys), 'the clips stand in the order of the panel')

        # The third title above the first: drop in the upper half of the first title's block.
        shot = os.path.join(build, 'content-list-insertion-line.png')
        drag(centre(pyatspi, titles[2], 60), (centre(pyatspi, titles[0], 60)[0],
                                               centre(pyatspi, titles[0])[1] - 4), shot=shot)
        check(os.path.exists(shot), 'screenshot with the insertion line saved to ' + shot)

        def order():
            clips = [named(window, n) for n in ('first', 'second', 'third')]
            if not all(clips):
                return None
            ys = [top(pyatspi, c) for c in clips]
            return ys[2] < ys[0] < ys[1]
        check(eventually(order, 20), 'the third title now stands first')

        # The clip "second" onto the clip "first": they merge into chapters.
        second, first = named(window, 'second'), named(window, 'first')
        drag(centre(pyatspi, second, 150), centre(pyatspi, first, 150))
        merged = eventually(lambda: named(window, 'Merge_Videos'), 20)
        check(merged, 'a merged clip "Merge_Videos" appears')
        check(eventually(lambda: named(window, '2 video chapters'), 20), 'it shows 2 video chapters')
        shot = os.path.join(build, 'content-list-merged.png')
        subprocess.run(['import', '-window', 'root', shot], timeout=60)

        # The clip "third" let go on the tab's own button bar: nothing is deleted.
        third = named(window, 'third')
        bar = named(window, 'Content list buttons')
        check(bar, 'the tab\'s button bar')
        drag(centre(pyatspi, third, 150), centre(pyatspi, bar))
        time.sleep(1)
        check(named(window, 'third') is not None and named(window, 'Title_2') is not None,
              'the clip let go on the button bar is still listed, in its title')

        # The title of "third" dropped outside the list: deleted.
        third = named(window, 'third')
        box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        drag(centre(pyatspi, third, 150), (box.x + box.width + 100, box.y + box.height + 100))
        check(eventually(lambda: named(window, 'third') is None, 20),
              'the clip dropped outside the list is gone')
        check(eventually(lambda: frame_named(pyatspi, 'Untitled*'), 20),
              'the window is marked edited')
        return 0
    finally:
        stop(program)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:5]))
    sys.exit(outside(*sys.argv[1:3], script=__file__))

#!/usr/bin/python3
"""The disc preview worked from the keyboard, in the real window.

Writes the disc journey's package of four 2 s clips (disc-journey-project: a top page whose
"Title_1" opens a sub page and whose "Title_2" plays one clip; pages of 1 s), starts the
installed-layout program on it under an Xvfb of its own with a private session bus and the
accessibility bus, presses "Preview" and then works the menu as with a remote: with no
button lit, Left lights the last one ("Title_2") and Return plays it. The played and left
times, found through AT-SPI by their descriptions, then add up to the 2 s of the title
instead of the 1 s of a menu page. Saves screenshots of the menu and of the title into the
build folder.

    preview_keys_journey.py INSTALL_PREFIX BUILD_DIR PROJECT_MAKER
Inside the session bus it runs itself again with --inside.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from disc_journey import make_package, shot  # noqa: E402
from holiday_journey import top_window  # noqa: E402
from main_window_journey import (check, eventually, find,  # noqa: E402
                                 frame_named, outside, press, stop)


def seconds(label):
    """The seconds a "hh:mm:ss" label shows; None when it shows no time."""
    try:
        hours, minutes, secs = (int(part) for part in label.description.split(':'))
    except Exception:
        return None
    return hours * 3600 + minutes * 60 + secs


def key(name):
    subprocess.run(['xdotool', 'key', name], check=True, timeout=30)


def inside(prefix, build, home, maker):
    package = make_package(home, prefix, maker)
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora'), package],
                                   env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Journey'))
        check(window, 'the hand-over opened the package: the window is "Journey"')
        # The pointer away from where the preview opens: no button is lit by the mouse.
        subprocess.run(['xdotool', 'mousemove', '0', '0'], check=True, timeout=30)
        check(press(pyatspi, 'Preview'), '"Preview" is pressed')
        preview = eventually(lambda: top_window(pyatspi, 'Disc preview'), 30)
        check(preview, 'the "Disc preview" window opens')
        check(find(preview, None, 'Disc picture'), 'it shows the disc\'s picture')
        played = eventually(lambda: find(preview, 'label', 'Time played'), 20)
        left = find(preview, 'label', 'Time left')
        check(played and left, 'the time played and the time left are found by what they are')
        check(find(preview, None, 'Seek bar'), 'the seek bar is named')

        def length():
            a, b = seconds(played), seconds(left)
            return None if a is None or b is None else a + b

        # A menu page of 1 s: played and left add up to 1 s, give or take the rounding.
        check(eventually(lambda: length() == 1, 20),
              'the preview starts on a menu page of 1 s (%s + %s)' % (played.description, left.description))
        shot(build, 'preview-keys-menu.png')
        # The picture has the keyboard focus from the start. With no button lit, Left lights
        # the last one, "Title_2". A 1 s page that starts again in between clears the light,
        # and Return then plays nothing: the page is still there and the keys go again.
        title = False
        for _ in range(4):
            key('Left')
            key('Return')
            title = eventually(lambda: length() == 2, 3, 0.05)
            if title:
                break
        check(title, 'Left and Return play the last button\'s title of 2 s (%s + %s)'
              % (played.description, left.description))
        shot(build, 'preview-keys-title.png')
        return 0
    finally:
        stop(program)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    sys.exit(outside(*sys.argv[1:4], script=__file__))

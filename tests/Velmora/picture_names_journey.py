#!/usr/bin/python3
"""Many picture names typed into the picture panel, and the window keeps answering.

Starts the installed-layout program under an Xvfb of its own (main_window_journey's
set-up), with a screen reader's listener for every event the windows send. "Add Picture"
opens the "Open Media" panel; the folder of 40 ffmpeg-made photos is typed into its field
with Return, then the photos' paths, quoted and separated by spaces, as a keyboard user
names several files. All the while the field is read over the accessibility bus, as a
screen reader reads it: the longest wait for an answer while the names are typed, and while
the 40 photos are added after "Add", is printed and must stay short. The photos then stand
in the content list as one slideshow. The same again with 40 more photos through the
slideshow editor's own "Select" panel, until its strip shows all 80.

    picture_names_journey.py INSTALL_PREFIX BUILD_DIR
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_window_journey import (check_with_screenshot, eventually, find,  # noqa: E402
                                 frame_named, outside, stop)
from content_list_journey import centre, open_media_panel, xdotool  # noqa: E402
from slideshow_journey import open_editor, shown  # noqa: E402

PHOTOS = 40
# The longest a screen reader may wait for an answer while a person types or the photos
# are added.
ANSWER_SECONDS = 0.5
# A screen reader's part: it takes every event the windows send, as a reader does.
READER = """
import pyatspi
pyatspi.Registry.registerEventListener(lambda event: None, 'object:', 'focus:', 'window:')
pyatspi.Registry.start()
"""


def make_photos(folder, prefix):
    """PHOTOS camera-sized JPEGs named PREFIX01.jpg, PREFIX02.jpg, …; their names."""
    os.makedirs(folder)
    subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                    'testsrc=size=2400x1800:rate=1:duration=%d' % PHOTOS, '-q:v', '3',
                    os.path.join(folder, prefix + '%02d.jpg')], check=True, timeout=300)
    return [prefix + '%02d.jpg' % (i + 1) for i in range(PHOTOS)]


def longest_wait(ask, until, limit):
    """Asks again and again until until() holds or limit seconds pass; the longest any one
    question, ask() or until(), took to be answered, and whether until() came to hold."""
    def timed(question):
        start = time.monotonic()
        try:
            answer = question()
        except Exception:
            answer = None  # the bus timed out: measured all the same
        return answer, time.monotonic() - start

    longest = 0.0
    end = time.monotonic() + limit
    while time.monotonic() < end:
        _, asked = timed(ask)
        held, checked = timed(until)
        longest = max(longest, asked, checked)
        if held:
            return longest, True
        time.sleep(0.02)
    return longest, False


def measured(check, what, wait):
    """Prints and checks a longest_wait: what came to be, and answering all the while."""
    longest, done = wait
    print('longest wait for an answer while %s: %.2f s' % (what, longest), flush=True)
    check(done, 'the %s' % what)
    check(longest <= ANSWER_SECONDS,
          'the program answers within %.1f s while the %s (%.2f s)'
          % (ANSWER_SECONDS, what, longest))


def add_photos(pyatspi, check, panel, field, folder, names, button, ask, added):
    """In the panel, goes into the folder, types the photos' paths and presses the button;
    checks that the program answers ask() within ANSWER_SECONDS while the names are typed
    and until added() holds."""
    def shown():
        return field.queryText().getText(0, -1)

    # The panel in the photos' folder, its rows listed, as a person first looks at them.
    xdotool('mousemove', *centre(pyatspi, field))
    xdotool('click', 1)
    xdotool('type', '--delay', 5, folder)
    xdotool('key', 'Return')
    check(eventually(lambda: shown() == '', 20), 'the panel goes into the photos\' folder')
    time.sleep(1)
    typed = ' '.join('"%s"' % os.path.join(folder, name) for name in names)
    typing = subprocess.Popen(['xdotool', 'type', '--delay', '5', typed])
    measured(check, '%d names are typed' % len(names),
             longest_wait(shown, lambda: shown() == typed, 180))
    typing.wait(60)

    press = eventually(lambda: find(panel, 'push button', button))
    check(press, 'the panel\'s button reads "%s"' % button)
    press.queryAction().doAction(0)
    measured(check, '%d photos are added' % len(names), longest_wait(ask, added, 240))


def inside(prefix, build, home):
    check = check_with_screenshot(os.path.join(build, 'picture-names-failed.png'))
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = reader = None
    try:
        import pyatspi
        first = os.path.join(home, 'photos')
        second = os.path.join(home, 'more')
        first_names, second_names = make_photos(first, 'p'), make_photos(second, 'q')
        # A screen reader listens to what the windows tell of themselves.
        reader = subprocess.Popen(['/usr/bin/python3', '-c', READER])
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora')], env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'))
        check(window, 'the main window is shown')

        panel, field = open_media_panel(pyatspi, window, 'Add Picture', check)
        add_photos(pyatspi, check, panel, field, first, first_names, 'Add',
                   lambda: window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS),
                   lambda: find(window, None, 'PhotoSlideshow') is not None)
        # Five seconds a photo.
        check(eventually(lambda: find(window, None, '00:03:20'), 20),
              'the photos stand in the content list as a slideshow of %d' % PHOTOS)

        # The editor's own "Select" panel, forty more.
        editor, strip = open_editor(pyatspi, window, check)
        check(strip and eventually(lambda: strip.childCount == PHOTOS, 30),
              'the strip shows the %d photos' % PHOTOS)
        add = eventually(lambda: find(editor, 'push button', 'Add'), 20)
        check(add, 'the editor\'s "Add" button')
        add.queryAction().doAction(0)
        select = eventually(lambda: shown(pyatspi, 'dialog', 'Select'), 30)
        check(select, 'the editor\'s "Add" opens the "Select" panel')
        field = eventually(lambda: find(select, 'text'), 20)
        check(field, 'the panel has a file name field')
        add_photos(pyatspi, check, select, field, second, second_names, 'Select',
                   lambda: strip.queryComponent().getExtents(pyatspi.DESKTOP_COORDS),
                   lambda: strip.childCount == 2 * PHOTOS)
        return 0
    finally:
        stop(program)
        stop(reader)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:5]))
    sys.exit(outside(*sys.argv[1:3], script=__file__))

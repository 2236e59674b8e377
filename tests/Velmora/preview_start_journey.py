#!/usr/bin/python3
"""The preview's start on a first disc, in the real window.

Writes the package of motion-menu-journey-project (three videos and a slideshow with music
under a 40 s menu with a slideshow background, music and moving title buttons; the media
made with ffmpeg into the build folder and reused), starts the installed-layout program on
it under an Xvfb of its own with a private session bus and the accessibility bus, and
presses "Preview". From the press on it asks the window over AT-SPI for the time its
"Time played" label gives, again and again, and reads the screen: the disc's picture shows
once the picture's area holds the menu's many colours instead of the empty view's grey. Prints
how long the press took, when the picture showed and the longest answer of the window; fails
when the picture takes more than 5 s or an answer more than 1 s (the goals are 1 s and
50 ms; the bounds leave room for a loaded machine). Saves build/preview-start-menu.png.

    preview_start_journey.py INSTALL_PREFIX BUILD_DIR PROJECT_MAKER
Inside the session bus it runs itself again with --inside.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from holiday_journey import distinct, extents, top_window  # noqa: E402
from main_window_journey import (check, eventually, find,  # noqa: E402
                                 find_in_windows, frame_named, outside, stop)

PICTURE_LIMIT = 5.0  # seconds; the goal is 1 s
ANSWER_LIMIT = 1.0  # seconds; the goal is 50 ms


def make_package(home, prefix, build, maker):
    package = os.path.join(home, 'Motion.velmora')
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen',
               VELMORA_RESOURCES=os.path.join(prefix, 'share', 'velmora', 'Resources'))
    made = subprocess.run([maker, package, os.path.join(build, 'motion-menu-media')], env=env,
                          capture_output=True, text=True, timeout=300)
    check(made.returncode == 0, 'motion-menu-journey-project wrote the package ' + made.stderr)
    return package


def timed(call):
    """The call's result and how long it took, in seconds."""
    started = time.monotonic()
    result = call()
    return result, time.monotonic() - started


def shows_menu(box):
    """Whether the picture's area shows the menu: many colours, not the empty view's grey."""
    x, y, w, h = box
    out = subprocess.run(['import', '-window', 'root', '-crop', '%dx%d+%d+%d' % (w, h, x, y),
                          '-depth', '8', 'rgb:-'], capture_output=True, timeout=60).stdout
    if len(out) < w * h * 3:
        return False
    colours = [tuple(out[(r * w + c) * 3:(r * w + c) * 3 + 3])
               for r in range(h // 12, h, h // 6) for c in range(w // 12, w, w // 24)]
    return distinct(colours) >= 6


def inside(prefix, build, home, maker):
    package = make_package(home, prefix, build, maker)
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora'), package],
                                   env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Motion'))
        check(window, 'the hand-over opened the package: the window is "Motion"')
        subprocess.run(['xdotool', 'mousemove', '0', '0'], check=True, timeout=30)
        button = eventually(lambda: find_in_windows(pyatspi, 'push button', 'Preview'), 30)
        check(button, 'the "Preview" button is found')

        started = time.monotonic()
        _, press = timed(lambda: button.queryAction().doAction(0))
        answers = [press]
        preview = None
        while preview is None and time.monotonic() - started < 30:
            preview, took = timed(lambda: top_window(pyatspi, 'Disc preview'))
            answers.append(took)
        check(preview, 'the "Disc preview" window opens')
        def asked(call):
            result, took = timed(call)
            answers.append(took)
            return result
        picture = eventually(lambda: asked(lambda: find(preview, None, 'Disc picture')), 20)
        played = eventually(lambda: asked(lambda: find(preview, 'label', 'Time played')), 20)
        check(picture and played, 'it has the disc\'s picture and the time played')
        box = extents(pyatspi, picture)
        box = (box.x, box.y, box.width, box.height)
        shot = os.path.join(build, 'preview-start-menu.png')
        shown_at = None
        while time.monotonic() - started < 30:
            asked(lambda: played.description)
            if shown_at is None and shows_menu(box):
                shown_at = time.monotonic() - started
                subprocess.run(['import', '-window', 'root', shot], timeout=60)
            if shown_at is not None and time.monotonic() - started > shown_at + 3:
                break
        print('preview start: press %.3f s, picture %s, longest answer %.3f s over %d '
              'questions' % (press, '%.3f s' % shown_at if shown_at else 'never',
                             max(answers), len(answers)), flush=True)
        check(shown_at is not None and shown_at <= PICTURE_LIMIT,
              'the disc\'s picture shows within %.0f s of the press' % PICTURE_LIMIT)
        check(max(answers) <= ANSWER_LIMIT,
              'the window answers the accessibility bus within %.0f s all along' % ANSWER_LIMIT)
        return 0
    finally:
        stop(program)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    sys.exit(outside(*sys.argv[1:4], script=__file__))

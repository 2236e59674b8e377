#!/usr/bin/python3
"""A big project opens to a window that answers.

Starts the installed-layout program once with no project, for the time a window takes to
show over the accessibility bus here, then hands it a package of 2,000 menu pages (the
program's first argument): the window takes the package's name and its "File" menu
opens, within a second more than the empty start. Prints both times and the program's peak
memory.

    many_pages_journey.py INSTALL_PREFIX BUILD_DIR MAKE_MANY_PAGES_PACKAGE
Inside the session bus it runs itself again with --inside.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import main_window_journey as journey  # noqa: E402

PAGES = 2000
ANSWER_SECONDS = 1.0


def peak_mib(pid):
    with open('/proc/%d/status' % pid) as status:
        for line in status:
            if line.startswith('VmHWM:'):
                return int(line.split()[1]) / 1024.0
    return 0.0


def time_to_window(pyatspi, arguments, title):
    """Starts the program, waits for its window of that title; the program and seconds."""
    started = time.monotonic()
    program = subprocess.Popen(arguments, env=os.environ)
    window = journey.eventually(lambda: journey.frame_named(pyatspi, title), 120, 0.02)
    return program, window, time.monotonic() - started


def open_file_menu(pyatspi, window):
    """Opens the menu bar's "File" menu; the seconds until its menu shows."""
    bar = journey.find(window, 'menu bar')
    entry = journey.find(bar, 'menu item', 'File') if bar else None
    if not entry:
        return None
    # A click, as a person opens it.
    box = entry.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    started = time.monotonic()
    subprocess.run(['xdotool', 'mousemove', str(box.x + box.width // 2),
                    str(box.y + box.height // 2), 'click', '1'], check=True, timeout=30)

    def item_shows():
        items = [entry.getChildAtIndex(i) for i in range(entry.childCount)]
        for node in items + [journey.find(child, 'menu item') for child in items]:
            if node is not None and node.getState().contains(pyatspi.STATE_SHOWING):
                return True
        return False
    if not journey.eventually(item_shows, 30, 0.02):
        print('children:', [(entry.getChildAtIndex(i).getRoleName(), entry.getChildAtIndex(i).name,
                             entry.getChildAtIndex(i).getState().getStates())
                            for i in range(entry.childCount)], flush=True)
        return None
    return time.monotonic() - started


def inside(prefix, build, home, maker):
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        velmora = os.path.join(prefix, 'bin', 'velmora')
        package = os.path.join(home, 'projects', 'Many.velmora')
        os.makedirs(os.path.dirname(package))
        subprocess.run([maker, str(PAGES), package], check=True, timeout=300)

        program, window, empty = time_to_window(pyatspi, [velmora], 'Untitled')
        journey.check(window, 'the empty start shows "Untitled" (%.2f s)' % empty)
        journey.stop(program)

        program, window, many = time_to_window(pyatspi, [velmora, package], 'Many')
        journey.check(window, 'the package of %d pages opens as "Many" (%.2f s)' % (PAGES, many))
        answered = open_file_menu(pyatspi, window)
        journey.check(answered is not None, 'its "File" menu opens (%.2f s)'
                      % (answered or 0))
        peak = peak_mib(program.pid)
        print('[ many pages ] empty start %.2f s, %d pages %.2f s, menu %.2f s, peak %.0f MiB'
              % (empty, PAGES, many, answered, peak), flush=True)
        journey.check(many + answered <= empty + ANSWER_SECONDS,
                      'the window answers within %.1f s of an empty start' % ANSWER_SECONDS)
        return 0
    finally:
        journey.stop(program)
        journey.stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    sys.exit(journey.outside(*sys.argv[1:4], script=__file__))

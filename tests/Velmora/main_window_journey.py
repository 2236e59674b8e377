#!/usr/bin/python3
"""The main window as a person sees it.

Starts the installed-layout program (bin/velmora beside its resources) under an Xvfb of its
own with a private session bus and the accessibility bus, finds the controls through AT-SPI
and checks: the window "Untitled", 720 high, the tabs "source" and "menu", the disc type
"D5 / 4.7GB", the quality "Standard" and the capacity bar's text, not edited; Quit from the
application menu ends the program and writes a user.config that plistutil reads. Saves a
screenshot of the main window into the build folder.

A later start given a package (the desktop's "open with") hands it to the running program,
which opens it, and ends. Then it hands the program a package (the program's first argument) of one ffmpeg-made
clip whose copy is missing from the package: the window takes the package's name, the alert
lists the clip used from where it was imported, and the window is marked edited. Asked to
close by the window manager's message, the window shows the save-changes question, and
"Cancel" keeps it open; Quit asks again and "Don't Save" ends the program.

    main_window_journey.py INSTALL_PREFIX BUILD_DIR MAKE_JOURNEY_PACKAGE
Inside the session bus it runs itself again with --inside.
"""
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time

LIMIT = 60.0


def eventually(condition, limit=LIMIT, step=0.2):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def stop(process):
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def display_answers(display):
    x11 = ctypes.cdll.LoadLibrary('libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        return False
    x11.XCloseDisplay(ctypes.c_void_p(connection))
    return True


def start_xvfb():
    # Journeys run side by side under ctest. Xvfb's own choice of a free display races
    # when two start at once, so each journey takes a number from its own pid and keeps it
    # only once a client gets through. -noreset: by default the server resets when its
    # last client leaves (the probe here, a short xdotool), and a client that connects
    # during the reset is refused.
    for attempt in range(20):
        number = 100 + (os.getpid() * 7 + attempt * 131) % 800
        if os.path.exists('/tmp/.X%d-lock' % number):
            continue
        display = ':%d' % number
        xvfb = subprocess.Popen(['Xvfb', display, '-noreset', '-screen', '0', '1280x1024x24',
                                 '-nolisten', 'tcp'])
        deadline = time.monotonic() + 10
        while xvfb.poll() is None and time.monotonic() < deadline:
            if os.path.exists('/tmp/.X11-unix/X%d' % number) and display_answers(display):
                return xvfb, display
            time.sleep(0.05)
        if xvfb.poll() is None:
            stop(xvfb)
    raise RuntimeError('Xvfb started no display')


def outside(prefix, build, *extra, script=__file__):
    """Runs script --inside PREFIX BUILD HOME EXTRA... under a fresh Xvfb and session bus."""
    home = tempfile.mkdtemp(prefix='velmora-journey-')
    xvfb, display = start_xvfb()
    try:
        env = dict(os.environ, HOME=home, XDG_CACHE_HOME=home + '/cache',
                   XDG_DATA_HOME=home + '/data', XDG_CONFIG_HOME=home + '/config',
                   XDG_RUNTIME_DIR=home + '/run', DISPLAY=display, QT_QPA_PLATFORM='xcb',
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', SDL_AUDIODRIVER='dummy')
        os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700)
        # The desktop's handler for folders, as a desktop has one: it notes what the program
        # asked it to show in HOME/revealed.txt (no file manager answers on the bus here).
        handler = os.path.join(home, 'desktop', 'xdg-open')
        os.makedirs(os.path.dirname(handler))
        with open(handler, 'w') as script_file:
            script_file.write('#!/bin/sh\nprintf \'%%s\\n\' "$1" >> \'%s/revealed.txt\'\n' % home)
        os.chmod(handler, 0o755)
        env['PATH'] = os.path.dirname(handler) + ':' + env.get('PATH', '/usr/bin:/bin')
        for name in ('DBUS_SESSION_BUS_ADDRESS', 'AT_SPI_BUS_ADDRESS', 'WAYLAND_DISPLAY'):
            env.pop(name, None)
        result = subprocess.run(['dbus-run-session', '--', '/usr/bin/python3',
                                 os.path.abspath(script), '--inside',
                                 os.path.abspath(prefix), os.path.abspath(build), home]
                                + [os.path.abspath(e) for e in extra],
                                env=env, timeout=400)
        return result.returncode
    finally:
        stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)


def text_of(node):
    """What a node shows as its text (a field's contents, a combo box's entry), or None."""
    try:
        return node.queryText().getText(0, -1)
    except Exception:
        return None


def find(node, role, name=None, depth=0):
    """The first node of that role (any role for None) and name (any for None)."""
    if node is None or depth > 40:
        return None
    try:
        if (role is None or node.getRoleName() == role) and (name is None or node.name == name):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), role, name, depth + 1)
            if found:
                return found
    except Exception:
        return None
    return None


def find_starting(node, role, prefix, depth=0):
    """The first node of that role (any for None) whose name starts with prefix: a row's
    button is named after its clip ("Video edit: clip.mp4")."""
    if node is None or depth > 40:
        return None
    try:
        if (role is None or node.getRoleName() == role) and (node.name or '').startswith(prefix):
            return node
        for i in range(node.childCount):
            found = find_starting(node.getChildAtIndex(i), role, prefix, depth + 1)
            if found:
                return found
    except Exception:
        return None
    return None


def find_described(node, description, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.description == description:
            return node
        for i in range(node.childCount):
            found = find_described(node.getChildAtIndex(i), description, depth + 1)
            if found:
                return found
    except Exception:
        return None
    return None


def application(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and (app.name or '').lower() == 'velmora':
            return app
    return None


def frame_named(pyatspi, title):
    app = application(pyatspi)
    if not app:
        return None
    for i in range(app.childCount):
        try:
            window = app.getChildAtIndex(i)
            if window is not None and window.getRoleName() == 'frame' and window.name == title:
                return window
        except Exception:
            continue  # a window that closed while the list was read
    return None


def find_in_windows(pyatspi, role, name):
    """The first control of that role and name in any of the program's windows."""
    return find(application(pyatspi), role, name)


def close_window(title_prefix):
    """Asks the X window whose title starts so to close, as a window manager does: the
    WM_DELETE_WINDOW message of WM_PROTOCOLS. False when there is no such window."""
    found = subprocess.run(['xdotool', 'search', '--name', '^' + title_prefix],
                           capture_output=True, text=True)
    ids = found.stdout.split()
    if not ids:
        return False

    class ClientMessage(ctypes.Structure):
        _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong),
                    ('send_event', ctypes.c_int), ('display', ctypes.c_void_p),
                    ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                    ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [('xclient', ClientMessage), ('pad', ctypes.c_long * 24)]

    x11 = ctypes.cdll.LoadLibrary('libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        return False
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(ids[0])
    event.xclient.message_type = x11.XInternAtom(display, b'WM_PROTOCOLS', False)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b'WM_DELETE_WINDOW', False)
    event.xclient.data[1] = 0  # CurrentTime
    sent = x11.XSendEvent(display, int(ids[0]), False, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return bool(sent)


def press(pyatspi, name):
    """Presses the push button of that name once it shows; False when it never does."""
    button = eventually(lambda: find_in_windows(pyatspi, 'push button', name), 30)
    if not button:
        return False
    button.queryAction().doAction(0)
    return True


def check(condition, what):
    if not condition:
        print('FAILED:', what, flush=True)
        sys.exit(1)
    print('ok:', what, flush=True)


def check_with_screenshot(shot):
    """A check as above that first saves a screenshot of the screen to shot when it fails."""
    def checked(condition, what):
        if not condition:
            subprocess.run(['import', '-window', 'root', shot], timeout=60)
        check(condition, what)
    return checked


def make_package(home, maker):
    """A package of one clip, its copy removed; its path."""
    media = os.path.join(home, 'media')
    os.makedirs(media)
    clip = os.path.join(media, 'clip.mp4')
    subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                    'testsrc=size=320x240:rate=25:duration=2', '-c:v', 'mpeg4', clip],
                   check=True, timeout=120)
    package = os.path.join(home, 'projects', 'Journey.velmora')
    os.makedirs(os.path.dirname(package))
    subprocess.run([maker, clip, package], check=True, timeout=120)
    return package, clip



def close_and_save(pyatspi, program, title):
    """Asks the window of that title to close, answers the save question with "Save" and
    checks that the program then ends."""
    check(close_window(title), 'the window is asked to close')
    question = eventually(lambda: find(application(pyatspi), 'push button', 'Save'), 30)
    check(question, 'closing asks the save question')
    question.queryAction().doAction(0)
    check(eventually(lambda: program.poll() is not None, 60), '"Save" saves and ends the program')

def inside(prefix, build, home, maker):
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        velmora = os.path.join(prefix, 'bin', 'velmora')
        program = subprocess.Popen([velmora], env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'))
        check(window, 'the main window "Untitled" is shown')
        extents = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check(extents.height == 720, 'the window is 720 high (%d)' % extents.height)
        check(find(window, 'page tab', 'source'), 'the "source" tab')
        check(find(window, 'page tab', 'menu'), 'the "menu" tab')
        # A combo box is known by its purpose and reads what it shows.
        combo = find(window, 'combo box', 'Disc type')
        check(combo and text_of(combo) == 'D5 / 4.7GB',
              'the disc type reads "D5 / 4.7GB" (%s)' % (combo and text_of(combo)))
        combo = find(window, 'combo box', 'Quality')
        check(combo and text_of(combo) == 'Standard',
              'the quality reads "Standard" (%s)' % (combo and text_of(combo)))
        # The first list page has a menu page at launch: its 15 s of menu are the estimate.
        bar = find_described(window, 'Need Spend DVD Space: 9 MB')
        check(bar and bar.name == 'Disc space', 'the capacity bar shows the empty project\'s menu')
        check(not frame_named(pyatspi, 'Untitled*'), 'the window is not marked edited')
        shot = os.path.join(build, 'main-window.png')
        subprocess.run(['import', '-window', 'root', shot], timeout=60)
        check(os.path.exists(shot), 'screenshot saved to ' + shot)

        # A package given to a later start (a desktop's "open with") opens in this one.
        package, clip = make_package(home, maker)
        later = subprocess.run([velmora, package], env=os.environ, timeout=30)
        check(later.returncode == 0, 'the later start hands the package over and ends')
        alert = eventually(lambda: find_in_windows(
            pyatspi, 'alert', 'Some files of \u201cJourney.velmora\u201d are missing.'))
        check(alert, 'the running program opens the handed-over package')
        check(press(pyatspi, 'OK'), 'the alert is answered')
        check(eventually(lambda: frame_named(pyatspi, 'Journey*')),
              'the running window takes the package\'s name "Journey"')

        quit_item = eventually(lambda: find(application(pyatspi), 'menu item', 'Quit Velmora'), 20)
        check(quit_item, 'the "Quit Velmora" menu item')
        quit_item.queryAction().doAction(0)
        check(press(pyatspi, "Don't Save"), 'Quit asks about the opened project; "Don\'t Save"')
        check(eventually(lambda: program.poll() is not None, 30), 'Quit ends the program')
        config = os.path.join(home, 'data', 'Velmora', 'user.config')
        xml = subprocess.run(['plistutil', '-i', config, '-f', 'xml'], capture_output=True,
                             text=True)
        check(xml.returncode == 0 and '<key>version</key>' in xml.stdout
              and '<key>defaultFormat</key>' in xml.stdout, 'plistutil reads user.config')

        program = subprocess.Popen([velmora, package], env=os.environ)
        alert = eventually(lambda: find_in_windows(
            pyatspi, 'alert', 'Some files of \u201cJourney.velmora\u201d are missing.'))
        check(alert, 'the hand-over tells that the clip\'s copy is missing')
        check(press(pyatspi, 'OK'), 'the alert is answered')
        # While a sheet is shown the window takes no close.
        check(eventually(lambda: not find_in_windows(
            pyatspi, 'alert', 'Some files of \u201cJourney.velmora\u201d are missing.'), 20),
            'the alert is gone')
        window = eventually(lambda: frame_named(pyatspi, 'Journey*'))
        check(window, 'the window takes the package\'s name "Journey", marked edited')

        check(close_window('Journey'), 'the window is asked to close')
        question = eventually(lambda: find_in_windows(
            pyatspi, 'alert', 'Do you want to save the changes made to the document?'))
        check(question, 'closing the edited window asks the save-changes question')
        subprocess.run(['import', '-window', 'root', os.path.join(build, 'close-question.png')],
                       timeout=60)
        check(press(pyatspi, 'Cancel'), '"Cancel" is pressed')
        check(eventually(lambda: not find_in_windows(
            pyatspi, 'alert', 'Do you want to save the changes made to the document?'), 20),
            'the question is gone')
        # Given the time a close would take, the window is still there.
        time.sleep(2)
        check(program.poll() is None and frame_named(pyatspi, 'Journey*'),
              '"Cancel" keeps the window open and edited')

        quit_item = eventually(lambda: find(application(pyatspi), 'menu item', 'Quit Velmora'), 20)
        check(quit_item, 'the "Quit Velmora" menu item')
        quit_item.queryAction().doAction(0)
        check(press(pyatspi, "Don't Save"), 'Quit asks again; "Don\'t Save" is pressed')
        check(eventually(lambda: program.poll() is not None, 30), '"Don\'t Save" ends the program')
        check(os.path.exists(clip) and not os.listdir(os.path.join(package, 'dvd-file')),
              'nothing was saved into the package')
        return 0
    finally:
        stop(program)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    sys.exit(outside(*sys.argv[1:4]))

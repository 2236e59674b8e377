#!/usr/bin/python3
"""The main window as a person sees it.

Starts the installed-layout program (bin/velmora beside its resources) under an Xvfb of its
own with a private session bus and the accessibility bus, finds the controls through AT-SPI
and checks: the window "Untitled", 720 high, the tabs "source" and "menu", the disc type
"D5 / 4.7GB", the quality "Standard" and the capacity bar's text, not edited; Quit from the
application menu ends the program and writes a user.config that plistutil reads. Saves a
screenshot of the main window into the build folder.

    main_window_journey.py INSTALL_PREFIX BUILD_DIR
Inside the session bus it runs itself again with --inside.
"""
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


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x1024x24',
                             '-nolisten', 'tcp'], pass_fds=(write,))
    os.close(write)
    number = b''
    while not number.endswith(b'\n'):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return xvfb, ':' + number.decode().strip()


def outside(prefix, build):
    home = tempfile.mkdtemp(prefix='velmora-journey-')
    xvfb, display = start_xvfb()
    try:
        env = dict(os.environ, HOME=home, XDG_CACHE_HOME=home + '/cache',
                   XDG_DATA_HOME=home + '/data', XDG_CONFIG_HOME=home + '/config',
                   XDG_RUNTIME_DIR=home + '/run', DISPLAY=display, QT_QPA_PLATFORM='xcb',
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', SDL_AUDIODRIVER='dummy')
        os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700)
        for name in ('DBUS_SESSION_BUS_ADDRESS', 'AT_SPI_BUS_ADDRESS', 'WAYLAND_DISPLAY'):
            env.pop(name, None)
        result = subprocess.run(['dbus-run-session', '--', '/usr/bin/python3',
                                 os.path.abspath(__file__), '--inside',
                                 os.path.abspath(prefix), os.path.abspath(build), home],
                                env=env, timeout=400)
        return result.returncode
    finally:
        stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)


def find(node, role, name=None, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), role, name, depth + 1)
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
        window = app.getChildAtIndex(i)
        if window is not None and window.getRoleName() == 'frame' and window.name == title:
            return window
    return None


def check(condition, what):
    if not condition:
        print('FAILED:', what, flush=True)
        sys.exit(1)
    print('ok:', what, flush=True)


def inside(prefix, build, home):
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora')], env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'))
        check(window, 'the main window "Untitled" is shown')
        extents = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check(extents.height == 720, 'the window is 720 high (%d)' % extents.height)
        check(find(window, 'page tab', 'source'), 'the "source" tab')
        check(find(window, 'page tab', 'menu'), 'the "menu" tab')
        # A combo box is known by what it shows.
        combo = find(window, 'combo box')
        check(combo and combo.name == 'D5 / 4.7GB', 'the disc type reads "D5 / 4.7GB"')
        check(find(window, 'combo box', 'Standard'), 'the quality reads "Standard"')
        bar = find_described(window, 'Need Spend DVD Space: 0 MB')
        check(bar and bar.name == 'Disc space', 'the capacity bar shows the empty estimate')
        check(not frame_named(pyatspi, 'Untitled*'), 'the window is not marked edited')
        shot = os.path.join(build, 'main-window.png')
        subprocess.run(['import', '-window', 'root', shot], timeout=60)
        check(os.path.exists(shot), 'screenshot saved to ' + shot)

        quit_item = eventually(lambda: find(application(pyatspi), 'menu item', 'Quit Velmora'), 20)
        check(quit_item, 'the "Quit Velmora" menu item')
        quit_item.queryAction().doAction(0)
        check(eventually(lambda: program.poll() is not None, 30), 'Quit ends the program')
        config = os.path.join(home, 'data', 'Velmora', 'user.config')
        xml = subprocess.run(['plistutil', '-i', config, '-f', 'xml'], capture_output=True,
                             text=True)
        check(xml.returncode == 0 and '<key>version</key>' in xml.stdout
              and '<key>defaultFormat</key>' in xml.stdout, 'plistutil reads user.config')
        return 0
    finally:
        stop(program)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:5]))
    sys.exit(outside(*sys.argv[1:3]))

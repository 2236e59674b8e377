#!/usr/bin/python3
"""The program installed as a desktop program.

Checks the tree `cmake --install` made: the program and its helper beside it, the libraries
they load from the tree itself, every resource of the source's Resources folder, the desktop
entry (accepted by desktop-file-validate) and the icon it names. Then starts the program as a
desktop launcher does, from the entry's Exec line with the tree's bin folder on the PATH,
under an Xvfb and session bus of its own (main_window_journey's set-up): the main window
"Untitled" shows, and Quit ends the program cleanly. Saves build/install-journey.png.

    install_journey.py INSTALL_PREFIX BUILD_DIR SOURCE_DIR
Inside the session bus it runs itself again with --inside.
"""
import configparser
import os
import shlex
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_window_journey import application, check, eventually, find, frame_named, outside, stop  # noqa: E402

PROGRAMS = ('velmora', 'corvexa-dvd-structure')
LIBRARIES = ('libPlatform.so', 'libCorvexa.so', 'libTessaline.so', 'libVelmoraApp.so')
ICON = os.path.join('share', 'icons', 'hicolor', 'scalable', 'apps')


def files_under(folder):
    """The relative paths of every file below folder, sorted."""
    found = []
    for root, _, names in os.walk(folder):
        for name in names:
            found.append(os.path.relpath(os.path.join(root, name), folder))
    return sorted(found)


def desktop_entry(prefix):
    path = os.path.join(prefix, 'share', 'applications', 'velmora.desktop')
    check(os.path.isfile(path), 'the desktop entry ' + path)
    validated = subprocess.run(['desktop-file-validate', path], capture_output=True, text=True,
                               timeout=60)
    check(validated.returncode == 0 and not validated.stdout.strip()
          and not validated.stderr.strip(),
          'desktop-file-validate accepts the entry: %s%s' % (validated.stdout, validated.stderr))
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding='utf-8')
    return parser['Desktop Entry']


def check_tree(prefix, source):
    for program in PROGRAMS:
        path = os.path.join(prefix, 'bin', program)
        check(os.path.isfile(path) and os.access(path, os.X_OK), 'the program ' + path)
        # Our libraries come from the tree itself, not from the build folder.
        linked = subprocess.run(['ldd', path], capture_output=True, text=True, timeout=60)
        ours = {}
        for line in linked.stdout.splitlines():
            name, _, where = line.strip().partition(' => ')
            if name in LIBRARIES:
                ours[name] = os.path.normpath(where.split(' (')[0])
        check(ours and all(where == os.path.join(os.path.normpath(prefix), 'lib', name)
                           for name, where in ours.items()),
              '%s loads our libraries from the tree: %s' % (program, ours))
        check('not found' not in linked.stdout, program + ' finds every library')
    for library in LIBRARIES:
        check(os.path.isfile(os.path.join(prefix, 'lib', library)), 'the library ' + library)

    shipped = [f for f in files_under(os.path.join(source, 'Velmora', 'Resources'))
               if os.path.basename(f) != 'README.md']
    installed = files_under(os.path.join(prefix, 'share', 'velmora', 'Resources'))
    check(shipped and installed == shipped,
          'share/velmora/Resources holds every resource (%d files; missing %s, extra %s)'
          % (len(installed), sorted(set(shipped) - set(installed))[:5],
             sorted(set(installed) - set(shipped))[:5]))

    entry = desktop_entry(prefix)
    check(entry.get('Type') == 'Application' and entry.get('Name') == 'Velmora',
          'the entry is the application "Velmora"')
    icon = entry.get('Icon', '')
    icon_path = os.path.join(prefix, ICON, icon + '.svg')
    check(icon and os.path.isfile(icon_path), 'the entry names the installed icon ' + icon_path)
    root = ElementTree.parse(icon_path).getroot()
    check(root.tag == '{http://www.w3.org/2000/svg}svg'
          and root.get('width') == root.get('height'), 'the icon is a square SVG picture')
    command = shlex.split(entry.get('Exec', ''))
    check(command and command[0] == 'velmora' and os.path.isfile(
        os.path.join(prefix, 'bin', command[0])), 'the entry starts the installed program')
    return command


def inside(prefix, build, home, source):
    command = check_tree(prefix, source)
    # As a launcher does: no file given, so the field code goes; the program found on PATH.
    arguments = [a for a in command if not (len(a) == 2 and a.startswith('%'))]
    env = dict(os.environ, PATH=os.path.join(prefix, 'bin') + os.pathsep + os.environ['PATH'],
               XDG_DATA_DIRS=os.path.join(prefix, 'share') + os.pathsep
               + os.environ.get('XDG_DATA_DIRS', '/usr/local/share:/usr/share'))
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        program = subprocess.Popen(arguments, env=env, cwd=home)
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'))
        check(window, 'the installed program shows its main window "Untitled"')
        installed = os.path.realpath(os.path.join(prefix, 'bin', 'velmora'))
        check(os.path.realpath('/proc/%d/exe' % program.pid) == installed,
              'the program running is the installed one')
        with open('/proc/%d/maps' % program.pid) as maps:
            loaded = {line.split()[-1] for line in maps if 'libVelmoraApp.so' in line}
        check(loaded == {os.path.realpath(os.path.join(prefix, 'lib', 'libVelmoraApp.so'))},
              'with the installed application library (%s)' % sorted(loaded))
        shot = os.path.join(build, 'install-journey.png')
        subprocess.run(['import', '-window', 'root', shot], timeout=60)
        check(os.path.exists(shot), 'screenshot saved to ' + shot)
        quit_item = eventually(lambda: find(application(pyatspi), 'menu item', 'Quit Velmora'), 20)
        check(quit_item, 'the "Quit Velmora" menu item')
        quit_item.queryAction().doAction(0)
        check(eventually(lambda: program.poll() is not None, 30), 'Quit ends the program')
        check(program.returncode == 0, 'the program ends cleanly (%s)' % program.returncode)
        return 0
    finally:
        stop(program)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    sys.exit(outside(*sys.argv[1:4], script=__file__))

#!/usr/bin/python3
"""The menu page's background picture and music sheets as a person uses them.

Makes the menu editor journey's project (one 16:9 page of three titles), a blue, a yellow
and a red photo and a two-second tone with ffmpeg, and opens the project in the installed
program under an Xvfb of its own. On the "menu" tab, with real pointer events on the
controls AT-SPI finds: "Background" opens the background sheet; on its "Slideshow" tab the
slideshow switch is turned on, "Add Pictures…" opens the file panel, the three photos are
typed into its file name field and opened, and the picture list shows a cell for each. The
pointer drags the blue photo behind the yellow one and the red one out of the list, which
deletes it; "Apply" closes the sheet. "Music" opens the music sheet; "Choose…" opens its
file panel, the tone is opened, the fade-in is set to "1 s", 5 typed into the volume field
and Return leave it at 3 with the sheet open, and "Apply" closes it. "Add Text" adds a static
text; selected on the canvas, its "Edit Text" window opens, a click turns its outline on,
Ctrl+Z turns it off and Ctrl+Shift+Z on again, judged by the box. Closing
the window answers the save question with "Save"; plistutil reads the saved package, whose
page shows the slideshow of yellow then blue and plays the tone from its copy in the
package. Screenshots of both sheets go into BUILD_DIR/screenshots.

    menu_dialogs_journey.py INSTALL_PREFIX BUILD_DIR PROJECT_MAKER
"""
import os
import plistlib
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import main_window_journey as journey  # noqa: E402


def xdo(*args):
    subprocess.run(['xdotool', *[str(a) for a in args]], check=True, timeout=30)


def click(pyatspi, node):
    """A real click in the middle of the control."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdo('mousemove', box.x + box.width // 2, box.y + box.height // 2)
    xdo('click', 1)


def window_named(pyatspi, role, title):
    """The program's window of that role and title while it is on the screen (a closed sheet
    stays known to AT-SPI, hidden)."""
    app = journey.application(pyatspi)
    if not app:
        return None
    for i in range(app.childCount):
        try:
            window = app.getChildAtIndex(i)
            if (window is not None and window.getRoleName() == role and window.name == title
                    and shown(window)):
                return window
        except Exception:
            continue  # a window that closed while the list was read
    return None


def shown(node):
    import pyatspi
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def find_shown(node, role, name, depth=0):
    """The first control of that role and name that is on the screen."""
    if node is None or depth > 40:
        return None
    try:
        if node.getRoleName() == role and node.name == name and shown(node):
            return node
        for i in range(node.childCount):
            found = find_shown(node.getChildAtIndex(i), role, name, depth + 1)
            if found:
                return found
    except Exception:
        return None
    return None


def find_all(node, role, depth=0):
    if node is None or depth > 40:
        return []
    found = []
    try:
        if node.getRoleName() == role:
            found.append(node)
        for i in range(node.childCount):
            found += find_all(node.getChildAtIndex(i), role, depth + 1)
    except Exception:
        pass
    return found


def open_in_panel(pyatspi, title, typed):
    """Types into the file name field of the file panel of that title and opens it."""
    panel = journey.eventually(lambda: window_named(pyatspi, 'dialog', title), 30)
    if not panel:
        return False
    fields = [f for f in find_all(panel, 'text') if shown(f)]
    names = [f for f in fields if 'file name' in (f.name or '').lower()]
    field = (names or fields or [None])[-1]
    if not field:
        return False
    field.queryEditableText().setTextContents(typed)
    button = journey.eventually(lambda: find_shown(panel, 'push button', 'Open'), 10)
    if not button:
        return False
    click(pyatspi, button)
    return journey.eventually(lambda: not window_named(pyatspi, 'dialog', title), 30) is not None


def shot(path):
    subprocess.run(['import', '-window', 'root', path], timeout=60)


def volume_typed_and_returned(pyatspi, sheet, check):
    """Types 5 into the music sheet's volume field and presses Return: the field keeps the
    volume to 3 and the sheet stays open (Return runs no button)."""
    field = find_shown(sheet, 'spin button', 'Volume value')
    check(field, 'the music sheet\'s volume field')
    click(pyatspi, field)
    xdo('key', 'ctrl+a')
    xdo('type', '5')
    xdo('key', 'Return')

    def volume():
        try:
            return field.queryValue().currentValue
        except Exception:
            return None
    check(journey.eventually(lambda: volume() == 3.0, 10),
          'the typed volume 5 is kept to 3 (%s)' % volume())
    check(window_named(pyatspi, 'dialog', 'Background Music'),
          'Return in the volume field leaves the music sheet open')


def media(home):
    """Three photos and a tone made by ffmpeg; their paths."""
    folder = os.path.join(home, 'media')
    os.makedirs(folder, exist_ok=True)
    photos = []
    for name, colour in (('blue', '0x0000c8'), ('yellow', '0xdcdc00'), ('red', '0xc80000')):
        path = os.path.join(folder, name + '.png')
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                        'color=c=%s:size=640x360' % colour, '-frames:v', '1', path],
                       check=True, timeout=120)
        photos.append(path)
    tone = os.path.join(folder, 'tone.wav')
    subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                    'sine=frequency=440:sample_rate=48000:duration=2', '-c:a', 'pcm_s16le',
                    tone], check=True, timeout=120)
    return photos, tone


def saved_archive(package):
    """The saved project's objects, read by plistutil as XML."""
    data = os.path.join(package, 'project.data')
    xml = subprocess.run(['plistutil', '-i', data, '-o', '-', '-f', 'xml'],
                         capture_output=True, timeout=60)
    if xml.returncode != 0 or not xml.stdout:
        xml = subprocess.run(['plistutil', '-i', data, '-o', '-'], capture_output=True,
                             timeout=60, check=True)
    return plistlib.loads(xml.stdout)['$objects']


def uid(v):
    """The object index of a reference (a UID in binary, a CF$UID dictionary in XML), or
    None for a plain value."""
    if isinstance(v, plistlib.UID):
        return v.data
    if isinstance(v, dict) and list(v.keys()) == ['CF$UID']:
        return v['CF$UID']
    return None


def value(objects, v):
    index = uid(v)
    return v if index is None else objects[index]


def of_class(objects, name):
    found = []
    for obj in objects:
        if isinstance(obj, dict) and '$class' in obj:
            if value(objects, obj['$class']).get('$classname') == name:
                found.append(obj)
    return found


def strings_under(objects, v, depth=0):
    """Every string reachable from the value."""
    if depth > 8:
        return []
    v = value(objects, v)
    if isinstance(v, str):
        return [v]
    found = []
    if isinstance(v, dict):
        for key, item in v.items():
            if key != '$class':
                found += strings_under(objects, item, depth + 1)
    elif isinstance(v, list):
        for item in v:
            found += strings_under(objects, item, depth + 1)
    return found


def inside(prefix, build, home, maker):
    import pyatspi
    shots = os.path.join(build, 'screenshots')
    os.makedirs(shots, exist_ok=True)
    check = journey.check_with_screenshot(os.path.join(shots, 'menu-dialogs-journey-failed.png'))
    package, _ = journey.make_package(home, maker)
    check(os.path.isdir(package), 'the project of three titles is made')
    photos, tone = media(home)
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora'), package],
                                   env=os.environ)
        window = journey.eventually(lambda: journey.frame_named(pyatspi, 'Journey'))
        check(window, 'the window "Journey" is shown')
        tab = journey.find(window, 'page tab', 'menu')
        check(tab, 'the "menu" tab')
        click(pyatspi, tab)

        def open_sheet(button, title):
            found = journey.eventually(lambda: find_shown(window, 'push button', button))
            check(found, 'the menu tab\'s "%s" button' % button)
            click(pyatspi, found)
            opened = journey.eventually(lambda: window_named(pyatspi, 'dialog', title), 30)
            check(opened, 'the "%s" sheet opens' % title)
            return opened

        def apply_sheet(sheet, title):
            apply = find_shown(sheet, 'push button', 'Apply')
            check(apply, 'the "%s" sheet\'s "Apply"' % title)
            click(pyatspi, apply)
            check(journey.eventually(lambda: not window_named(pyatspi, 'dialog', title), 30),
                  '"Apply" closes the "%s" sheet' % title)

        # The background sheet, its slideshow tab, three photos through the file panel.
        sheet = open_sheet('Background', 'Background Picture')
        slides = journey.eventually(lambda: find_shown(sheet, 'page tab', 'Slideshow'), 10)
        check(slides, 'its "Slideshow" tab')
        click(pyatspi, slides)
        switch = journey.eventually(
            lambda: find_shown(sheet, 'check box', 'Use picture slideshow'), 10)
        check(switch, 'the slideshow switch')
        if not switch.getState().contains(pyatspi.STATE_CHECKED):
            click(pyatspi, switch)
        check(journey.eventually(lambda: switch.getState().contains(pyatspi.STATE_CHECKED), 10),
              'the slideshow switch is on')
        add = find_shown(sheet, 'push button', 'Add Pictures…')
        check(add, 'the "Add Pictures…" button')
        click(pyatspi, add)
        check(open_in_panel(pyatspi, 'Add Pictures', ' '.join('"%s"' % p for p in photos)),
              'the three photos are opened in the file panel')
        listed = journey.find(sheet, None, 'Slideshow pictures')
        check(listed, 'the picture list')
        def cells():
            found = [journey.find(listed, None, os.path.basename(p)) for p in photos]
            return found if all(found) else None

        def places():
            return [c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS) for c in cells()]
        check(journey.eventually(cells, 30), 'the list shows a cell for each photo')
        # New cells slide in from above the list; the picture is taken once they rest.
        last = []

        def resting():
            now = [(e.x, e.y) for e in places()]
            settled = now == last
            last[:] = now
            return settled
        check(journey.eventually(resting, 10, 0.3), 'the cells come to rest')
        shot(os.path.join(shots, 'menu-dialogs-journey-background.png'))

        # The blue photo dragged by the pointer onto the right half of the yellow one: the
        # two change places. The red one dragged out of the list onto the preview goes.
        def pointer_drag(start, end):
            xdo('mousemove', *start)
            xdo('mousedown', 1)
            for i in range(1, 13):
                xdo('mousemove', start[0] + (end[0] - start[0]) * i // 12,
                    start[1] + (end[1] - start[1]) * i // 12)
                time.sleep(0.03)
            xdo('mouseup', 1)

        blue, yellow, red = places()
        pointer_drag((blue.x + blue.width // 2, blue.y + blue.height // 2),
                     (yellow.x + yellow.width * 4 // 5, yellow.y + yellow.height // 2))
        check(journey.eventually(lambda: places()[0].x > places()[1].x, 20),
              'the dragged blue photo now comes after the yellow one')
        preview = find_shown(sheet, 'push button', 'Play preview') or add
        aim = preview.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pointer_drag((red.x + red.width // 2, red.y + red.height // 2),
                     (aim.x - 60, aim.y + aim.height // 2))
        gone = journey.eventually(
            lambda: journey.find(listed, None, 'red.png') is None
            or not shown(journey.find(listed, None, 'red.png')), 20)
        check(gone, 'the red photo dragged out of the list is gone from it')

        apply_sheet(sheet, 'Background Picture')

        # The music sheet: a tone through its file panel, a fade-in of one second.
        sheet = open_sheet('Music', 'Background Music')
        choose = find_shown(sheet, 'push button', 'Choose music')
        check(choose, 'the "Choose…" button')
        click(pyatspi, choose)
        check(open_in_panel(pyatspi, 'Choose Music', tone), 'the tone is opened in the file panel')
        # Read off the window: its controls come alive once the file is open.
        play = find_shown(sheet, 'push button', 'Play')
        check(play, 'the music sheet\'s "Play"')
        check(journey.eventually(lambda: play.getState().contains(pyatspi.STATE_ENABLED), 30),
              'the tone is read and the sheet can play it')
        # A popup is known by its purpose and reads what it shows.
        popups = [find_shown(sheet, 'combo box', name) for name in ('Fade in', 'Fade out')]
        check(all(popups) and [journey.text_of(c) for c in popups] == ['3 s', '3 s'],
              'the fade popups show "3 s" (%s)' % [c and journey.text_of(c) for c in popups])
        fade = popups[0]
        click(pyatspi, fade)
        entry = journey.eventually(lambda: find_shown(journey.application(pyatspi), 'menu item',
                                                      '1 s')
                                   or find_shown(journey.application(pyatspi), 'list item',
                                                 '1 s'), 10)
        check(entry, 'the fade-in popup lists "1 s"')
        click(pyatspi, entry)
        check(journey.eventually(lambda: journey.text_of(fade) == '1 s', 10),
              'the fade-in shows "1 s"')
        volume_typed_and_returned(pyatspi, sheet, check)
        shot(os.path.join(shots, 'menu-dialogs-journey-music.png'))
        apply_sheet(sheet, 'Background Music')
        check(journey.eventually(lambda: journey.frame_named(pyatspi, 'Journey*'), 20),
              'the window is marked edited')

        # A static text: "Add Text" puts one at the page's centre, a click there selects it
        # and the item bar's "Edit Text" opens its window. A click turns the outline on;
        # Ctrl+Z turns it off again in the window, Ctrl+Shift+Z on.
        add_text = find_shown(window, 'push button', 'Add Text')
        check(add_text, 'the menu tab\'s "Add Text" button')
        click(pyatspi, add_text)
        canvas = journey.eventually(lambda: find_shown(window, None, 'Menu items')
                                    or journey.find(window, None, 'Menu items'), 10)
        check(canvas, 'the page\'s canvas')
        area = canvas.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        xdo('mousemove', area.x + area.width // 2, area.y + area.height // 2)
        xdo('click', 1)
        edit = journey.eventually(lambda: find_shown(window, 'push button', 'Edit Text'), 20)
        check(edit, 'the item bar offers "Edit Text" for the new text')
        click(pyatspi, edit)
        text_window = journey.eventually(lambda: window_named(pyatspi, 'dialog', 'Edit Text')
                                         or window_named(pyatspi, 'dialog', 'Text'), 30)
        check(text_window, 'the text window opens')
        outline = journey.eventually(lambda: find_shown(text_window, 'check box', 'Outline'), 10)
        check(outline, 'the text window\'s "Outline" box')

        def outlined():
            return outline.getState().contains(pyatspi.STATE_CHECKED)
        click(pyatspi, outline)
        check(journey.eventually(outlined, 10), 'a click turns the outline on')
        xdo('key', '--clearmodifiers', 'ctrl+z')
        check(journey.eventually(lambda: not outlined(), 10), 'Ctrl+Z turns the outline off')
        check(window_named(pyatspi, 'dialog', text_window.name), 'the text window stays open')
        xdo('key', '--clearmodifiers', 'ctrl+shift+z')
        check(journey.eventually(outlined, 10), 'Ctrl+Shift+Z turns it on again')
        shot(os.path.join(shots, 'menu-dialogs-journey-text.png'))
        close = find_shown(text_window, 'push button', 'Close')
        check(close, 'the text window\'s "Close"')
        click(pyatspi, close)
        check(journey.eventually(lambda: not window_named(pyatspi, 'dialog', text_window.name),
                                 20), '"Close" closes the text window')

        journey.close_and_save(pyatspi, program, 'Journey')

        objects = saved_archive(package)
        pages = [p for p in of_class(objects, 'DVDPage')
                 if value(objects, p.get('use_menu_drawer'))]
        check(len(pages) == 1, 'one saved page shows its slideshow (%d)' % len(pages))
        drawer = value(objects, pages[0]['menu_drawer'])
        items = value(objects, drawer['imageItemArray'])
        paths = [value(objects, value(objects, i)['path']) for i in items.get('NS.objects', [])]
        print('saved slideshow:', paths, flush=True)
        check([os.path.basename(p) for p in paths] == ['yellow.png', 'blue.png'],
              'the saved slideshow holds the two photos in the dragged order: %s' % paths)
        # The music is the tone, its copy kept inside the package.
        sound = strings_under(objects, pages[0].get('music'))
        kept = {name for _, _, names in os.walk(package) for name in names}
        copies = [s for s in sound if s.endswith('.wav') and os.path.basename(s) in kept]
        check('tone' in sound and copies,
              'the saved page plays the tone from its copy in the package: %s' % sound[:4])
        with open(tone, 'rb') as original:
            tone_bytes = original.read()
        copy = [os.path.join(d, n) for d, _, names in os.walk(package) for n in names
                if n == os.path.basename(copies[0])][0]
        with open(copy, 'rb') as kept_copy:
            check(kept_copy.read() == tone_bytes, 'the copy is the tone itself')
        return 0
    finally:
        journey.stop(program)
        journey.stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    sys.exit(journey.outside(*sys.argv[1:4], script=os.path.abspath(__file__)))

#!/usr/bin/python3
"""Every window a person reaches, as a screen reader reads it.

Starts the installed-layout program under an Xvfb of its own (main_window_journey's set-up)
on the menu journey's project and opens each window in turn: the main window's two tabs, a
clip's video edit sheet and chapter editor, the background picture sheet with its slideshow
tab, its "Add Pictures" panel and "Importing Pictures" sheet, the background music sheet, the text window, the burn
sheet, a photo slideshow's editor with its theme, sort and crop sheets, its music window, its
"Select" photo panel and, emptied, its question before it closes. In each, every control on
the screen that is enabled has a role and a non-empty name that is not the value it shows (a
combo box is named by its purpose and gives its entry as its text); controls of one role are
told apart by their names; the labels that show a value (a time, a status, a size) give it as
their description; every tile is selectable. Also swept: every tab of the video edit sheet,
the chapter editor and the text window; the "Open Media" file panel; the Custom Size window,
from the quality popup; the Play Mode window and the Frame Edit and Button Edit windows of a
title and of the play button, from the item bar; the alert that the Delete key raises on the
play button; the alert about a disc name too long and the rating prompt, after a VIDEO_TS
folder is made; the question before a title with clips is deleted, from the Delete key; the
disc preview with its buttons, seek bar and picture; the text window's "Fonts" panel; the
burn sheet's "Choose Directory" panel; the "Importing" sheet of twelve videos and the message
about a refused file among them; the chapter markers question of a video with chapters;
last, the question about the changes that File > New asks,
the untitled project's "Save" panel, the "Open" panel and the About box. The rows' edit
buttons are push buttons that a reader presses; a reader hears the entry chosen in the disc
type popup; the preview's seek bar is a slider that gives the part played; each window,
once closed, is no longer among the application's windows. Prints the offenders and fails on any. VELMORA_SWEEP_DUMP=1 prints
every node read as well.

    accessibility_sweep_journey.py INSTALL_PREFIX BUILD_DIR MAKE_MENU_JOURNEY_PROJECT
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import main_window_journey as journey  # noqa: E402
from menu_dialogs_journey import click, find_shown, shown, window_named  # noqa: E402

CONTROLS = {'push button', 'toggle button', 'check box', 'radio button', 'combo box', 'slider',
            'spin button', 'text', 'page tab', 'list item', 'table cell', 'menu button'}
TILES = {'list item', 'table cell'}
VALUED = {'combo box', 'slider', 'spin button', 'text'}
# The grids and strips of tiles, by their names: what they hold a reader sees as tiles.
TILE_GRIDS = {'Template backgrounds', 'Slideshow pictures', 'Photos', 'Photos to sort',
              'Music clips', 'Templates', 'Frames', 'Buttons'}
# Labels named by their purpose that always show a value: they give it as their description.
VALUE_LABELS = {'Slideshow length', 'Preview time', 'Play time', 'Status', 'Bit rate',
                'Size range', 'Best Duration', 'File being imported', 'Import count',
                'Time played', 'Time left', 'Current time'}


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return None


def value_of(node):
    try:
        return node.queryValue().currentValue
    except Exception:
        return None


def actions_of(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except Exception:
        return []


def all_starting(node, prefix, depth=0):
    """Every node below node whose name starts with prefix."""
    found = []
    if node is None or depth > 40:
        return found
    try:
        if (node.name or '').startswith(prefix):
            found.append(node)
        for i in range(node.childCount):
            found += all_starting(node.getChildAtIndex(i), prefix, depth + 1)
    except Exception:
        pass
    return found


def named_leaves(node, depth=0):
    """The named nodes below node that hold nothing named themselves."""
    found = []
    try:
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            below = named_leaves(child, depth + 1) if depth < 10 else []
            if below:
                found += below
            elif child.name and child.getRoleName() not in ('scroll bar', 'label'):
                found.append(child)
    except Exception:
        pass
    return found


def offenders(pyatspi, window, where):
    """What a reader cannot tell in window, one line each."""
    found = []
    read = [0]
    named = {}

    def visit(node, depth):
        if node is None or depth > 40:
            return
        try:
            role = node.getRoleName()
            states = node.getState()
            name = (node.name or '').strip()
            description = (node.description or '').strip()
            visible = states.contains(pyatspi.STATE_SHOWING)
            enabled = states.contains(pyatspi.STATE_ENABLED)
        except Exception as error:
            found.append('%s: a node that cannot be read (%s)' % (where, error))
            return
        if not visible:
            return
        read[0] += 1
        shown_text = text_of(node)
        if os.environ.get('VELMORA_SWEEP_DUMP'):
            print('  ' * depth + '%s "%s" [%s] text=%r actions=%r' % (
                role, name, description, shown_text, actions_of(node)))
        label = '%s: %s "%s"' % (where, role, name)
        if role in CONTROLS and enabled:
            if not name:
                found.append(label + ' has no name')
            elif role == 'combo box':
                # Named by its purpose, it reads out the entry it shows.
                if shown_text is None:
                    found.append(label + ' does not give the entry it shows')
                elif shown_text.strip() == name:
                    found.append(label + ' is named by its value')
            elif role in VALUED:
                value = value_of(node)
                if (role != 'text' and shown_text and shown_text.strip() == name) or (
                        value is not None and name == ('%g' % value)):
                    found.append(label + ' is named by its value')
            if role in TILES and not states.contains(pyatspi.STATE_SELECTABLE):
                found.append(label + ' does not say whether it is selected')
            if role not in TILES:
                named.setdefault((role, name), []).append(node)
        if name in TILE_GRIDS and role not in TILES:
            for tile in named_leaves(node):
                if tile.getRoleName() not in TILES or not tile.getState().contains(
                        pyatspi.STATE_SELECTABLE):
                    found.append('%s: "%s" in "%s" is no selectable tile (%s)'
                                 % (where, tile.name, name, tile.getRoleName()))
        if role == 'label' and name in VALUE_LABELS and not description:
            found.append(label + ' does not give the value it shows')
        if role == 'label' and description in VALUE_LABELS and name not in VALUE_LABELS:
            found.append(label + ' is named by its value, its purpose "%s" described'
                         % description)
        if role == 'label' and shown_text is not None:
            text = shown_text.strip()
            if text and text != name and description != text:
                found.append(label + ' hides its text "%s"' % text)
            if not name and text:
                found.append(label + ' has no name')
        try:
            for i in range(node.childCount):
                visit(node.getChildAtIndex(i), depth + 1)
        except Exception:
            pass

    visit(window, 0)
    for (role, name), nodes in sorted(named.items()):
        if len(nodes) > 1:
            found.append('%s: %d of %s "%s", not told apart' % (where, len(nodes), role, name))
    print('%s: %d shown nodes read' % (where, read[0]), flush=True)
    return found


def listed_where(pyatspi, holds):
    """The application's windows, shown or not, for which holds is true: what a reader lists."""
    app = journey.application(pyatspi)
    found = []
    for i in range(app.childCount if app else 0):
        try:
            child = app.getChildAtIndex(i)
            if child is not None and holds(child):
                found.append(child)
        except Exception:
            continue  # a window that closed while the list was read
    return found


def listed(pyatspi, title):
    """The application's windows of that title."""
    return listed_where(pyatspi, lambda window: window.name == title)


def listed_with(pyatspi, button):
    """The application's windows that hold a push button of that name."""
    return listed_where(pyatspi, lambda window: journey.find(window, 'push button', button))


def page_tabs(node, depth=0):
    """The shown page tabs below node."""
    found = []
    if node is None or depth > 40:
        return found
    try:
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None and child.getRoleName() == 'page tab' and shown(child):
                found.append(child)
            else:
                found += page_tabs(child, depth + 1)
    except Exception:
        pass
    return found


def heard_inserted(pyatspi, act, source, timeout=10):
    """The texts a listening reader hears inserted into source while act runs."""
    from gi.repository import GLib
    heard = []

    def listen(event):
        try:
            if event.source == source:
                heard.append(event.any_data)
        except Exception:
            pass
    kind = 'object:text-changed:insert'
    pyatspi.Registry.registerEventListener(listen, kind)
    context = GLib.MainContext.default()
    try:
        time.sleep(1)  # the program learns that a reader listens
        act()
        end = time.time() + timeout
        while time.time() < end and not heard:
            while context.iteration(False):
                pass
            time.sleep(0.1)
    finally:
        pyatspi.Registry.deregisterEventListener(listen, kind)
    return heard


def press_action(node):
    """The index of the node's press action, or None."""
    names = [name.lower() for name in actions_of(node)]
    return names.index('press') if 'press' in names else None


def inside(prefix, build, home, maker):
    import pyatspi
    shots = os.path.join(build, 'screenshots')
    os.makedirs(shots, exist_ok=True)
    check = journey.check_with_screenshot(os.path.join(shots, 'accessibility-sweep-failed.png'))
    package, clip = journey.make_package(home, maker)
    check(os.path.isdir(package), 'the project is made')
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    every = []
    try:
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora'), package],
                                   env=os.environ)
        window = journey.eventually(lambda: journey.frame_named(pyatspi, 'Journey'))
        check(window, 'the window "Journey" is shown')

        def offend(line):
            print('offender:', line, flush=True)
            every.append(line)

        def sweep(node, where):
            for line in offenders(pyatspi, node, where):
                offend(line)

        def sweep_tabs(node, where):
            """Sweeps node, then each of its other tabs in turn, chosen with a click."""
            sweep(node, where)
            tabs = page_tabs(node)
            for tab in tabs[1:] + tabs[:1]:
                name = tab.name
                click(pyatspi, tab)
                journey.eventually(lambda: tab.getState().contains(pyatspi.STATE_SELECTED), 5)
                time.sleep(0.5)
                sweep(node, '%s, %s tab' % (where, name))

        def shown_window(title):
            return next((w for w in listed(pyatspi, title) if shown(w)), None)

        def left_tree(title):
            # A closed window a reader still lists would be read out as a dead window.
            if not journey.eventually(lambda: not listed(pyatspi, title), 10):
                offend('the closed "%s" window stays among the application\'s windows' % title)

        sweep(window, 'main window, source tab')

        def sweep_dialog(title, where, close):
            """Sweeps the shown window of that title, closes it with close and checks it
            leaves the application's windows."""
            found = journey.eventually(lambda: shown_window(title), 30)
            check(found, 'the "%s" window opens' % title)
            sweep(found, where)
            button = journey.eventually(lambda: find_shown(found, 'push button', close), 10)
            check(button, 'the "%s" window\'s "%s"' % (title, close))
            click(pyatspi, button)
            check(journey.eventually(lambda: not shown_window(title), 30),
                  '"%s" closes the "%s" window' % (close, title))
            left_tree(title)

        def sweep_busy(title):
            """Sweeps the busy sheet of that title while it shows, then waits for its work to
            end and checks that it leaves the application's windows."""
            busy = journey.eventually(lambda: shown_window(title), 20, 0.05)
            check(busy, 'the "%s" sheet shows' % title)
            sweep(busy, '%s sheet' % title)
            check(journey.eventually(lambda: not shown_window(title), 120),
                  'the "%s" sheet closes when its work ends' % title)
            left_tree(title)

        def answer_alert(button, where):
            """Sweeps the shown alert that offers button, answers it with button and checks
            that it closes and leaves the application's windows."""
            alert = journey.eventually(
                lambda: next((w for w in listed_with(pyatspi, button) if shown(w)), None), 30)
            check(alert, 'the %s shows' % where)
            sweep(alert, where)
            click(pyatspi, find_shown(alert, 'push button', button))
            check(journey.eventually(lambda: not shown(alert), 20),
                  '"%s" closes the %s' % (button, where))
            if not journey.eventually(lambda: not listed_with(pyatspi, button), 10):
                offend('the closed %s stays among the application\'s windows' % where)

        # The question before a title with clips is deleted, from the Delete key; "No" keeps it.
        title_row = journey.eventually(lambda: find_shown(window, 'filler', 'Title_1'), 30)
        check(title_row, 'the list shows "Title_1"')
        click(pyatspi, title_row)
        time.sleep(0.5)
        subprocess.run(['xdotool', 'key', 'Delete'], check=True, timeout=30)
        sweep_dialog('Delete question', 'deletion question', 'No')
        check(journey.eventually(lambda: find_shown(window, 'filler', 'Title_1'), 10),
              '"No" keeps the title')

        # The disc preview, from "Preview"; its "Close" ends it.
        preview = journey.eventually(lambda: find_shown(window, 'push button', 'Preview'), 30)
        check(preview, 'the "Preview" button')
        click(pyatspi, preview)
        shown_preview = journey.eventually(lambda: shown_window('Disc preview'), 30)
        check(shown_preview and journey.eventually(
            lambda: journey.find(shown_preview, None, 'Disc picture'), 20),
            'the disc preview shows its picture')
        time.sleep(2)  # the menu starts playing
        bar = find_shown(shown_preview, 'slider', 'Seek bar')
        if bar is None or value_of(bar) is None:
            offend('disc preview: the seek bar is no slider that gives the played part')
        sweep_dialog('Disc preview', 'disc preview', 'Close')

        # A reader hears the entry chosen in a popup, not only its purpose again: the disc
        # type's next entry, then back.
        disc = find_shown(window, 'combo box', 'Disc type')
        check(disc, 'the "Disc type" popup')
        for key in ('Down', 'Up'):
            before = text_of(disc)

            def choose():
                click(pyatspi, disc)
                journey.eventually(lambda: disc.getState().contains(pyatspi.STATE_EXPANDED), 5)
                subprocess.run(['xdotool', 'key', key, 'Return'], check=True, timeout=30)
            heard = heard_inserted(pyatspi, choose, disc)
            after = text_of(disc)
            check(after != before, '%s and Return choose another disc type (%s, %s)'
                  % (key, before, after))
            if after not in heard:
                offend('main window: choosing "%s" in "Disc type" is not heard (%s)'
                       % (after, heard))

        # The quality popup's last entry opens the Custom Size window.
        from reopen_journey import pick_in_popup
        quality = find_shown(window, 'combo box', 'Quality')
        check(quality, 'the "Quality" popup')
        pick_in_popup(pyatspi, quality, 'Custom Size')
        custom = journey.eventually(lambda: window_named(pyatspi, 'dialog', 'Custom Size'), 30)
        check(custom, 'the Custom Size window opens')
        sweep(custom, 'Custom Size')
        ok = find_shown(custom, 'push button', 'OK')
        check(ok, 'the Custom Size window\'s "OK"')
        click(pyatspi, ok)
        check(journey.eventually(lambda: not window_named(pyatspi, 'dialog', 'Custom Size'), 30),
              '"OK" closes the Custom Size window')
        left_tree('Custom Size')

        # A clip row's two editors, from its buttons named after the clip, pressed as a
        # reader presses them.
        for button, title, close, where in (
                ('Video edit', 'Video edit', 'Done', 'video edit sheet'),
                ('Chapter edit', 'Chapter markers', 'Cancel', 'chapter editor')):
            found = journey.eventually(lambda: journey.find_starting(window, None, button), 30)
            check(found, 'the row\'s "%s" button' % button)
            if not found.name.startswith(button + ': '):
                offend('main window: "%s" does not name its clip' % found.name)
            if found.getRoleName() != 'push button':
                offend('main window: "%s" is a %s, no push button'
                       % (found.name, found.getRoleName()))
            press = press_action(found)
            if press is None:
                offend('main window: "%s" has no press action (%s)'
                       % (found.name, actions_of(found)))
                click(pyatspi, found)
            else:
                found.queryAction().doAction(press)
            editor = journey.eventually(lambda: window_named(pyatspi, 'dialog', title), 30)
            check(editor, 'the %s opens' % where)
            sweep_tabs(editor, where)
            done = find_shown(editor, 'push button', close)
            check(done, 'the %s\'s "%s"' % (where, close))
            click(pyatspi, done)
            check(journey.eventually(lambda: not window_named(pyatspi, 'dialog', title), 30),
                  '"%s" closes the %s' % (close, where))
            left_tree(title)

        tab = journey.find(window, 'page tab', 'menu')
        check(tab, 'the "menu" tab')
        click(pyatspi, tab)
        check(journey.eventually(lambda: find_shown(window, 'push button', 'Background'), 30),
              'the menu tab shows')
        sweep(window, 'main window, menu tab')

        def open_sheet(button, title):
            found = journey.eventually(lambda: find_shown(window, 'push button', button))
            check(found, 'the "%s" button' % button)
            click(pyatspi, found)
            opened = journey.eventually(lambda: window_named(pyatspi, 'dialog', title), 30)
            check(opened, 'the "%s" window opens' % title)
            return opened

        def close_sheet(sheet, title, button='Cancel'):
            close = find_shown(sheet, 'push button', button)
            check(close, 'the "%s" window\'s "%s"' % (title, button))
            click(pyatspi, close)
            check(journey.eventually(lambda: not window_named(pyatspi, 'dialog', title), 30),
                  '"%s" closes the "%s" window' % (button, title))
            left_tree(title)

        sheet = open_sheet('Background', 'Background Picture')
        sweep(sheet, 'Background Picture')
        slides = journey.eventually(lambda: find_shown(sheet, 'page tab', 'Slideshow'), 10)
        check(slides, 'its "Slideshow" tab')
        click(pyatspi, slides)
        journey.eventually(lambda: find_shown(sheet, 'check box', 'Use picture slideshow'), 10)
        sweep(sheet, 'Background Picture, slideshow tab')
        add_pictures = find_shown(sheet, 'push button', 'Add Pictures…')
        check(add_pictures, 'the slideshow tab\'s "Add Pictures…"')
        click(pyatspi, add_pictures)
        sweep_dialog('Add Pictures', 'Add Pictures panel', 'Cancel')
        # Pictures enough that their import sheet is read, named in the panel after its folder.
        import slideshow_journey as slideshow
        slideshow.check = check
        pictures = os.path.join(home, 'pictures')
        os.makedirs(pictures)
        subprocess.run(['ffmpeg', '-v', 'error', '-f', 'lavfi', '-i',
                        'testsrc=size=1920x1080:rate=25', '-frames:v', '12',
                        os.path.join(pictures, 'p%02d.png')], check=True, timeout=120)
        click(pyatspi, add_pictures)
        panel = journey.eventually(lambda: shown_window('Add Pictures'), 30)
        check(panel, 'the "Add Pictures" panel opens again')
        slideshow.type_paths(pyatspi, panel, [pictures + '/'])
        subprocess.run(['xdotool', 'key', 'Return'], check=True, timeout=30)
        time.sleep(1)
        slideshow.type_paths(pyatspi, panel, ['p%02d.png' % i for i in range(1, 13)])
        slideshow.press_in(pyatspi, panel, 'Open')
        sweep_busy('Importing Pictures')
        close_sheet(sheet, 'Background Picture')

        sheet = open_sheet('Music', 'Background Music')
        sweep(sheet, 'Background Music')
        close_sheet(sheet, 'Background Music')

        add_text = find_shown(window, 'push button', 'Add Text')
        check(add_text, 'the "Add Text" button')
        click(pyatspi, add_text)
        canvas = journey.eventually(lambda: find_shown(window, None, 'Menu items')
                                    or journey.find(window, None, 'Menu items'), 10)
        check(canvas, 'the page\'s canvas')
        area = canvas.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(['xdotool', 'mousemove', str(area.x + area.width // 2),
                        str(area.y + area.height // 2), 'click', '1'], timeout=30)
        edit = journey.eventually(lambda: find_shown(window, 'push button', 'Edit Text'), 20)
        check(edit, 'the item bar offers "Edit Text"')
        click(pyatspi, edit)
        text_window = journey.eventually(lambda: window_named(pyatspi, 'dialog', 'Edit Text')
                                         or window_named(pyatspi, 'dialog', 'Text'), 30)
        check(text_window, 'the text window opens')
        sweep_tabs(text_window, 'text window')
        text_window_title = text_window.name
        fonts = find_shown(text_window, 'push button', 'Fonts…')
        check(fonts, 'the text window\'s "Fonts…"')
        click(pyatspi, fonts)
        sweep_dialog('Fonts', 'Fonts panel', 'Cancel')
        close_sheet(text_window, text_window.name, 'Close')

        # The play settings; with the play button shown, the page has a button item.
        sheet = open_sheet('Play Setting', 'Play Mode')
        sweep(sheet, 'Play Mode')
        play_button = find_shown(sheet, 'check box', 'Show play button on menu')
        check(play_button, 'the "Show play button on menu" box')
        if not play_button.getState().contains(pyatspi.STATE_CHECKED):
            click(pyatspi, play_button)
            check(journey.eventually(
                lambda: play_button.getState().contains(pyatspi.STATE_CHECKED), 10),
                'the play button is to be shown')
        close_sheet(sheet, 'Play Mode', 'Done')

        # A title's and the play button's item dialogs, from the item bar after a click on
        # the item on the canvas.
        def item_dialog(item_name, edit_name, title):
            item = journey.eventually(lambda: all_starting(canvas, item_name) or None, 20)
            check(item, 'the canvas holds "%s"' % item_name)
            area = item[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(['xdotool', 'mousemove', str(area.x + area.width // 2),
                            str(area.y + area.height // 2), 'click', '1'], timeout=30)
            edit = journey.eventually(lambda: find_shown(window, 'push button', edit_name), 20)
            check(edit, 'the item bar offers "%s"' % edit_name)
            click(pyatspi, edit)
            dialog = journey.eventually(lambda: shown_window(title), 30)
            check(dialog, 'the "%s" window opens' % title)
            sweep_tabs(dialog, title)
            close = find_shown(dialog, 'push button', 'Close')
            check(close, 'the "%s" window\'s "Close"' % title)
            click(pyatspi, close)
            check(journey.eventually(lambda: not shown_window(title), 30),
                  '"Close" closes the "%s" window' % title)
            left_tree(title)

        item_dialog('Title_', 'Edit Frame', 'Frame Edit')
        item_dialog('Play', 'Edit', 'Button Edit')

        # The play button cannot be deleted on the page: the Delete key explains where it goes,
        # and the alert's "Goto Play Setting" opens the play settings.
        item = journey.eventually(lambda: all_starting(canvas, 'Play') or None, 20)
        check(item, 'the canvas holds the play button')
        area = item[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(['xdotool', 'mousemove', str(area.x + area.width // 2),
                        str(area.y + area.height // 2), 'click', '1'], timeout=30)
        check(journey.eventually(lambda: find_shown(window, 'push button', 'Edit'), 20),
              'the play button is selected')
        subprocess.run(['xdotool', 'key', 'Delete'], check=True, timeout=30)
        answer_alert('Goto Play Setting', 'play button deletion alert')
        sheet = journey.eventually(lambda: window_named(pyatspi, 'dialog', 'Play Mode'), 30)
        check(sheet, '"Goto Play Setting" opens the play settings')
        close_sheet(sheet, 'Play Mode', 'Done')

        burn = find_shown(window, 'push button', 'Burn')
        check(burn, 'the "Burn" button')
        click(pyatspi, burn)
        sheet = journey.eventually(lambda: window_named(pyatspi, 'dialog', 'Burn Settings'), 30)
        check(sheet, 'the burn sheet opens')
        sweep(sheet, 'Burn Settings')
        from disc_journey import KINDS, choose_output, find_in_windows, showing_node, type_into
        radio = journey.eventually(lambda: find_shown(sheet, 'radio button',
                                                      KINDS['VideoTs'][0]), 20)
        check(radio, 'the burn sheet\'s VIDEO_TS kind')
        click(pyatspi, radio)
        choose = journey.eventually(lambda: find_shown(sheet, 'push button', 'Choose...'), 20)
        check(choose, 'the Output row\'s "Choose..."')
        click(pyatspi, choose)
        sweep_dialog('Choose Directory', 'Choose Directory panel', 'Cancel')
        close_sheet(sheet, 'Burn Settings')

        # The rating prompt, after a VIDEO_TS folder is made through the sheet.
        click(pyatspi, burn)
        sheet = journey.eventually(lambda: window_named(pyatspi, 'dialog', 'Burn Settings'), 30)
        check(sheet, 'the burn sheet opens again')
        os.makedirs(os.path.join(home, 'disc'))
        choose_output(pyatspi, sheet, KINDS['VideoTs'][0], os.path.join(home, 'disc'), check)
        name = find_shown(sheet, 'text', 'DVD Name')
        start = find_shown(sheet, 'push button', 'Start')
        # A name longer than a disc takes is refused with an alert before anything is made.
        check(name and type_into(pyatspi, name, 'A name longer than a disc ever takes'),
              'a long disc name typed')
        check(start and journey.eventually(
            lambda: start.getState().contains(pyatspi.STATE_ENABLED), 30), 'Start is enabled')
        click(pyatspi, start)
        answer_alert('OK', 'long disc name alert')
        check(type_into(pyatspi, name, 'Sweep'), 'the disc name typed')
        click(pyatspi, start)
        rating = journey.eventually(
            lambda: showing_node(find_in_windows(pyatspi, None, 'Rate Velmora')), 300, 0.5)
        check(rating and os.path.isdir(os.path.join(home, 'disc', 'Sweep')),
              'the folder is made and the rating prompt shows')
        left_tree('Burn Settings')
        sweep(rating, 'rating prompt')
        no_thanks = find_shown(rating, 'push button', 'No, Thanks')
        check(no_thanks, 'the rating prompt\'s "No, Thanks"')
        click(pyatspi, no_thanks)
        check(journey.eventually(
            lambda: not showing_node(find_in_windows(pyatspi, None, 'Rate Velmora')), 20),
            '"No, Thanks" closes the rating prompt')
        left_tree('Rate Velmora')

        # A photo slideshow's editor and its sheets, with the photos in the strip and the grid.
        import slideshow_journey as slideshow
        slideshow.check = check
        media = os.path.join(home, 'media-photos')
        os.makedirs(media)
        photos, _ = slideshow.make_media(media)
        click(pyatspi, journey.find(window, 'page tab', 'source'))
        slideshow.press_in(pyatspi, window, 'Add Picture')
        panel = journey.eventually(lambda: window_named(pyatspi, 'dialog', 'Open Media'), 30)
        check(panel, 'the "Open Media" panel opens')
        sweep(panel, 'Open Media panel')
        slideshow.type_paths(pyatspi, panel, photos[:3])
        slideshow.press_in(pyatspi, panel, 'Add')

        def slideshow_button():
            found = all_starting(window, 'Video edit')
            others = [b for b in found if not b.name.startswith('Video edit: clip.mp4')]
            return others[-1] if others else None
        button = journey.eventually(slideshow_button, 60)
        check(button, 'the slideshow\'s row has its "Video edit" button')
        click(pyatspi, button)
        editor = journey.eventually(lambda: window_named(pyatspi, 'dialog', 'Slideshow'), 30)
        check(editor, 'the slideshow editor opens')
        strip = journey.eventually(lambda: journey.find(editor, None, 'Photos'), 20)
        check(strip and journey.eventually(lambda: strip.childCount == 3, 30),
              'the strip shows the three photos')
        sweep(editor, 'slideshow editor')
        for button, title in (('Themes', 'Themes'), ('Sort', 'Sort'), ('Crop', 'Crop')):
            slideshow.press_in(pyatspi, editor, button)
            sheet = journey.eventually(lambda: window_named(pyatspi, 'dialog', title), 30)
            check(sheet, 'the "%s" sheet opens' % title)
            if title == 'Sort':
                grid = journey.eventually(lambda: journey.find(sheet, None, 'Photos to sort'), 20)
                check(grid and journey.eventually(lambda: len(named_leaves(grid)) == 3, 30),
                      'the sort grid shows the three photos')
            sweep(sheet, '%s sheet' % title)
            slideshow.press_in(pyatspi, sheet, 'Done')
            check(journey.eventually(lambda: not window_named(pyatspi, 'dialog', title), 20),
                  'the "%s" sheet closes' % title)
            left_tree(title)
        slideshow.press_in(pyatspi, editor, 'Music')
        music = journey.eventually(lambda: window_named(pyatspi, 'dialog', 'Background Music')
                                   or window_named(pyatspi, 'frame', 'Background Music'), 30)
        check(music, 'the slideshow\'s music window opens')
        sweep(music, 'slideshow music window')
        slideshow.press_in(pyatspi, music, 'Done')
        check(journey.eventually(
            lambda: not window_named(pyatspi, 'dialog', 'Background Music')
            and not window_named(pyatspi, 'frame', 'Background Music'), 20),
            'the music window closes')
        left_tree('Background Music')
        slideshow.press_in(pyatspi, editor, 'Add')
        sweep_dialog('Select', 'slideshow photo panel', 'Cancel')
        # Emptied with the Delete key, the editor asks before it closes: "Keep Editing" keeps
        # it open, "Remove Slideshow" takes the slideshow off.
        click(pyatspi, strip.getChildAtIndex(0))
        for _ in range(3):
            time.sleep(0.5)
            subprocess.run(['xdotool', 'key', 'Delete'], check=True, timeout=30)
        check(journey.eventually(lambda: strip.childCount == 0, 20), 'the strip is emptied')
        slideshow.press_in(pyatspi, editor, 'Done')
        answer_alert('Keep Editing', 'empty slideshow question')
        check(window_named(pyatspi, 'dialog', 'Slideshow'), '"Keep Editing" keeps the editor')
        slideshow.press_in(pyatspi, editor, 'Done')
        answer_alert('Remove Slideshow', 'empty slideshow question, again')
        check(journey.eventually(lambda: not window_named(pyatspi, 'dialog', 'Slideshow'), 20),
              'the slideshow editor closes')
        left_tree('Slideshow')

        # Closed windows leave the tree a reader walks.
        for title in ('Video edit', 'Chapter markers', 'Custom Size', 'Background Picture',
                      'Background Music', 'Play Mode', 'Frame Edit', 'Button Edit',
                      'Burn Settings', 'Rate Velmora', 'Slideshow', 'Themes', 'Sort', 'Crop',
                      'Delete question', 'Disc preview', 'Fonts', 'Choose Directory',
                      'Add Pictures', 'Select', text_window_title):
            if listed(pyatspi, title):
                offend('the closed "%s" window is still among the application\'s windows'
                       % title)

        # The busy sheet of an import long enough to read it, then the message about the file
        # it refused.
        import shutil
        many = os.path.join(home, 'many')
        os.makedirs(many)
        copies = []
        for i in range(12):
            copies.append(os.path.join(many, 'copy%02d.mp4' % i))
            shutil.copy(clip, copies[-1])
        refused = os.path.join(many, 'notes.mp4')
        with open(refused, 'w') as notes:
            notes.write('not a video\n')
        slideshow.press_in(pyatspi, window, 'Add Video')
        panel = journey.eventually(lambda: window_named(pyatspi, 'dialog', 'Open Media'), 30)
        check(panel, 'the "Open Media" panel opens again')
        slideshow.type_paths(pyatspi, panel, copies + [refused])
        slideshow.press_in(pyatspi, panel, 'Add')
        sweep_busy('Importing')

        answer_alert('OK', 'refused import message')

        # A video with chapters asks whether its markers become the title's chapters.
        marked = os.path.join(many, 'marked.mp4')
        metadata = os.path.join(many, 'chapters.txt')
        with open(metadata, 'w') as chapters:
            chapters.write(';FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\n'
                           'title=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\n'
                           'title=Two\n')
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-i', clip, '-i', metadata,
                        '-map_metadata', '1', '-map_chapters', '1', '-c', 'copy', marked],
                       check=True, timeout=60)
        slideshow.press_in(pyatspi, window, 'Add Video')
        panel = journey.eventually(lambda: window_named(pyatspi, 'dialog', 'Open Media'), 30)
        check(panel, 'the "Open Media" panel opens for the video with chapters')
        slideshow.type_paths(pyatspi, panel, [marked])
        slideshow.press_in(pyatspi, panel, 'Add')
        answer_alert('NO', 'chapter markers question')
        check(journey.eventually(lambda: not shown_window('Importing'), 60),
              'the video with chapters is imported')

        # A new project asks about the changes first; the untitled one's save is a panel.
        def from_menu(title, item):
            menu = find_shown(window, 'menu item', title) or find_shown(window, 'menu', title)
            check(menu, 'the "%s" menu' % title)
            click(pyatspi, menu)
            entry = journey.eventually(
                lambda: find_shown(journey.application(pyatspi), 'menu item', item), 10)
            check(entry, 'the "%s" menu\'s "%s"' % (title, item))
            click(pyatspi, entry)

        def file_menu(item):
            from_menu('File', item)
        file_menu('New')
        answer_alert('Don\'t Save', 'save question')
        untitled = journey.eventually(lambda: journey.frame_named(pyatspi, 'Untitled'), 30)
        check(untitled, '"Don\'t Save" starts an untitled project')
        window = untitled
        file_menu('Save')
        sweep_dialog('Save', 'Save panel', 'Cancel')
        file_menu('Open…')
        sweep_dialog('Open', 'Open panel', 'Cancel')
        from_menu('Velmora', 'About Velmora')
        answer_alert('OK', 'About box')

        print('%d offenders' % len(every), flush=True)
        check(not every, 'every control and value label tells a reader what it is')
        journey.stop(program)
        program = None
        return 0
    finally:
        journey.stop(program)
        journey.stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    sys.exit(journey.outside(*sys.argv[1:4], script=os.path.abspath(__file__)))

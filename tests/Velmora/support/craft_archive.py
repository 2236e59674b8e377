#!/usr/bin/env python3
"""Makes a crafted copy of a keyed archive (a project's "project.data") for the tests.

    craft_archive.py IN OUT OPERATION [ARGUMENTS...]

Operations, each applied to every object of the class named:
    set CLASS KEY JSON          the key's value becomes JSON (a string, number, list...)
    set-data CLASS KEY FILE     the key's value becomes the bytes of FILE
    drop CLASS KEY              the key is left out
    repeat CLASS KEY COUNT      the key's list holds its first entry COUNT times
    own CLASS KEY               the key's list holds the object itself
    own-key CLASS KEY OTHER     the key refers to the first object of class OTHER
    rename CLASS NEW            the class is named NEW
"""
import json
import plistlib
import sys


def class_name(objects, obj):
    if not isinstance(obj, dict) or '$class' not in obj:
        return None
    return objects[obj['$class'].data].get('$classname')


def objects_of(objects, name):
    return [i for i, o in enumerate(objects) if class_name(objects, o) == name]


def reference(objects, value):
    """An inline value, or a new object for a string, as the archiver writes them."""
    if isinstance(value, str):
        objects.append(value)
        return plistlib.UID(len(objects) - 1)
    return value


def main():
    source, target, operation, *args = sys.argv[1:]
    with open(source, 'rb') as f:
        archive = plistlib.load(f)
    objects = archive['$objects']
    if operation == 'rename':
        for obj in objects:
            if isinstance(obj, dict) and obj.get('$classname') == args[0]:
                obj['$classname'] = args[1]
                obj['$classes'][0] = args[1]
    else:
        name, key = args[0], args[1]
        found = objects_of(objects, name)
        if not found:
            sys.exit(f'no object of class {name}')
        for index in found:
            obj = objects[index]
            if operation == 'set':
                obj[key] = reference(objects, json.loads(args[2]))
            elif operation == 'set-data':
                with open(args[2], 'rb') as data:
                    obj[key] = data.read()
            elif operation == 'drop':
                obj.pop(key, None)
            elif operation in ('repeat', 'own'):
                array = objects[obj[key].data]
                entries = array['NS.objects']
                if operation == 'repeat':
                    array['NS.objects'] = [entries[0]] * int(args[2])
                else:
                    array['NS.objects'] = entries + [plistlib.UID(index)]
            elif operation == 'own-key':
                obj[key] = plistlib.UID(objects_of(objects, args[2])[0])
            else:
                sys.exit(f'unknown operation {operation}')
    with open(target, 'wb') as f:
        plistlib.dump(archive, f, fmt=plistlib.FMT_BINARY)


if __name__ == '__main__':
    main()
